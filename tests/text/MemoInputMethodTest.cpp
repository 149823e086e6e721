// TMemo and an input method, against QPlainTextEdit given the same events:
// what the input method composes (the preedit) is drawn at the caret and
// underlined, a commit string replaces it, a replacement range around the
// caret is honoured, the queries an input method makes are answered as
// QPlainTextEdit answers them, and every move of the caret is reported to
// the input method.

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

#include "BoxPair.h"

using namespace text;

namespace {

// One event an input method sends: a preedit with the caret at its end, or a
// commit string with an optional replacement range.
struct Event {
    QString preedit;
    QString commit;
    int replaceFrom = 0;
    int replaceLength = 0;
};

void sendTo(QWidget& box, const Event& e)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!e.preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   static_cast<int>(e.preedit.size()), 1);
    QInputMethodEvent event(e.preedit, attributes);
    if (!e.commit.isEmpty() || e.replaceLength > 0)
        event.setCommitString(e.commit, e.replaceFrom, e.replaceLength);
    QApplication::sendEvent(&box, &event);
}

// What an input method reads from box, asked as it asks.
QVariant query(QWidget& box, Qt::InputMethodQuery query)
{
    QInputMethodQueryEvent event(query);
    QApplication::sendEvent(&box, &event);
    return event.value(query);
}

struct Boxes : BoxPair {
    Boxes() : BoxPair({300, 120}) {}
    void setText(const QString& text, int caret, int anchor)
    {
        memo.setPlainText(text);
        plain.setPlainText(text);
        // The same caret by keys on both: Ctrl+Home, then Right and Shift.
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&plain)}) {
            QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < anchor; ++i)
                QTest::keyClick(box, Qt::Key_Right);
            const int steps = caret - anchor;
            for (int i = 0; i < std::abs(steps); ++i)
                QTest::keyClick(box, steps > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
        }
    }
    void send(const Event& e)
    {
        sendTo(memo, e);
        sendTo(plain, e);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Event)

class MemoInputMethodTest : public QObject {
    Q_OBJECT
private slots:
    // Preedit, then commit, then a commit that replaces text around the
    // caret: the text, the caret and what the input method reads back are
    // QPlainTextEdit's after every event.
    void eventsAsQt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QList<Event>>("events");
        const QString text = QStringLiteral("select nev\nfrom varosok");
        QTest::newRow("preedit, then its commit")
            << text << 10 << 10
            << QList<Event>{
                   {QStringLiteral("o"), {}}, {QStringLiteral("ő"), {}}, {{}, QStringLiteral("ő")}};
        QTest::newRow("preedit cancelled")
            << text << 3 << 3 << QList<Event>{{QStringLiteral("ka"), {}}, {}};
        QTest::newRow("commit replacing the word before the caret")
            << text << 10 << 10
            << QList<Event>{{QStringLiteral("v"), {}}, {{}, QStringLiteral("név"), -3, 3}};
        QTest::newRow("commit replacing after the caret")
            << text << 7 << 7 << QList<Event>{{{}, QStringLiteral("NÉV"), 0, 3}};
        QTest::newRow("replacement range alone")
            << text << 15 << 15 << QList<Event>{{{}, {}, -4, 2}};
        QTest::newRow("commit over a selection")
            << text << 10 << 7
            << QList<Event>{{QStringLiteral("漢"), {}}, {{}, QStringLiteral("漢字")}};
        QTest::newRow("emoji from a picker")
            << text << 6 << 6
            << QList<Event>{{{}, QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")}};
    }
    void eventsAsQt()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, anchor);
        QFETCH(QList<Event>, events);
        Boxes boxes;
        boxes.setText(text, caret, anchor);
        const auto compare = [&boxes](int step) {
            const QString where = QStringLiteral("after event %1").arg(step);
            QCOMPARE(boxes.memo.toPlainText(), plainText(boxes.plain));
            const QTextCursor cursor = boxes.plain.textCursor();
            QVERIFY2(boxes.memo.cursorPosition() == cursor.position()
                         && boxes.memo.anchorPosition() == cursor.anchor(),
                     qPrintable(where));
            for (const Qt::InputMethodQuery asked :
                 {Qt::ImEnabled, Qt::ImHints, Qt::ImCursorPosition, Qt::ImAnchorPosition,
                  Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImMaximumTextLength,
                  Qt::ImReadOnly}) {
                const QVariant memo = query(boxes.memo, asked);
                const QVariant plain = query(boxes.plain, asked);
                QVERIFY2(memo == plain, qPrintable(QStringLiteral("%1, query %2: %3 against %4")
                                                       .arg(where)
                                                       .arg(asked)
                                                       .arg(memo.toString(), plain.toString())));
            }
        };
        compare(0);
        for (int i = 0; i < events.size(); ++i) {
            boxes.send(events[i]);
            compare(i + 1);
            if (QTest::currentTestFailed())
                return;
        }
        // What was committed is undone at once, as typed text is.
        const QString committed = boxes.memo.toPlainText();
        QTest::keySequence(&boxes.memo, QKeySequence::Undo);
        QTest::keySequence(&boxes.plain, QKeySequence::Undo);
        if (committed != text)
            QCOMPARE(boxes.memo.toPlainText(), plainText(boxes.plain));
    }

    // The preedit is drawn at the caret, underlined: the box shows what the
    // same text committed shows, but for a line under the composed text, and
    // nothing of it once the input method cancels.
    void preeditIsDrawnUnderlined()
    {
        TMemo memo;
        memo.setFont(boxFont());
        memo.resize(300, 120);
        memo.show();
        memo.setPlainText(QStringLiteral("select nev from t"));
        QTest::keyClick(&memo, Qt::Key_Right, Qt::ControlModifier);
        const QImage before = memo.viewport()->grab().toImage();
        const QRect caret = memo.cursorRect();
        sendTo(memo, {QStringLiteral("árvíz"), {}});
        const QImage composing = memo.viewport()->grab().toImage();
        // The caret is drawn at the end of the composed text.
        QVERIFY(memo.cursorRect().left() > caret.left() + 20);
        sendTo(memo, {});
        QCOMPARE(memo.viewport()->grab().toImage(), before);

        TMemo committed;
        committed.setFont(boxFont());
        committed.resize(300, 120);
        committed.show();
        committed.setPlainText(QStringLiteral("select árvíznev from t"));
        const QImage typed = committed.viewport()->grab().toImage();
        QCOMPARE(composing.size(), typed.size());
        // Where the two differ: only in the composed text's span, below
        // its letters (the underline), and at the caret.
        const int textRight =
            caret.left() + QFontMetrics(boxFont()).horizontalAdvance(QStringLiteral("árvíz"));
        int underline = 0;
        for (int y = 0; y < typed.height(); ++y) {
            for (int x = 0; x < typed.width(); ++x) {
                if (composing.pixel(x, y) == typed.pixel(x, y))
                    continue;
                const bool inSpan = x >= caret.left() - 2 && x <= textRight + 3;
                QVERIFY2(inSpan && y >= caret.top() && y <= caret.bottom(),
                         qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
                if (y > caret.top() + caret.height() * 2 / 3)
                    ++underline;
            }
        }
        QVERIFY(underline > (textRight - caret.left()) / 2);
    }

    // The formats an input method gives its preedit are the ones drawn: a
    // highlighted candidate shows in its own colour.
    void preeditFormatsAreHonoured()
    {
        TMemo memo;
        memo.setFont(boxFont());
        memo.resize(300, 120);
        memo.show();
        memo.setPlainText(QStringLiteral("select"));
        QTest::keyClick(&memo, Qt::Key_End);
        QTextCharFormat candidate;
        candidate.setBackground(QColor(0, 200, 0));
        QInputMethodEvent event(
            QStringLiteral("árvíz"),
            {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 1, 3, candidate)});
        QApplication::sendEvent(&memo, &event);
        const QImage shown = memo.viewport()->grab().toImage();
        const QRect caret = memo.cursorRect();
        int green = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) == qRgb(0, 200, 0)) {
                    QVERIFY(y >= caret.top() - 1 && y <= caret.bottom() + 1);
                    ++green;
                }
        QVERIFY(green > 50);
    }

    // Every move of the caret tells the input method where it now is, as
    // Qt's boxes do: the rectangle it reads is the caret's.
    void caretMovesAreReported()
    {
        TMemo memo;
        memo.setFont(boxFont());
        memo.resize(300, 120);
        memo.show();
        memo.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&memo));
        memo.setFocus();
        QTRY_COMPARE(QGuiApplication::focusObject(), &memo);
        memo.setPlainText(QStringLiteral("select nev\nfrom varosok where id = 1"));
        QInputMethod* method = QGuiApplication::inputMethod();
        QSignalSpy moved(method, &QInputMethod::cursorRectangleChanged);
        QRectF last = method->cursorRectangle();
        for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                 {Qt::Key_Right, {}},
                 {Qt::Key_Right, Qt::ControlModifier},
                 {Qt::Key_Down, {}},
                 {Qt::Key_End, {}},
                 {Qt::Key_Left, Qt::ShiftModifier},
                 {Qt::Key_Home, Qt::ControlModifier}}) {
            const int reported = static_cast<int>(moved.count());
            QTest::keyClick(&memo, key, modifiers);
            QVERIFY(moved.count() > reported);
            const QRectF now = method->cursorRectangle();
            QVERIFY(now != last);
            const QRectF expected = query(memo, Qt::ImCursorRectangle).toRectF();
            QCOMPARE(now.topLeft(),
                     QPointF(memo.mapTo(memo.window(), expected.topLeft().toPoint())));
            last = now;
        }
        const int reported = static_cast<int>(moved.count());
        QTest::keyClicks(&memo, QStringLiteral("x"));
        QVERIFY(moved.count() > reported);
    }
};

QTEST_MAIN(MemoInputMethodTest)
#include "MemoInputMethodTest.moc"
