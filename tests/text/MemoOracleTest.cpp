// TMemo against QPlainTextEdit, the box it stands in for. The same seeded
// random key scripts (typing, caret moves, selection with Shift, Backspace
// and Delete, undo and redo, paste) run on both, on texts of many scripts at
// widths that wrap, and after every step the text, the caret and the
// selection are compared.
//
// Keys that do not depend on where rows wrap are compared exactly. The two
// wrap differently (QPlainTextEdit breaks a line where its own layout
// finds room, with its own rounding; TMemo where its measured widths say),
// so Up, Down, Page Up, Page Down, Home and End are checked by what they
// must do in TMemo's own rows (one row up or down, the start or the end of
// the row shown, the caret on a cluster boundary, the text unchanged), and
// QPlainTextEdit's caret is then put where TMemo's is, so that the script
// goes on comparing from the same place.
//
// Where QPlainTextEdit is wrong, TMemo departs from it on purpose: its word
// steps (Ctrl+Left and Ctrl+Right) stop only at blanks and at a fixed list
// of ASCII signs, so that they jump over a whole line of Thai or Chinese,
// take „quoted” words with their quotes, and stop at the '$' of every SQL
// name (rdb$database). TMemo takes words from QTextBoundaryFinder, cut at
// the same ASCII signs, and keeps an SQL name whole. On texts
// that have none of these, word steps are compared exactly; on the others,
// where the two differ, the text they step over must hold one of them.

#include <functional>
#include <random>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBoundaryFinder>

#include "BoxPair.h"

using namespace text;

namespace {

struct Sample {
    const char* name;
    QString text;
    // Whether the text has none of the characters where QPlainTextEdit's
    // word steps are wrong (see above).
    bool wordsAsQt;
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all{
        {"Hungarian",
         QStringLiteral("Árvíztűrő tükörfúrógép; öt szép szűzlány őrült írót nyúz. "
                        "select név, város from ügyfelek where város = 'Győr' and id > 10"),
         true},
        {"combining marks",
         QStringLiteral("cafe\u0301 e\u0301e\u0301e\u0301 n\u0303o a\u0308\u0304b "
                        "z\u0351\u0359\u0325 Zoe\u0308 u\u031b\u0309 x"),
         true},
        {"emoji with VS16 and ZWJ",
         QStringLiteral("\U0001F600\uFE0F \U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D"
                        "\U0001F467 \U0001F1ED\U0001F1FA \u2764\uFE0F ok \U0001F600\U0001F600 "
                        "\u270C\U0001F3FB"),
         false},
        {"CJK", QStringLiteral("日本語の文章です。中文文本，混合 English 한국어 텍스트 カタカナ"),
         false},
        {"Arabic and Hebrew with SQL",
         QStringLiteral("select 'مرحبا بالعالم' as ar, 'שלום עולם' as he from t where x = "
                        "'عربي' or y = 'עברית' and n = 42"),
         true},
        {"Arabic first", QStringLiteral("مرحبا بالعالم select 1 from t שלום"), true},
        {"Devanagari", QStringLiteral("हिन्दी भाषा क्षत्रिय नमस्ते दुनिया श्री"), true},
        {"Thai", QStringLiteral("ภาษาไทยเป็นภาษาที่สวยงาม สวัสดีครับ ขอบคุณ"), false},
    };
    return all;
}

QString shown(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += c;
        else
            out += QStringLiteral("<%1>").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool isClusterBoundary(const QString& text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(position);
    return clusters.isAtBoundary();
}

// The grapheme clusters of text, as pieces to type or paste.
QStringList clustersOf(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        clusters << text.mid(from, to - from);
        from = to;
    }
    return clusters;
}

// Where QPlainTextEdit's word steps are wrong: the '$' of an SQL name,
// signs beyond ASCII, emoji, scripts written without blanks.
bool wordsDepart(const QString& text, qsizetype from, qsizetype to)
{
    const QList<uint> codes = text.mid(from, to - from).toUcs4();
    return std::any_of(codes.begin(), codes.end(), [](uint c) {
        if (c == u'$')
            return true;
        if (c > 0x7f && !QChar::isLetterOrNumber(c) && !QChar::isMark(c) && !QChar::isSpace(c))
            return true;
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Thai:
            return true;
        default:
            return false;
        }
    });
}

enum class Check { Exact, Rows, Words };

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Check check;
    bool onlyWordsAsQt = false;
};

const Key kKeys[] = {
    {"Left", Qt::Key_Left, {}, Check::Exact},
    {"Right", Qt::Key_Right, {}, Check::Exact},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, Check::Exact},
    {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, Check::Exact},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, Check::Words},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, Check::Words},
    {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, Check::Words},
    {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, Check::Words},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, Check::Exact},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, Check::Exact},
    {"Ctrl+Shift+Home", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, Check::Exact},
    {"Ctrl+Shift+End", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, Check::Exact},
    {"Backspace", Qt::Key_Backspace, {}, Check::Exact},
    {"Delete", Qt::Key_Delete, {}, Check::Exact},
    {"Return", Qt::Key_Return, {}, Check::Exact},
    {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, Check::Exact, true},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, Check::Exact, true},
    {"Up", Qt::Key_Up, {}, Check::Rows},
    {"Down", Qt::Key_Down, {}, Check::Rows},
    {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, Check::Rows},
    {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, Check::Rows},
    {"Page Up", Qt::Key_PageUp, {}, Check::Rows},
    {"Page Down", Qt::Key_PageDown, {}, Check::Rows},
    {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier, Check::Rows},
    {"Home", Qt::Key_Home, {}, Check::Rows},
    {"End", Qt::Key_End, {}, Check::Rows},
    {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, Check::Rows},
    {"Shift+End", Qt::Key_End, Qt::ShiftModifier, Check::Rows},
};

void typeInto(QWidget* widget, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The two boxes side by side, the same size and font.
struct Boxes : BoxPair {
    explicit Boxes(int width) : BoxPair({width, 160})
    {
        // TMemo breaks a word longer than a row where the row is full.
        plain.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
    }

    void setText(const QString& text)
    {
        memo.setPlainText(text);
        plain.setPlainText(text);
    }

    // QPlainTextEdit's caret and selection put where TMemo's are.
    void follow()
    {
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(static_cast<int>(memo.anchorPosition()));
        cursor.setPosition(static_cast<int>(memo.cursorPosition()), QTextCursor::KeepAnchor);
        plain.setTextCursor(cursor);
    }

    void forBoth(const std::function<void(QWidget*)>& action)
    {
        action(&memo);
        action(&plain);
    }
};

// One random script on one sample at one width.
class Script {
public:
    Script(const Sample& sample, int width, unsigned seed)
        : sample_(sample), boxes_(width), random_(seed), clusters_(clustersOf(sample.text)),
          where_(QStringLiteral("%1, width %2, seed %3").arg(sample.name).arg(width).arg(seed))
    {}

    void run(int steps)
    {
        // A line of the sample, the same without its blanks (a word longer
        // than a row), and a short line.
        QString unbroken = sample_.text;
        unbroken.remove(u' ');
        boxes_.setText(sample_.text + u'\n' + unbroken + u'\n'
                       + clusters_.mid(0, 5).join(QString()));
        for (int step = 0; step < steps && !QTest::currentTestFailed(); ++step)
            this->step();
    }

private:
    QString piece(int most)
    {
        const qsizetype length = 1 + static_cast<qsizetype>(random_() % most);
        const qsizetype from = static_cast<qsizetype>(random_() % clusters_.size());
        return clusters_.mid(from, length).join(QString());
    }

    void step()
    {
        seen_.insert(boxes_.memo.toPlainText());
        if (!steps_.isEmpty() && steps_.constLast() != QLatin1String("undo"))
            lastWasUndo_ = false;
        const qsizetype caretBefore = boxes_.memo.cursorPosition();
        const qsizetype anchorBefore = boxes_.memo.anchorPosition();
        const qsizetype rowBefore = boxes_.memo.cursorRow();
        const QString textBefore = boxes_.memo.toPlainText();
        const auto choice = random_() % 100;
        if (choice < 25) {
            // One code point a key, as a keyboard types a letter and then
            // its marks.
            const QList<uint> codes = piece(2).toUcs4();
            for (const uint code : codes) {
                const QString typed =
                    QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                log(QStringLiteral("type %1").arg(shown(typed)));
                boxes_.forBoth([&](QWidget* box) { typeInto(box, typed); });
                compareExactly();
            }
            return;
        }
        if (choice < 30) {
            QString pasted = piece(6);
            if (random_() % 3 == 0)
                pasted.insert(pasted.size() / 2, u'\n');
            log(QStringLiteral("paste %1").arg(shown(pasted)));
            QGuiApplication::clipboard()->setText(pasted);
            boxes_.forBoth([](QWidget* box) { QTest::keySequence(box, QKeySequence::Paste); });
            compareExactly();
            return;
        }
        if (choice < 36) {
            const bool undo = random_() % 3 != 0;
            log(undo ? QStringLiteral("undo") : QStringLiteral("redo"));
            boxes_.forBoth([undo](QWidget* box) {
                QTest::keySequence(box, undo ? QKeySequence::Undo : QKeySequence::Redo);
            });
            checkUndo(undo, textBefore);
            return;
        }
        if (choice < 37) {
            log(QStringLiteral("select all"));
            boxes_.forBoth([](QWidget* box) { QTest::keySequence(box, QKeySequence::SelectAll); });
            compareExactly();
            return;
        }
        const Key* key;
        do
            key = &kKeys[random_() % std::size(kKeys)];
        while (key->onlyWordsAsQt && !sample_.wordsAsQt);
        log(QString::fromLatin1(key->name));
        boxes_.forBoth([key](QWidget* box) { QTest::keyClick(box, key->key, key->modifiers); });
        if (key->check == Check::Exact || (key->check == Check::Words && sample_.wordsAsQt)) {
            compareExactly();
            return;
        }
        compareText();
        const TMemo& memo = boxes_.memo;
        const qsizetype caret = memo.cursorPosition();
        const QString& text = textBefore;
        check(isClusterBoundary(text, caret), "the caret splits a cluster");
        const bool shift = key->modifiers & Qt::ShiftModifier;
        check(memo.anchorPosition() == (shift ? anchorBefore : caret),
              shift ? "Shift moved the anchor" : "a move kept a selection");
        if (key->check == Check::Words) {
            const qsizetype expected = boxes_.plain.textCursor().position();
            const bool forward = key->key == Qt::Key_Right;
            check(forward ? caret >= caretBefore : caret <= caretBefore, "a word step went back");
            if (caret != expected) {
                const qsizetype from = std::min({caretBefore, caret, expected});
                const qsizetype to = std::max({caretBefore, caret, expected});
                check(wordsDepart(text, from, to),
                      "a word step differs from QPlainTextEdit's over plain words");
            }
        } else {
            checkRows(*key, caretBefore, rowBefore);
        }
        boxes_.follow();
    }

    // Up and Down go one row, the page keys a page, Home and End to the
    // start and the end of the row the caret shows on.
    void checkRows(const Key& key, qsizetype caretBefore, qsizetype rowBefore)
    {
        const TMemo& memo = boxes_.memo;
        const qsizetype caret = memo.cursorPosition();
        const qsizetype row = memo.cursorRow();
        const qsizetype last = memo.rowCount() - 1;
        const QString text = memo.toPlainText();
        const qsizetype lineStart =
            caretBefore == 0 ? 0 : text.lastIndexOf(u'\n', caretBefore - 1) + 1;
        qsizetype lineEnd = text.indexOf(u'\n', caretBefore);
        if (lineEnd < 0)
            lineEnd = text.size();
        switch (key.key) {
        case Qt::Key_Up:
            check(rowBefore == 0 ? caret == 0 : row == rowBefore - 1, "Up did not go one row up");
            break;
        case Qt::Key_Down:
            check(rowBefore == last ? caret == text.size() : row == rowBefore + 1,
                  "Down did not go one row down");
            break;
        case Qt::Key_PageUp:
            check(row < rowBefore || rowBefore == 0, "Page Up did not go up");
            break;
        case Qt::Key_PageDown:
            check(row > rowBefore || rowBefore == last, "Page Down did not go down");
            break;
        case Qt::Key_Home:
            check(row == rowBefore && caret >= lineStart && caret <= caretBefore
                      && text.mid(caret).startsWith(memo.rowText(row)),
                  "Home did not go to the row's start");
            break;
        case Qt::Key_End: {
            check(row == rowBefore && caret >= caretBefore && caret <= lineEnd, "End left the row");
            // The row's end, or before the blank a wrapped row ends in.
            const QString rowText = memo.rowText(row);
            const QString before = text.left(caret);
            check(before.endsWith(rowText) || (before + text.mid(caret, 1)).endsWith(rowText),
                  "End did not go to the row's end");
            break;
        }
        default:
            break;
        }
    }

    // QPlainTextEdit joins edits into undo steps by where its document
    // stored their characters, which no user sees: two runs of Backspace
    // over text typed at different times may or may not be one step.
    // TMemo joins what is typed, pasted or erased next to the step before
    // it, as QPlainTextEdit mostly does. Where the two steps differ, undo
    // must still give back a text the box held earlier, redo right after it
    // the text before it, and QPlainTextEdit is given TMemo's text.
    void checkUndo(bool undo, const QString& textBefore)
    {
        const QString memo = boxes_.memo.toPlainText();
        const QTextCursor cursor = boxes_.plain.textCursor();
        if (memo == plainText(boxes_.plain) && boxes_.memo.cursorPosition() == cursor.position()
            && boxes_.memo.anchorPosition() == cursor.anchor()) {
            ++undoAsQt_;
        } else {
            check(seen_.contains(memo), "undo or redo made a text the box never held");
            check(isClusterBoundary(memo, boxes_.memo.cursorPosition()),
                  "undo or redo left the caret inside a cluster");
            if (!undo && lastWasUndo_)
                check(memo == beforeUndo_, "redo after undo did not give back the text before it");
            boxes_.plain.setPlainText(memo);
            boxes_.follow();
        }
        if (undo) {
            lastWasUndo_ = true;
            beforeUndo_ = textBefore;
        }
    }

    void compareText()
    {
        const QString memo = boxes_.memo.toPlainText();
        const QString plain = plainText(boxes_.plain);
        check(memo == plain, qPrintable(QStringLiteral("texts differ:\n  TMemo %1\n  Qt    %2")
                                            .arg(shown(memo), shown(plain))));
    }

    void compareExactly()
    {
        compareText();
        const QTextCursor cursor = boxes_.plain.textCursor();
        check(boxes_.memo.cursorPosition() == cursor.position()
                  && boxes_.memo.anchorPosition() == cursor.anchor(),
              qPrintable(QStringLiteral("caret and anchor: TMemo %1, %2; Qt %3, %4")
                             .arg(boxes_.memo.cursorPosition())
                             .arg(boxes_.memo.anchorPosition())
                             .arg(cursor.position())
                             .arg(cursor.anchor())));
    }

    void log(const QString& action)
    {
        steps_ << action;
        if (steps_.size() > 12)
            steps_.removeFirst();
    }

    void check(bool condition, const char* what)
    {
        if (condition || QTest::currentTestFailed())
            return;
        const QString message = QStringLiteral("%1 (%2); text %3; last steps: %4")
                                    .arg(QString::fromUtf8(what), where_,
                                         shown(boxes_.memo.toPlainText()), steps_.join(", "));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }

    const Sample& sample_;
    Boxes boxes_;
    std::mt19937 random_;
    QStringList clusters_;
    QString where_;
    QStringList steps_;
    QSet<QString> seen_;
    QString beforeUndo_;
    bool lastWasUndo_ = false;

public:
    int undoAsQt_ = 0;
};

}  // namespace

class MemoOracleTest : public QObject {
    Q_OBJECT
private slots:
    // CTest runs this under LANG=hu_HU.UTF-8 and LANG=C.UTF-8: the
    // Hungarian run must really be Hungarian.
    void initTestCase()
    {
        const bool hungarian = qEnvironmentVariable("LANG").startsWith(QLatin1String("hu_HU"));
        QCOMPARE(QLocale().name(), hungarian ? QStringLiteral("hu_HU") : QStringLiteral("C"));
    }

    void randomScripts_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("width");
        for (int i = 0; i < static_cast<int>(samples().size()); ++i)
            for (const int width : {140, 320})
                QTest::addRow("%s, %d px", samples()[static_cast<std::size_t>(i)].name, width)
                    << i << width;
    }
    void randomScripts()
    {
        QFETCH(int, sample);
        QFETCH(int, width);
        // Three seeds a case: over 7,000 steps in all, each session.
        for (const unsigned seed : {1u, 2u, 3u}) {
            Script script(samples()[static_cast<std::size_t>(sample)], width,
                          seed * 1000 + static_cast<unsigned>(sample * 7 + width));
            script.run(150);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Regression: on a wrapped line, End and a typed key put the key
    // between a letter and its accent, or an emoji and its variation
    // selector; QPlainTextEdit puts it after the whole cluster.
    void endOfWrappedRowKeepsClusters_data()
    {
        QTest::addColumn<QString>("cluster");
        QTest::addColumn<int>("count");
        QTest::newRow("e with an acute accent") << QStringLiteral("e\u0301") << 120;
        QTest::newRow("emoji with VS16") << QStringLiteral("\U0001F600\uFE0F") << 60;
        QTest::newRow("family (ZWJ)")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 40;
    }
    void endOfWrappedRowKeepsClusters()
    {
        QFETCH(QString, cluster);
        QFETCH(int, count);
        Boxes boxes(200);
        const QString line = cluster.repeated(count);
        QGuiApplication::clipboard()->setText(line);
        boxes.forBoth([](QWidget* box) {
            QTest::keySequence(box, QKeySequence::Paste);
            QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_End);
        });
        QVERIFY(boxes.memo.rowCount() > 1);
        QVERIFY(boxes.memo.cursorPosition() < line.size());
        // The caret shows at the end of the first row, not the next one's
        // start.
        QCOMPARE(boxes.memo.cursorRow(), 0);
        boxes.forBoth([](QWidget* box) { typeInto(box, QStringLiteral("X")); });
        const QString text = boxes.memo.toPlainText();
        const qsizetype x = text.indexOf(u'X');
        QVERIFY(isClusterBoundary(line, x));
        QCOMPARE(text.left(x) + text.mid(x + 1), line);
        // QPlainTextEdit's rows may end elsewhere: where it put X in its own
        // first row, it too put it between two clusters.
        const QString plain = plainText(boxes.plain);
        QVERIFY(isClusterBoundary(line, plain.indexOf(u'X')));
    }

    // What a single key does on a short line stays as in QPlainTextEdit: Left
    // and Right over a whole cluster, Backspace one code point (a mark as
    // typed, the last of an emoji sequence), Delete a whole cluster.
    void keysOnClusters_data()
    {
        QTest::addColumn<QString>("cluster");
        QTest::newRow("accent") << QStringLiteral("e\u0301");
        QTest::newRow("VS16") << QStringLiteral("\U0001F600\uFE0F");
        QTest::newRow("ZWJ sequence")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("Devanagari") << QStringLiteral("क्षि");
        QTest::newRow("Thai") << QStringLiteral("กำ");
        QTest::newRow("flag") << QStringLiteral("\U0001F1ED\U0001F1FA");
        QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FD");
    }
    void keysOnClusters()
    {
        QFETCH(QString, cluster);
        Boxes boxes(400);
        const QString text = u'a' + cluster + u'b';
        const auto compare = [&boxes] {
            QCOMPARE(boxes.memo.toPlainText(), plainText(boxes.plain));
            QCOMPARE(boxes.memo.cursorPosition(), boxes.plain.textCursor().position());
        };
        for (const auto& keys : std::vector<std::vector<Qt::Key>>{
                 {Qt::Key_Right, Qt::Key_Right},
                 {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left},
                 {Qt::Key_Right, Qt::Key_Right, Qt::Key_Backspace},
                 {Qt::Key_Right, Qt::Key_Delete},
                 {Qt::Key_End, Qt::Key_Left, Qt::Key_Backspace, Qt::Key_Backspace}}) {
            boxes.setText(text);
            for (const Qt::Key key : keys) {
                boxes.forBoth([key](QWidget* box) { QTest::keyClick(box, key); });
                compare();
            }
        }
    }
};

QTEST_MAIN(MemoOracleTest)
#include "MemoOracleTest.moc"
