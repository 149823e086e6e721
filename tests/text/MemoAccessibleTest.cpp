// What a screen reader gets from a text box, against QPlainTextEdit given
// the same text: the text interface's answers for every offset and every
// kind of boundary, the states, the edits of the editable interface, and
// the events sent while keys edit and move. Where QPlainTextEdit's answer
// is wrong for a box of ours, the test says so and checks ours instead.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "text/Memo.h"
#include "text/MemoAccessible.h"

using namespace text;

namespace {

QFont monospace() { return QFont(QStringLiteral("DejaVu Sans Mono"), 10); }

QAccessibleInterface* accessibleOf(QWidget& widget)
{
    return QAccessible::queryAccessibleInterface(&widget);
}

QAccessibleTextInterface* textOf(QWidget& widget)
{
    QAccessibleInterface* face = accessibleOf(widget);
    return face ? face->textInterface() : nullptr;
}

// Qt's text cursor warns for every offset out of range; the answers are
// what is compared.
QtMessageHandler previousHandler = nullptr;
void quietCursorWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("QTextCursor::setPosition")))
        previousHandler(type, context, text);
}

using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                    int*) const;

// Every answer of the text interface for the offsets -1 (the caret) to one
// past the end, one line each.
QStringList answers(QAccessibleTextInterface& text, QList<QAccessible::TextBoundaryType> kinds)
{
    static const std::pair<const char*, Query> kQueries[] = {
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset},
    };
    QStringList lines;
    const int count = text.characterCount();
    for (const QAccessible::TextBoundaryType kind : kinds) {
        for (int offset = -1; offset <= count + 1; ++offset) {
            for (const auto& [name, query] : kQueries) {
                int start = -9;
                int end = -9;
                const QString found = (text.*query)(offset, kind, &start, &end);
                lines << QStringLiteral("%1 %2 %3: %4-%5 \"%6\"")
                             .arg(QLatin1String(name))
                             .arg(int(kind))
                             .arg(offset)
                             .arg(start)
                             .arg(end)
                             .arg(found);
            }
        }
    }
    return lines;
}

QStringList plainRows(QPlainTextEdit& edit)
{
    QStringList rows;
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i)
            rows << block.text().mid(lines->lineAt(i).textStart(), lines->lineAt(i).textLength());
    }
    return rows;
}

QStringList memoRows(const TMemo& memo)
{
    QStringList rows;
    for (qsizetype row = 0; row < memo.rowCount(); ++row)
        rows << memo.rowText(row);
    return rows;
}

// The text events a screen reader is sent, in order, per object.
QHash<QObject*, QStringList> heard;

void hear(QAccessibleEvent* event)
{
    QStringList& told = heard[event->object()];
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
        told << QStringLiteral("insert %1 \"%2\"")
                    .arg(insert->changePosition())
                    .arg(insert->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
        told << QStringLiteral("remove %1 %2")
                    .arg(remove->changePosition())
                    .arg(remove->textRemoved().size());
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        told << QStringLiteral("update %1 %2 \"%3\"")
                    .arg(update->changePosition())
                    .arg(update->textRemoved().size())
                    .arg(update->textInserted());
        break;
    }
    case QAccessible::TextCaretMoved:
        told << QStringLiteral("caret %1")
                    .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        told << QStringLiteral("selection %1 %2")
                    .arg(selection->selectionStart())
                    .arg(selection->selectionEnd());
        break;
    }
    default:
        break;
    }
}

// The removed text an event carries, the last one of that kind for object.
QString lastRemoved;
void hearRemoved(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::TextRemoved)
        lastRemoved = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    else if (event->type() == QAccessible::TextUpdated)
        lastRemoved = static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved();
}

}  // namespace

class MemoAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        window_.resize(900, 400);
        plain_ = new QPlainTextEdit(&window_);
        memo_ = new TMemo(&window_);
        for (QWidget* box : {static_cast<QWidget*>(plain_), static_cast<QWidget*>(memo_)})
            box->setFont(monospace());
        plain_->setGeometry(0, 0, 440, 300);
        memo_->setGeometry(450, 0, 440, 300);
        elsewhere_ = new QPushButton(QStringLiteral("OK"), &window_);
        elsewhere_->setGeometry(0, 320, 100, 30);
        window_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
        window_.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window_));
    }

    void cleanup()
    {
        QAccessible::installUpdateHandler(nullptr);
        plain_->setReadOnly(false);
        memo_->setReadOnly(false);
        heard.clear();
    }

    // Both boxes hold the same text with the same caret and selection; the
    // text interface answers alike for every offset, at, before and after
    // it, by character, word, sentence, paragraph and the whole text, and
    // by line (a row as shown) where the two wrap at the same places.
    void answersAsPlainTextEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("sql lines")
            << QStringLiteral("select rdb$relation_name as Tables\nfrom rdb$relations\n\nwhere "
                              "rdb$relation_name not like \"RDB$%\";  -- a.b,c\n")
            << 7 << 24;
        QTest::newRow("hungarian sentences") << QStringLiteral(
            "Árvíztűrő tükörfúrógép. Ő az első! Miért nem jön? Győr, Pécs;\tSzeged")
                                             << 30 << 30;
        QTest::newRow("combining marks")
            << QStringLiteral("e\u0301e\u0301 cafe\u0301.\nn\u0303o i\u0308\u0301x") << 3 << 1;
        QTest::newRow("emoji") << QStringLiteral(
            "a \U0001F600\uFE0F b \U0001F469\u200D\U0001F4BB c \U0001F1ED\U0001F1FA d")
                               << 0 << 4;
        QTest::newRow("hebrew line")
            << QStringLiteral("\u05E9\u05DC\u05D5\u05DD select 1 \u05E2\u05D5\u05DC\u05DD.\nfrom t")
            << 3 << 3;
        QTest::newRow("cjk and hebrew") << QStringLiteral(
            "\u65E5\u672C\u8A9E\u3002\u30C6\u30B9\u30C8 select \u05E9\u05DC\u05D5\u05DD "
            "from t") << 2 << 2;
        QTest::newRow("wrapped rows") << QStringLiteral(
            "select aaaa, bbbbbbbb, cccccccc, dddddddd, eeeeeeee, ffffffff, gggg from t "
            "where x = 1\n0123456789012345678901234567890123456789012345678901234567890123456"
            "789012345678901234567890123456789")
                                      << 100 << 50;
    }
    void answersAsPlainTextEdit()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        plain_->setPlainText(text);
        memo_->setPlainText(text);
        QAccessibleTextInterface* qt = textOf(*plain_);
        QAccessibleTextInterface* ours = textOf(*memo_);
        QVERIFY(qt && ours);
        qt->setSelection(0, anchor, caret);
        ours->setSelection(0, anchor, caret);
        QCOMPARE(memoRows(*memo_), plainRows(*plain_));

        QCOMPARE(ours->characterCount(), qt->characterCount());
        QCOMPARE(ours->cursorPosition(), qt->cursorPosition());
        QCOMPARE(ours->selectionCount(), qt->selectionCount());
        int qtStart, qtEnd, ourStart, ourEnd;
        qt->selection(0, &qtStart, &qtEnd);
        ours->selection(0, &ourStart, &ourEnd);
        QCOMPARE(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
        const int count = qt->characterCount();
        for (const auto& [from, to] :
             {std::pair(0, count), std::pair(2, count - 1), std::pair(count, 1), std::pair(0, -1)})
            QCOMPARE(ours->text(from, to), qt->text(from, to));

        previousHandler = qInstallMessageHandler(quietCursorWarnings);
        const QList<QAccessible::TextBoundaryType> kinds = {
            QAccessible::CharBoundary,     QAccessible::WordBoundary,
            QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
            QAccessible::LineBoundary,     QAccessible::NoBoundary};
        const QStringList expected = answers(*qt, kinds);
        const QStringList got = answers(*ours, kinds);
        qInstallMessageHandler(previousHandler);
        QCOMPARE(got, expected);

        for (int offset : {-2, -1, 0, count / 2, count - 1, count, count + 1}) {
            qtStart = qtEnd = ourStart = ourEnd = -9;
            const QString qtAttributes = qt->attributes(offset, &qtStart, &qtEnd);
            const QString ourAttributes = ours->attributes(offset, &ourStart, &ourEnd);
            QCOMPARE(ourAttributes, qtAttributes);
            QCOMPARE(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
        }
    }

    // The states a screen reader reads: editable or read-only, several lines,
    // selectable text; only the editable box offers edits.
    void statesAsPlainTextEdit()
    {
        for (const bool readOnly : {false, true}) {
            plain_->setReadOnly(readOnly);
            memo_->setReadOnly(readOnly);
            QAccessibleInterface* qt = accessibleOf(*plain_);
            QAccessibleInterface* ours = accessibleOf(*memo_);
            QCOMPARE(ours->role(), qt->role());
            QCOMPARE(ours->role(), QAccessible::EditableText);
            const QAccessible::State qtState = qt->state();
            const QAccessible::State ourState = ours->state();
            QCOMPARE(bool(ourState.readOnly), readOnly);
            QCOMPARE(bool(ourState.readOnly), bool(qtState.readOnly));
            QCOMPARE(bool(ourState.editable), bool(qtState.editable));
            QCOMPARE(bool(ourState.multiLine), bool(qtState.multiLine));
            QCOMPARE(bool(ourState.selectableText), bool(qtState.selectableText));
            QCOMPARE(bool(ourState.focusable), bool(qtState.focusable));
            // QPlainTextEdit offers edits of a read-only box too, and its
            // edits change it; ours offers none there.
            QCOMPARE(ours->editableTextInterface() != nullptr, !readOnly);
        }
    }

    // Edits through the editable interface change the text as they change
    // QPlainTextEdit's, and are undone like the user's.
    void editsAsPlainTextEdit()
    {
        const QString start = QStringLiteral("select 1\nfrom rdb$database");
        plain_->setPlainText(start);
        memo_->setPlainText(start);
        QAccessibleEditableTextInterface* qt = accessibleOf(*plain_)->editableTextInterface();
        QAccessibleEditableTextInterface* ours = accessibleOf(*memo_)->editableTextInterface();
        QVERIFY(qt && ours);
        for (QAccessibleEditableTextInterface* edits : {qt, ours}) {
            edits->insertText(8, QStringLiteral(", 2\n"));
            edits->deleteText(0, 3);
            edits->replaceText(6, 9, QStringLiteral("\u0151"));
        }
        QCOMPARE(memo_->toPlainText(), plain_->toPlainText());
        QCOMPARE(memo_->toPlainText(), QStringLiteral("ect 1,\u0151\nfrom rdb$database"));
        QCOMPARE(textOf(*memo_)->cursorPosition(), textOf(*plain_)->cursorPosition());
        // A CR LF put in is one line end.
        ours->insertText(0, QStringLiteral("a\r\n"));
        qt->insertText(0, QStringLiteral("a\r\n"));
        QCOMPARE(memo_->toPlainText(), plain_->toPlainText());
        QCOMPARE(memo_->toPlainText(), QStringLiteral("a\nect 1,\u0151\nfrom rdb$database"));

        memo_->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo_->toPlainText(), start);

        // The value set from outside replaces the text as one edit.
        accessibleOf(*memo_)->setText(QAccessible::Value, QStringLiteral("select 2"));
        QCOMPARE(memo_->toPlainText(), QStringLiteral("select 2"));
        QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo_->toPlainText(), start);

        // A read-only box takes none of them.
        memo_->setReadOnly(true);
        TMemoAccessible readOnly(memo_);
        readOnly.insertText(0, QStringLiteral("x"));
        readOnly.deleteText(0, 3);
        readOnly.setText(QAccessible::Value, QStringLiteral("y"));
        QCOMPARE(memo_->toPlainText(), start);
    }

    // The same keys send a screen reader the same events from both boxes:
    // what was inserted, removed or replaced where, the caret, the
    // selection. A paste is told as what it inserted; QPlainTextEdit tells
    // it as its whole line replaced.
    void eventsAsPlainTextEdit()
    {
        plain_->setPlainText(QStringLiteral("select 1"));
        memo_->setPlainText(QStringLiteral("select 1"));
        QAccessible::installUpdateHandler(hear);
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        for (QWidget* box : {static_cast<QWidget*>(plain_), static_cast<QWidget*>(memo_)}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral(" ab"));
            QTest::keyClick(box, Qt::Key_Left);
            QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(box, Qt::Key_X);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClick(box, Qt::Key_Right);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, Qt::Key_Delete);
        }
        QVERIFY(heard.value(memo_).size() > 10);
        QCOMPARE(heard.value(memo_), heard.value(plain_));
        QCOMPARE(memo_->toPlainText(), plain_->toPlainText());

        heard.clear();
        QApplication::clipboard()->setText(QStringLiteral("\u00E1rv\u00EDz"));
        for (QWidget* box : {static_cast<QWidget*>(plain_), static_cast<QWidget*>(memo_)}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(memo_->toPlainText(), plain_->toPlainText());
        QCOMPARE(heard.value(memo_), (QStringList{"insert 0 \"\u00E1rv\u00EDz\"", "caret 5"}));
        const QStringList qtTold = heard.value(plain_);
        QCOMPARE(qtTold.size(), 2);
        QVERIFY(qtTold.constFirst().startsWith(QStringLiteral("update 0 ")));
        QVERIFY(qtTold.constFirst().endsWith(QStringLiteral("\"%1\"").arg(plain_->toPlainText())));
        QCOMPARE(qtTold.constLast(), QStringLiteral("caret 5"));
    }

    // A box without the focus, as the log while a statement runs, tells of
    // its edits, its caret and its selection. QPlainTextEdit tells the same
    // with some noise (its new text first removes a character of the empty
    // box) and the appended line ends missing.
    void eventsOfTheLog()
    {
        plain_->clear();
        memo_->clear();
        plain_->setReadOnly(true);
        memo_->setReadOnly(true);
        elsewhere_->setFocus();
        QAccessible::installUpdateHandler(hear);
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        plain_->setPlainText(QStringLiteral("select 1"));
        plain_->appendPlainText(QStringLiteral("\nselect 2"));
        memo_->setPlainText(QStringLiteral("select 1"));
        memo_->appendPlainText(QStringLiteral("\nselect 2"));
        QCOMPARE(memo_->toPlainText(), plain_->toPlainText());
        textOf(*plain_)->setSelection(0, 2, 4);
        textOf(*memo_)->setSelection(0, 2, 4);
        QCOMPARE(heard.value(memo_),
                 (QStringList{"insert 0 \"select 1\"", "insert 8 \"\n\nselect 2\"", "caret 4",
                              "selection 2 4"}));
        const QStringList qtTold = heard.value(plain_);
        for (const QString& event : heard.value(memo_)) {
            if (!event.contains(u'\n'))
                QVERIFY2(qtTold.contains(event), qPrintable(event));
        }
        QVERIFY(qtTold.filter(QStringLiteral("select 2"))
                    .constFirst()
                    .startsWith(QStringLiteral("insert 8 ")));
        QVERIFY(!qtTold.filter(QStringLiteral("select 2")).constFirst().contains(u'\n'));
    }

    // An edit's event carries the text it removed (QPlainTextEdit's carries
    // as many blanks), at most kMemoToldText characters of it.
    void eventsCarryTheRemovedText()
    {
        QAccessible::installUpdateHandler(hearRemoved);
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        for (QWidget* box : {static_cast<QWidget*>(plain_), static_cast<QWidget*>(memo_)}) {
            if (box == memo_)
                memo_->setPlainText(QStringLiteral("select 12"));
            else
                plain_->setPlainText(QStringLiteral("select 12"));
            lastRemoved.clear();
            accessibleOf(*box)->editableTextInterface()->deleteText(7, 9);
            QCOMPARE(lastRemoved, box == memo_ ? QStringLiteral("12") : QStringLiteral("  "));
        }
        memo_->setPlainText(QString(kMemoToldText + 10, u'x'));
        memo_->setPlainText(QStringLiteral("y"));
        QCOMPARE(lastRemoved, QString(kMemoToldText, u'x'));
    }

    // A character's box is where it is drawn, on every row, and the
    // character under a point is the one drawn there. QPlainTextEdit
    // measures every line's rows from the top of the view, as if each were
    // the first, above where it draws them, and answers -1 for any point.
    void charactersWhereDrawn()
    {
        QString text;
        for (int line = 0; line < 4; ++line)
            text += QStringLiteral("sor %1: %2\n").arg(line).arg(QString(70, u'\u00E9'));
        memo_->setPlainText(text);
        plain_->setPlainText(text);
        QAccessibleTextInterface* ours = textOf(*memo_);
        QAccessibleTextInterface* qt = textOf(*plain_);
        QCOMPARE(memoRows(*memo_), plainRows(*plain_));
        QVERIFY(memo_->rowCount() > 4);
        const QPoint memoOrigin = memo_->viewport()->mapToGlobal(QPoint());
        const QPoint plainOrigin = plain_->viewport()->mapToGlobal(QPoint());
        // Across the first row the two agree, and ours is as high as the
        // caret QPlainTextEdit draws there.
        const int drawnTop = plain_->cursorRect(plain_->textCursor()).top();
        for (int offset = 0; offset < memo_->rowText(0).size(); ++offset) {
            const QRect qtBox = qt->characterRect(offset).translated(-plainOrigin);
            const QRect ourBox = ours->characterRect(offset).translated(-memoOrigin);
            QCOMPARE(ourBox.left(), qtBox.left());
            QCOMPARE(ourBox.size(), qtBox.size());
            QCOMPARE(ourBox.top(), drawnTop);
            QCOMPARE(qtBox.top(), 0);
        }
        const int secondLine = static_cast<int>(text.indexOf(u'\n')) + 1;
        QCOMPARE(qt->characterRect(secondLine).top(), plainOrigin.y());
        QCOMPARE(qt->offsetAtPoint(qt->characterRect(1).center()), -1);

        // Each row's first character is on that row; each character is found
        // again at the middle of its box.
        const int rowHeight = QFontMetrics(monospace()).height();
        int offset = 0;
        for (qsizetype row = 0; row < memo_->rowCount(); ++row) {
            const QString shown = memo_->rowText(row);
            if (!shown.isEmpty())
                QCOMPARE(ours->characterRect(offset).top() - memoOrigin.y(),
                         drawnTop + int(row) * rowHeight);
            offset += static_cast<int>(shown.size());
            if (offset < text.size() && text.at(offset) == u'\n')
                ++offset;
        }
        for (offset = 0; offset < text.size(); ++offset) {
            const QRect box = ours->characterRect(offset);
            if (text.at(offset) == u'\n')
                continue;
            QVERIFY2(box.width() > 0, qPrintable(QString::number(offset)));
            QCOMPARE(ours->offsetAtPoint(box.center()), offset);
        }
        QCOMPARE(ours->characterRect(text.size()), QRect());
        QCOMPARE(ours->offsetAtPoint(memo_->viewport()->mapToGlobal(QPoint(430, 290))), -1);

        // Asked to show the end, the box scrolls there.
        memo_->resize(440, 60);
        QCOMPARE(memo_->verticalScrollBar()->value(), 0);
        ours->scrollToSubstring(text.size() - 3, text.size() - 2);
        QVERIFY(memo_->verticalScrollBar()->value() > 0);
        memo_->resize(440, 300);
    }

    // The value is the text as it stands: QPlainTextEdit's makes a no-break
    // space a blank and a line separator a line end, which is not what the
    // editor sends to the server.
    void valueAsItStands()
    {
        const QString text = QStringLiteral("a\u00A0b\u2028c");
        plain_->setPlainText(text);
        memo_->setPlainText(text);
        QCOMPARE(accessibleOf(*memo_)->text(QAccessible::Value), text);
        QCOMPARE(accessibleOf(*plain_)->text(QAccessible::Value), QStringLiteral("a b\nc"));
        QCOMPARE(textOf(*memo_)->text(0, 5), textOf(*plain_)->text(0, 5));
    }

    // The caret set from outside does not split a surrogate pair.
    void caretStaysOutOfPairs()
    {
        memo_->setPlainText(QStringLiteral("a\U0001F600b"));
        QAccessibleTextInterface* ours = textOf(*memo_);
        ours->setCursorPosition(2);
        QCOMPARE(ours->cursorPosition(), 1);
        ours->setSelection(0, 0, 2);
        int start, end;
        ours->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 1));
        ours->setCursorPosition(9);
        QCOMPARE(ours->cursorPosition(), 1);
    }

private:
    QWidget window_;
    QPlainTextEdit* plain_ = nullptr;
    TMemo* memo_ = nullptr;
    QPushButton* elsewhere_ = nullptr;
};

QTEST_MAIN(MemoAccessibleTest)
#include "MemoAccessibleTest.moc"
