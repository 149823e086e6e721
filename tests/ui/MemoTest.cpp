// The two text boxes in the window, as the user works them, under the
// session the process runs in (CTest runs it under hu_HU.UTF-8 and under
// C.UTF-8): a MiB pasted as one line wraps at the editor's width and reads,
// selects, copies and runs as typed; Enter, undo and both redo keys, the
// table list as one undo step, Ctrl+Enter left to the window; the
// read-only log that can still be selected and copied; the context menus
// against QPlainTextEdit's in the session's language; text dropped from
// another program; characters that only look like blanks or line ends reach
// the server and the log as they stand.

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "SessionLocale.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace app;
using namespace text;
using namespace ui;

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

QString hexText(qsizetype length)
{
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += QLatin1Char("0123456789ABCDEF"[(i * 7) % 16]);
    return text;
}

QString rowsText(const TMemo& box, qsizetype from, qsizetype to)
{
    QString text;
    for (qsizetype row = from; row < to; ++row)
        text += box.rowText(row);
    return text;
}

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

void pasteInto(TMemo& box, const QString& text)
{
    box.clear();
    box.setFocus();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

// The height of a row of text in box.
int rowHeight(const TMemo& box) { return QFontMetrics(box.font()).height(); }

// A menu as the user reads it: each entry's text with its shortcut, whether
// it can be chosen and its name; "-" for a separator.
QStringList entriesOf(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions())
        entries << (action->isSeparator()
                        ? QStringLiteral("-")
                        : QStringLiteral("%1 %2 %3")
                              .arg(action->text(), action->isEnabled() ? "on" : "off",
                                   action->objectName()));
    return entries;
}

// The menu the right mouse button opens on box, read and closed again.
QStringList contextMenuOf(TMemo& box)
{
    QContextMenuEvent asked(QContextMenuEvent::Mouse, QPoint(8, 8),
                            box.viewport()->mapToGlobal(QPoint(8, 8)));
    QApplication::sendEvent(box.viewport(), &asked);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    const QStringList entries = entriesOf(*menu);
    menu->close();
    return entries;
}

QStringList contextMenuOf(QPlainTextEdit& box)
{
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    return entriesOf(*menu);
}

// A drag from another program over box's viewport at point, and its drop
// there; whether the box took it.
bool dropOn(TMemo& box, const QPoint& point, const QMimeData& data)
{
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box.viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box.viewport(), &drop);
    return drop.isAccepted();
}

}  // namespace

class MemoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { verifySession(); }

    void init()
    {
        // A UTF8 database, whose code page holds every character typed here
        // in any session.
        database_ = std::make_unique<testsupport::ScratchDatabase>(
            1, "UTF8", "create table t (id integer, name varchar(20) character set utf8);");
        database_->isql(QStringLiteral("insert into t values (1, 'a\u00A0b');\n"
                                       "insert into t values (2, 'c\u2028d');\ncommit;")
                            .toStdString(),
                        "UTF8");
        form_ = openWindow(database_->settings());
    }
    void cleanup()
    {
        form_.reset();
        database_.reset();
    }

    // Regression: a pasted line of a MiB without a break opportunity froze
    // the window for minutes while Qt's layout wrapped it. Its rows are the
    // line, cut where a row is full; the box never scrolls sideways.
    void longLineWrapsAsTyped()
    {
        TMemo& editor = *form_->Memo2;
        const QString line = hexText(kMiB);
        pasteInto(editor, line);
        QCOMPARE(editor.toPlainText(), line);
        QVERIFY(editor.rowCount() > 1000);
        QCOMPARE(rowsText(editor, 0, editor.rowCount()), line);
        QVERIFY(editor.verticalScrollBar()->maximum() > 1000);
        QVERIFY(!editor.horizontalScrollBar()->isVisible());

        // What is shown when scrolled half-way is drawn inside the box: the
        // strip at its right edge stays empty, the rows are painted.
        form_->Button3->setFocus();
        const qsizetype middle = editor.rowCount() / 2;
        editor.verticalScrollBar()->setValue(static_cast<int>(middle));
        const QImage shown = editor.viewport()->grab().toImage();
        const QRgb base = editor.palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) == base)
                    continue;
                QVERIFY2(x < shown.width() - 2,
                         qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                ++inked;
            }
        }
        QVERIFY(inked > 100);

        // The top row shown is the row a click there lands in, and it
        // selects and copies as that piece of the line.
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), editor.rowText(middle));
    }

    // Selected by keys across wrapped rows and copied, the text is the line's.
    void wrappedRowsCopyAsTyped()
    {
        TMemo& editor = *form_->Memo2;
        const QString line = hexText(kMiB);
        pasteInto(editor, line);
        QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), rowsText(editor, 0, 3));
        QCOMPARE(clipboardText(), line.left(clipboardText().size()));
        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), line);
        // One key at the end lands at the end.
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Z);
        QCOMPARE(editor.toPlainText(), line + QLatin1Char('z'));
    }

    // Dragged with the mouse from the first row to the third, the selection
    // is the first two rows of the line.
    void dragSelectsRows()
    {
        TMemo& editor = *form_->Memo2;
        pasteInto(editor, hexText(10000));
        editor.verticalScrollBar()->setValue(0);
        const int h = rowHeight(editor);
        QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(editor.viewport(), QPoint(5, 5 + 2 * h));
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(5, 5 + 2 * h));
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), rowsText(editor, 0, 2));
    }

    // Regression: sent as the rows it wraps into, a MiB line reached the
    // server with a line break inside its literal. The literal comes back
    // whole, and the log holds the line as typed.
    void longLineRunsAsTyped()
    {
        const QString literal = hexText(30000);
        QString statement = QStringLiteral("select '%1' as v from rdb$database /*").arg(literal);
        statement += hexText(kMiB - statement.size() - 2) + QStringLiteral("*/");
        pasteInto(*form_->Memo2, statement);
        BoxCatcher catcher;
        form_->Button3->click();
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n').left(300)));
        QCOMPARE(form_->DataSource1->index(0, 0).data().toString(), literal);
        QCOMPARE(form_->Memo1->toPlainText(), QLatin1Char('\n') + statement);
        QCOMPARE(rowsText(*form_->Memo1, 1, form_->Memo1->rowCount()), statement);
    }

    // Enter starts a new line; what was typed key by key is undone at once.
    void enterAndUndo()
    {
        TMemo& editor = *form_->Memo2;
        editor.setFocus();
        editor.setPlainText(QStringLiteral("select 1"));
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("from rdb$database"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\nfrom rdb$database"));
        QTest::keySequence(&editor, QKeySequence::Undo);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\n"));
        QTest::keySequence(&editor, QKeySequence::Undo);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1"));
        QTest::keySequence(&editor, QKeySequence::Redo);
        QTest::keySequence(&editor, QKeySequence::Redo);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\nfrom rdb$database"));
    }

    // Regression: the table-list button took the editor's text away and
    // undo gave back the catalogue's lines one by one, never the statement
    // typed before. Loading the catalogue is one edit: Ctrl+Z gives the
    // statement back whole and Ctrl+Shift+Z loads the catalogue again, as
    // in QPlainTextEdit when its whole text is replaced through a cursor.
    void tableListIsOneUndoStep()
    {
        TMemo& editor = *form_->Memo2;
        QPlainTextEdit reference(catalogueText());
        const auto both = [&](auto key) {
            key(&editor);
            key(&reference);
        };
        const QString typed = QStringLiteral("select id\nfrom t where name = 'Gyor'");
        editor.setFocus();
        both([](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); });
        both([](QWidget* w) { QTest::keyClicks(w, QStringLiteral("select id")); });
        both([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        both([](QWidget* w) { QTest::keyClicks(w, QStringLiteral("from t where name = 'Gyor'")); });
        QCOMPARE(editor.toPlainText(), typed);
        QCOMPARE(reference.toPlainText(), typed);

        // Pressed as a user presses it; then back to the editor with the keys.
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QTextCursor everything(reference.document());
        everything.select(QTextCursor::Document);
        everything.insertText(catalogueText());
        QCOMPARE(editor.toPlainText(), catalogueText());
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), &editor);

        const auto undo = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier); };
        const auto redo = [](QWidget* w) {
            QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        };
        const struct {
            std::function<void(QWidget*)> key;
            QString text;
        } steps[] = {{undo, typed}, {redo, catalogueText()}, {undo, typed}};
        for (const auto& step : steps) {
            both(step.key);
            QCOMPARE(editor.toPlainText(), step.text);
            QCOMPARE(reference.toPlainText(), step.text);
        }
        // The statement given back runs as typed.
        BoxCatcher catcher;
        form_->Button3->click();
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
        QCOMPARE(form_->Memo1->toPlainText(), QLatin1Char('\n') + typed);
    }

    // Ctrl+Enter is the window's key (it runs the statement): the text box
    // neither takes it nor adds a line, as QPlainTextEdit leaves it too.
    void controlEnterIsLeftToTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
    }
    void controlEnterIsLeftToTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TMemo memo;
        QPlainTextEdit reference;
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&reference)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                            QStringLiteral("\r"));
            QApplication::sendEvent(box, &press);
            QVERIFY2(!press.isAccepted(), box->metaObject()->className());
        }
        QCOMPARE(memo.toPlainText(), QString());
        QCOMPARE(reference.toPlainText(), QString());
    }

    // Word steps, a selection typed over, Backspace and Delete.
    void editingKeys()
    {
        TMemo& editor = *form_->Memo2;
        editor.setFocus();
        editor.setPlainText(QStringLiteral("select abc from t"));
        QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_X);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select xfrom t"));
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QTest::keyClick(&editor, Qt::Key_Delete);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select rom t"));
        QTest::keyClick(&editor, Qt::Key_Up);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select rom t"));
    }

    // Pasted text's CR LF and lone CR are line ends, as Enter makes them.
    void pastedLineEndsAreLines()
    {
        TMemo& editor = *form_->Memo2;
        pasteInto(editor, QStringLiteral("select 1\r\nfrom\rrdb$database\r\n"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\nfrom\nrdb$database\n"));
        QCOMPARE(linesOf(editor), (QStringList{"select 1", "from", "rdb$database", ""}));
    }

    // The log takes no key that would change it, but its text can be
    // selected with the keys or the mouse and copied.
    void logIsReadOnlyButCopyable()
    {
        run(*form_, QStringLiteral("select 1 as one from rdb$database"));
        TMemo& log = *form_->Memo1;
        const QString text = log.toPlainText();
        QCOMPARE(text, QStringLiteral("\nselect 1 as one from rdb$database"));
        log.setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClicks(&log, QStringLiteral("typed"));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete})
            QTest::keyClick(&log, key);
        QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&log, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(log.toPlainText(), text);

        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), text);
        // A double click on the second row's first word selects that word.
        const int h = rowHeight(log);
        QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, QPoint(8, 4 + h + h / 2));
        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("select"));

        // The context menu offers only what leaves the log as it is, as a
        // read-only QPlainTextEdit's does.
        QPlainTextEdit plain(text);
        plain.setReadOnly(true);
        QTest::mouseDClick(plain.viewport(), Qt::LeftButton, {}, QPoint(8, 4 + h + h / 2));
        QCOMPARE(plain.textCursor().selectedText(), QStringLiteral("select"));
        QCOMPARE(contextMenuOf(log), contextMenuOf(plain));
        QCOMPARE(contextMenuOf(log).size(), 3);
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(8, 8),
                                    log.viewport()->mapToGlobal(QPoint(8, 8)));
        QApplication::sendEvent(log.viewport(), &menuAsked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions().constLast()->trigger();
        menu->close();
        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), text);
    }

    // The editor's menu is QPlainTextEdit's in the same state: the same
    // entries, texts, shortcuts and names, in the session's language (Qt's
    // own translation), each on or off alike.
    void contextMenuAsPlainTextEdit()
    {
        TMemo& editor = *form_->Memo2;
        QPlainTextEdit plain;
        editor.clear();
        QGuiApplication::clipboard()->clear();
        QCOMPARE(contextMenuOf(editor), contextMenuOf(plain));
        for (QWidget* box : {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&plain)}) {
            QTest::keyClicks(box, QStringLiteral("select 1"));
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("from t"));
        const QStringList menu = contextMenuOf(editor);
        QCOMPARE(menu, contextMenuOf(plain));
        QCOMPARE(menu.size(), 9);
        const QString copy = menu.filter(QStringLiteral("edit-copy")).value(0);
        QVERIFY2(copy.startsWith(
                     forSession(QStringLiteral("&M\u00E1sol\u00E1s\t"), QStringLiteral("&Copy\t"))),
                 qPrintable(copy));

        for (QWidget* box : {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&plain)})
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.toPlainText(), plain.toPlainText());
        QCOMPARE(contextMenuOf(editor), contextMenuOf(plain));
    }

    // Redo is on Ctrl+Y as well as on Ctrl+Shift+Z, the key X11 binds.
    void redoKeys()
    {
        TMemo& editor = *form_->Memo2;
        editor.setFocus();
        editor.clear();
        QTest::keyClicks(&editor, QStringLiteral("select"));
        for (const auto& [key, modifiers] :
             {std::pair(Qt::Key_Y, Qt::KeyboardModifiers(Qt::ControlModifier)),
              std::pair(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)}) {
            QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor.toPlainText(), QString());
            QTest::keyClick(&editor, key, modifiers);
            QCOMPARE(editor.toPlainText(), QStringLiteral("select"));
        }
    }

    // Text dragged from another program and dropped into the editor goes
    // where it was dropped, its CR LF a line end, and one undo takes it out
    // again; the log and data that is not text take no drop.
    void dropFromAnotherProgram()
    {
        TMemo& editor = *form_->Memo2;
        editor.setPlainText(QStringLiteral("select 1\nfrom rdb$database"));
        QMimeData text;
        text.setText(QStringLiteral("2,\r\n3, "));
        const int h = rowHeight(editor);
        // At the start of the second line.
        QVERIFY(dropOn(editor, QPoint(4, 4 + h + h / 2), text));
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\n2,\n3, from rdb$database"));
        QTest::keyClick(&editor, Qt::Key_X);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\n2,\n3, xfrom rdb$database"));
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\nfrom rdb$database"));

        QMimeData image;
        image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
        QVERIFY(!dropOn(editor, QPoint(4, 4), image));
        TMemo& log = *form_->Memo1;
        const QString logText = log.toPlainText();
        QVERIFY(!dropOn(log, QPoint(4, 4), text));
        QCOMPARE(log.toPlainText(), logText);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 1\nfrom rdb$database"));
    }

    // Regression: the editor's text was read with QPlainTextEdit's
    // toPlainText, which makes a no-break space a blank and U+2028 a line
    // break. A picked value holding one, quoted by hand, must still match
    // its row, and the log must show the statement as it stands.
    void lookalikesReachTheServer_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::newRow("no-break space") << 0 << QStringLiteral("a\u00A0b");
        QTest::newRow("line separator") << 1 << QStringLiteral("c\u2028d");
    }
    void lookalikesReachTheServer()
    {
        QFETCH(int, row);
        QFETCH(QString, value);
        run(*form_, QStringLiteral("select name from t order by id"));
        TMemo& editor = *form_->Memo2;
        editor.setPlainText(QStringLiteral("select id from t where name ="));
        doubleClickCell(*form_->DBGrid1, row, 0);
        QCOMPARE(editor.toPlainText(), QStringLiteral("select id from t where name =\n") + value);
        editor.setFocus();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Home);
        QTest::keyClick(&editor, Qt::Key_Apostrophe);
        QTest::keyClick(&editor, Qt::Key_End);
        QTest::keyClick(&editor, Qt::Key_Apostrophe);
        const QString statement = QStringLiteral("select id from t where name =\n'%1'").arg(value);
        QCOMPARE(editor.toPlainText(), statement);

        const QString logBefore = form_->Memo1->toPlainText();
        BoxCatcher catcher;
        form_->Button3->click();
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
        QCOMPARE(form_->DataSource1->rowCount(), 1);
        QCOMPARE(form_->DataSource1->index(0, 0).data().toString(), QString::number(row + 1));
        QCOMPARE(form_->Memo1->toPlainText(), logBefore + QStringLiteral("\n\n") + statement);
    }

private:
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

LEKERDEZ_SESSION_TEST_MAIN(MemoTest)
#include "MemoTest.moc"
