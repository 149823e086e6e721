// The text of a memo box and its undo history, alone: line ends, the pieces
// a big added value is kept in, the caret's steps, and undo steps joined as
// they are typed.

#include <random>

#include <QTest>

#include "text/MemoHistory.h"
#include "text/MemoText.h"

using namespace text;

namespace {

// The same edits on a plain string, line ends and all.
struct Model {
    MemoText text;
    QString plain;

    void append(const QString& added)
    {
        plain += plain.isEmpty() ? added : QLatin1Char('\n') + added;
        text.append(added);
    }
    void replace(qsizetype from, qsizetype to, const QString& inserted)
    {
        plain.replace(from, to - from, inserted);
        text.replace(from, to, inserted);
    }
};

// A line of length characters, a line feed among them now and then.
QString someLines(std::mt19937& random, qsizetype length)
{
    QString text;
    for (qsizetype i = 0; i < length; ++i)
        text +=
            random() % 23 == 0 ? QChar(u'\n') : QChar(static_cast<char16_t>(u'a' + random() % 26));
    return text;
}

void compareWith(const Model& model, std::mt19937& random)
{
    const MemoText& text = model.text;
    const QString& plain = model.plain;
    QCOMPARE(text.size(), plain.size());
    QCOMPARE(text.text(), plain);
    for (int probe = 0; probe < 50; ++probe) {
        const qsizetype at = static_cast<qsizetype>(random() % (plain.size() + 1));
        // lastIndexOf from -1 would search from the end.
        const qsizetype start = at == 0 ? 0 : plain.lastIndexOf(u'\n', at - 1) + 1;
        const qsizetype feed = plain.indexOf(u'\n', at);
        const qsizetype end = feed < 0 ? plain.size() : feed;
        QCOMPARE(text.lineStart(at), start);
        QCOMPARE(text.lineEnd(at), end);
        QCOMPARE(text.slice(start, end), QStringView(plain).sliced(start, end - start));
        if (at < plain.size())
            QCOMPARE(text.at(at), plain.at(at));
        const qsizetype to = at + static_cast<qsizetype>(random() % (plain.size() - at + 1));
        QCOMPARE(text.copy(at, to), plain.mid(at, to - at));
        QCOMPARE(text.lineFeeds(at, to), QStringView(plain).sliced(at, to - at).count(u'\n'));
    }
}

}  // namespace

class MemoTextTest : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("held");
        QTest::newRow("CR LF") << "a\r\nb\r\n"
                               << "a\nb\n";
        QTest::newRow("lone CR") << "a\rb\r"
                                 << "a\nb\n";
        QTest::newRow("CR before CR LF") << "a\r\r\nb"
                                         << "a\n\nb";
        QTest::newRow("LF alone") << "a\nb"
                                  << "a\nb";
        // Only CR and LF end a line; these are characters of their line.
        QTest::newRow("no-break space, separators")
            << QStringLiteral("1\u00A0000 a\u2028b\u2029c\u0085d")
            << QStringLiteral("1\u00A0000 a\u2028b\u2029c\u0085d");
    }
    void lineEnds()
    {
        QFETCH(QString, given);
        QFETCH(QString, held);
        QCOMPARE(withLineFeeds(given), held);
    }

    // A value added whole is kept in a piece of its own, the line feed
    // between pieces held by neither: edits across and beside the seams
    // must read as one string.
    void piecesReadAsOneText()
    {
        std::mt19937 random(12);
        Model model;
        const qsizetype big = 70 * 1024;
        for (int round = 0; round < 200; ++round) {
            const auto action = random() % 4;
            if (action == 0) {
                model.append(someLines(random, random() % 2 ? big : 40));
            } else {
                const qsizetype size = model.plain.size();
                const qsizetype from = static_cast<qsizetype>(random() % (size + 1));
                const qsizetype to =
                    from + static_cast<qsizetype>(random() % (size - from + 1) / 8);
                model.replace(from, to, someLines(random, random() % 30));
            }
            compareWith(model, random);
        }
    }

    void caretSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        QTest::newRow("plain") << "abc" << 1 << 2 << 0;
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 1 << 3 << 0;
        QTest::newRow("after a surrogate pair") << QStringLiteral("a\U0001F600b") << 3 << 4 << 1;
        QTest::newRow("letter with its mark") << QStringLiteral("xe\u0301y") << 1 << 3 << 0;
        QTest::newRow("line end") << "ab\ncd" << 2 << 3 << 1;
        QTest::newRow("start of a line") << "ab\ncd" << 3 << 4 << 2;
    }
    void caretSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, next);
        QFETCH(int, previous);
        MemoText memo;
        memo.assign(text);
        QCOMPARE(memo.nextCharacter(from), next);
        QCOMPARE(memo.previousCharacter(from), previous);
    }

    void words_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("nextWord");
        QTest::addColumn<int>("previousWord");
        QTest::addColumn<int>("runStart");
        QTest::addColumn<int>("runEnd");
        // "select rdb$relation_name, x\n  from t"
        QTest::newRow("in a word") << 9 << 24 << 7 << 7 << 24;
        QTest::newRow("before a sign") << 24 << 26 << 7 << 24 << 25;
        // A line end is a word step of its own, as in QPlainTextEdit.
        QTest::newRow("over a line end") << 27 << 28 << 26 << 26 << 27;
        QTest::newRow("on blanks") << 29 << 30 << 28 << 28 << 30;
    }
    void words()
    {
        QFETCH(int, from);
        QFETCH(int, nextWord);
        QFETCH(int, previousWord);
        QFETCH(int, runStart);
        QFETCH(int, runEnd);
        MemoText text;
        text.assign(QStringLiteral("select rdb$relation_name, x\n  from t"));
        QCOMPARE(text.nextWord(from), nextWord);
        QCOMPARE(text.previousWord(from), previousWord);
        QCOMPARE(text.runStart(from), runStart);
        QCOMPARE(text.runEnd(from), runEnd);
    }

    // Keys typed one by one are undone at once; a move of the caret, or an
    // edit of another kind, starts a step of its own.
    void typedStepsJoin()
    {
        MemoHistory history;
        history.record({0, 1, {}}, true);
        history.record({1, 1, {}}, true);
        history.record({2, 1, {}}, true);
        history.seal();
        history.record({3, 1, {}}, true);
        history.record({4, 0, QStringLiteral("d")}, true);  // Backspace
        history.record({3, 0, QStringLiteral("c")}, true);  // Backspace before it
        history.record({3, 0, QStringLiteral("e")}, true);  // Delete at the same place
        history.record({0, 5, {}}, false);                  // a paste
        const auto paste = history.takeUndo();
        QVERIFY(paste && paste->position == 0 && paste->length == 5);
        const auto erased = history.takeUndo();
        QVERIFY(erased && erased->position == 3 && erased->length == 0);
        QCOMPARE(erased->text, QStringLiteral("cde"));
        const auto afterSeal = history.takeUndo();
        QVERIFY(afterSeal && afterSeal->position == 3 && afterSeal->length == 1);
        const auto typed = history.takeUndo();
        QVERIFY(typed && typed->position == 0 && typed->length == 3 && typed->text.isEmpty());
        QVERIFY(!history.canUndo());
    }

    // A new edit forgets what could be redone.
    void editForgetsRedo()
    {
        MemoHistory history;
        history.record({0, 1, {}}, false);
        history.pushRedo(*history.takeUndo());
        QVERIFY(history.canRedo());
        history.record({0, 1, {}}, false);
        QVERIFY(!history.canRedo());
    }
};

QTEST_APPLESS_MAIN(MemoTextTest)
#include "MemoTextTest.moc"
