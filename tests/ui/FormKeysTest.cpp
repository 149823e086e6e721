// The window's keys that reach past a control, pressed on whatever has the
// focus as a keyboard would, under the session the process runs in (CTest
// runs it under hu_HU.UTF-8 and under C.UTF-8): Ctrl+Tab and Ctrl+Shift+Tab
// along the tab order, out of the grid that keeps Tab for its columns, and
// Ctrl+Enter in the editor, which runs its statement.

#include <QApplication>
#include <QLineEdit>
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

// A key as the keyboard sends it: to the focused widget.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key, modifiers);
}

QString focusedName()
{
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

const QString kStatement = QStringLiteral("select id, name from t order by id");

}  // namespace

class FormKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { verifySession(); }

    void init()
    {
        database_ = std::make_unique<testsupport::ScratchDatabase>(
            1, "WIN1250",
            "create table t (id integer, name varchar(20), amount numeric(15,2));\n"
            "insert into t values (1, 'Gyor', 123.45);\n"
            "insert into t values (2, 'Pecs', 6.5);\n");
        form_ = openWindow(database_->settings());
    }
    void cleanup()
    {
        form_.reset();
        database_.reset();
    }

    // Regression: nothing but the mouse led out of the grid. Ctrl+Tab and
    // Ctrl+Shift+Tab go round the window's tab order from any control, the
    // grid included: empty, with a result, or with its cell editor open.
    // X11 sends Ctrl+Shift+Tab as Backtab with Shift; Tab with Shift comes
    // from elsewhere.
    void controlTabWalksTheTabOrder_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("visited");
        const QStringList forward{"Memo2", "Button3", "Button1", "Button2", "Memo1", "DBGrid1"};
        const QStringList back{"Memo1", "Button2", "Button1", "Button3", "Memo2", "DBGrid1"};
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        for (const char* grid : {"empty", "result", "cell editor open"}) {
            const QByteArray name(grid);
            QTest::newRow(name + ", Ctrl+Tab") << grid << int(Qt::Key_Tab) << ctrl << forward;
            QTest::newRow(name + ", Ctrl+Shift+Tab as Backtab")
                << grid << int(Qt::Key_Backtab) << ctrlShift << back;
            QTest::newRow(name + ", Ctrl+Shift+Tab as Tab")
                << grid << int(Qt::Key_Tab) << ctrlShift << back;
        }
    }
    void controlTabWalksTheTabOrder()
    {
        QFETCH(QString, grid);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, visited);
        if (grid != "empty")
            run(*form_, kStatement);
        form_->DBGrid1->setFocus();
        QLineEdit* editor = nullptr;
        if (grid == "cell editor open") {
            press(Qt::Key_F2);
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
        }
        QStringList seen;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            seen << focusedName();
        }
        QCOMPARE(seen, visited);
        if (editor)
            QVERIFY(!editor->isVisible());
        // Leaving the grid moved neither its row nor its column.
        QCOMPARE(form_->DBGrid1->selectedField(), grid == "empty" ? -1 : 0);
        QCOMPARE(form_->DataSource1->currentRow(), grid == "empty" ? -1 : 0);
    }

    // Tab and Shift+Tab still move between the grid's columns and stay in it.
    void tabStaysInTheGrid()
    {
        run(*form_, kStatement);
        form_->DBGrid1->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(form_->DBGrid1->selectedField(), 1);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form_->DBGrid1->selectedField(), 0);
        QCOMPARE(focusedName(), QStringLiteral("DBGrid1"));
    }

    // SQL tools run the editor's statement with Ctrl+Enter: it runs as
    // Lekérdez runs it (the grid shows the rows, the log holds the
    // statement), adds no line, and the focus stays in the editor.
    void controlEnterRunsTheEditorsStatement_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
    }
    void controlEnterRunsTheEditorsStatement()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TMemo& editor = *form_->Memo2;
        editor.setPlainText(kStatement);
        editor.setFocus();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        BoxCatcher catcher;
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join('\n')));
        QCOMPARE(form_->DataSource1->rowCount(), 2);
        QCOMPARE(form_->DataSource1->index(1, 1).data().toString(), QStringLiteral("Pecs"));
        QCOMPARE(form_->Memo1->toPlainText(), QLatin1Char('\n') + kStatement);
        QCOMPARE(editor.toPlainText(), kStatement);
        QCOMPARE(focusedName(), QStringLiteral("Memo2"));
        // Typing goes on where it was: at the end, no line added.
        QTest::keyClicks(&editor, QStringLiteral(" desc"));
        QCOMPARE(editor.toPlainText(), kStatement + QStringLiteral(" desc"));
        // Again: the edited statement runs.
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form_->DataSource1->index(0, 1).data().toString(), QStringLiteral("Pecs"));
        QCOMPARE(linesOf(*form_->Memo1).size(), 4);
        for (QPushButton* button : {form_->Button3, form_->Button1, form_->Button2})
            QVERIFY(!button->isDefault());
    }

    // A statement that fails by Ctrl+Enter fails as by Lekérdez: the error
    // box, nothing logged, the editor as it was and the window's focus.
    void controlEnterShowsTheFailure()
    {
        TMemo& editor = *form_->Memo2;
        editor.setPlainText(QStringLiteral("select * from nosuchtable"));
        editor.setFocus();
        BoxCatcher catcher;
        press(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY(catcher.texts().constFirst().contains(QStringLiteral("NOSUCHTABLE")));
        QCOMPARE(form_->Memo1->toPlainText(), QString());
        QCOMPARE(editor.toPlainText(), QStringLiteral("select * from nosuchtable"));
        QCOMPARE(form_->focusWidget(), form_->Memo2);
    }

    // Only Ctrl+Enter, and only in the editor, runs: Enter still starts a
    // new line, Escape does nothing, and Ctrl+Enter elsewhere runs nothing.
    void otherEnterKeysRunNothing()
    {
        TMemo& editor = *form_->Memo2;
        editor.setPlainText(kStatement);
        editor.setFocus();
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        BoxCatcher catcher;
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        press(Qt::Key_Escape);
        QCOMPARE(editor.toPlainText(), kStatement + QStringLiteral("\n\n"));
        for (QWidget* elsewhere :
             {static_cast<QWidget*>(form_->Memo1), static_cast<QWidget*>(form_->DBGrid1)}) {
            elsewhere->setFocus();
            press(Qt::Key_Return, Qt::ControlModifier);
            press(Qt::Key_Escape);
        }
        QCOMPARE(form_->Memo1->toPlainText(), QString());
        QVERIFY(!form_->IBQuery1->active());
        QVERIFY(catcher.boxes().isEmpty());
        QVERIFY(form_->isVisible());
    }

private:
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

LEKERDEZ_SESSION_TEST_MAIN(FormKeysTest)
#include "FormKeysTest.moc"
