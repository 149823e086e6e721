// The window as stored: every control's kind, parent, place, size, caption
// and tab order; the window's frame, font and colour; the focus at start;
// and the rule that fits the layout to another resolution.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/DesignResolution.h"
#include "ui/Unit1.h"

using namespace text;
using namespace ui;

namespace {

// Group boxes and buttons are asked separately because QGroupBox is not a QAbstractButton. The
// other kinds of control give a null string, which compares equal to the empty captions in
// controls_data().
QString captionOf(const QWidget* control)
{
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

// The window's controls in the order a Tab press visits them, starting at the
// grid: the widgets of the focus chain that take Tab focus.
QStringList tabStops(QWidget* first)
{
    QStringList names;
    QWidget* widget = first;
    // The starting widget is itself a stop, so it is tested before the loop condition. The focus
    // chain is a ring, so the walk normally ends on coming back to first, which must not be null.
    // The limit of 50 names stops a walk that keeps finding stops without returning.
    do {
        // TabFocus is one bit of the policy, so StrongFocus passes and ClickFocus does not.
        // Visibility is not looked at here.
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first && names.size() < 50);
    return names;
}

}  // namespace

// Checks one open window against tables of stored values. The window made in initTestCase() is
// shared by most tests, and Qt Test runs the slots in the order they are declared, so the focus
// left by one test is what the next one finds. Tests that run a command, close the window or
// rescale it open a window and database of their own, so the shared one keeps its text and layout.
// The _data slots supply the rows for the slot of the same name.
class FormLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The database comes first because the window is opened with its settings.
        database_ = std::make_unique<testsupport::ScratchDatabase>(1, "NONE");
        form_ = openWindow(database_->settings());
    }
    void cleanupTestCase()
    {
        // The window goes before the database it was opened on.
        form_.reset();
        database_.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        // Places are x, y, width and height relative to the parent, not to the screen. Button2 at
        // (160, 496), for instance, is measured from the corner of GroupBox2, which itself starts
        // at x = 528 in the window.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "QGroupBox"
                                   << "TForm1" << QRect(8, 0, 513, 281) << "Lista";
        QTest::newRow("DBGrid1") << "DBGrid1"
                                 << "ui::TDBGrid"
                                 << "GroupBox1" << QRect(8, 16, 497, 225) << "";
        QTest::newRow("DBNavigator2") << "DBNavigator2"
                                      << "ui::TDBNavigator"
                                      << "GroupBox1" << QRect(8, 248, 468, 25) << "";
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "QGroupBox"
                                   << "TForm1" << QRect(528, 0, 249, 529) << "SQL";
        QTest::newRow("Memo2") << "Memo2"
                               << "text::TMemo"
                               << "GroupBox2" << QRect(8, 16, 241, 153) << "";
        QTest::newRow("Button3") << "Button3"
                                 << "QPushButton"
                                 << "GroupBox2" << QRect(8, 176, 113, 25)
                                 << QStringLiteral("Lekérdez");
        QTest::newRow("Button1") << "Button1"
                                 << "QPushButton"
                                 << "GroupBox2" << QRect(8, 208, 153, 25)
                                 << QStringLiteral("Az elérhető táblák mutatása");
        QTest::newRow("Button2") << "Button2"
                                 << "QPushButton"
                                 << "GroupBox2" << QRect(160, 496, 81, 25)
                                 << QStringLiteral("Kilép");
        QTest::newRow("GroupBox4")
            << "GroupBox4"
            << "QGroupBox"
            << "TForm1" << QRect(8, 288, 513, 241) << QStringLiteral("Eseménynapló");
        QTest::newRow("Memo1") << "Memo1"
                               << "text::TMemo"
                               << "GroupBox4" << QRect(8, 16, 497, 129) << "";
    }
    // Looks each control up by object name at any depth, then compares it with its row. The widths
    // must match exactly here, whereas buttonsWidenOnlyForTheirCaptions() also accepts a button
    // wider than stored.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        auto* control = form_->findChild<QWidget*>(name);
        // A missing control ends the row here, before the pointer is used.
        QVERIFY(control);
        // The class name must be the exact one, namespace included; an object of a derived class
        // with its own Q_OBJECT would not match, as it would with qobject_cast.
        QCOMPARE(control->metaObject()->className(), kind);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), place);
        QCOMPARE(captionOf(control), caption);
        QVERIFY(control->isVisible());
    }

    void tabOrderStartsInTheGrid()
    {
        QCOMPARE(QApplication::focusWidget(), form_->DBGrid1);
        // The group boxes and the navigator are absent because they take no Tab focus, which
        // controlSettings() checks one by one.
        QCOMPARE(tabStops(form_->DBGrid1),
                 (QStringList{"DBGrid1", "Memo2", "Button3", "Button1", "Button2", "Memo1"}));
    }

    // Tab leaves the text boxes instead of being typed into them.
    void tabMovesThroughTheControls()
    {
        form_->Memo2->setFocus();
        // The list starts after Memo2 and wraps from Memo1 round to the grid. The five presses
        // therefore leave the focus in the grid, where controlSettings() expects it.
        const QList<QWidget*> expected{form_->Button3, form_->Button1, form_->Button2, form_->Memo1,
                                       form_->DBGrid1};
        for (QWidget* next : expected) {
            // The key goes to whichever widget has the focus now, since each press moves it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(!form_->Memo2->toPlainText().contains(QLatin1Char('\t')));
    }

    void window()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form_->size(), QSize(784, 535));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(form_->minimumSize(), QSize(784, 535));
        QCOMPARE(form_->maximumSize(), QSize(784, 535));
        QCOMPARE(form_->pos(), QPoint(113, 78));
        const Qt::WindowFlags flags = form_->windowFlags();
        // CustomizeWindowHint switches off the default title bar hints, so the buttons present are
        // just those asked for: close and the system menu, without minimize or maximize.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form_->palette().color(QPalette::Window),
                 form_->palette().color(QPalette::Button));
        QCOMPARE(form_->font().pixelSize(), 11);
        QCOMPARE(form_->DBGrid1->font(), form_->font());
    }

    void controlSettings()
    {
        // This relies on tabMovesThroughTheControls() having brought the focus back to the grid.
        QCOMPARE(QApplication::focusWidget(), form_->DBGrid1);
        for (QPushButton* button : {form_->Button3, form_->Button1, form_->Button2}) {
            QVERIFY(!button->isDefault());
            // An ampersand in a button's text would become an Alt shortcut instead of being drawn.
            QVERIFY(!button->text().contains(QLatin1Char('&')));
        }
        // The casts give the list a single element type; without them the loop could not deduce
        // one from group boxes and a navigator.
        for (QWidget* notAStop :
             {static_cast<QWidget*>(form_->GroupBox1), static_cast<QWidget*>(form_->GroupBox2),
              static_cast<QWidget*>(form_->GroupBox4), static_cast<QWidget*>(form_->DBNavigator2)})
            QVERIFY(!(notAStop->focusPolicy() & Qt::TabFocus));
        // Lines wrap at the width (ui_memo shows it), so there is nothing to
        // scroll sideways.
        for (TMemo* box : {form_->Memo2, form_->Memo1}) {
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(box->focusPolicy() & Qt::TabFocus);
        }
        QVERIFY(!form_->Memo2->isReadOnly());
        // The log cannot be edited but is still a Tab stop, as the loop above requires of both
        // text boxes.
        QVERIFY(form_->Memo1->isReadOnly());
    }

    // The captions were measured for the design's narrow font; a wider
    // substitute (where DejaVu Sans Condensed is not installed) cut "Az
    // elérhető táblák mutatása" at both ends. Every caption fits its button
    // or group box in the font it is drawn in.
    void captionsFitTheirControls()
    {
        for (QPushButton* button : {form_->Button3, form_->Button1, form_->Button2}) {
            QStyleOptionButton option;
            option.initFrom(button);
            // The style gives the room left inside the button's frame and margins, so a caption
            // narrower than the whole button can still fail.
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(needed <= contents.width(), qPrintable(QStringLiteral("%1: %2 > %3")
                                                                .arg(button->text())
                                                                .arg(needed)
                                                                .arg(contents.width())));
        }
        for (QGroupBox* box : {form_->GroupBox1, form_->GroupBox2, form_->GroupBox4}) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            // initFrom() copies only what every widget has, such as rectangle, state and font
            // metrics. The title must be set by hand, because the style sizes the label from it.
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            const int needed = box->fontMetrics().horizontalAdvance(box->title());
            // right() is the last pixel inside the rectangle, so it must stay below the width: in
            // a box 249 wide, 248 is the furthest allowed.
            QVERIFY2(needed <= label.width() && label.right() < box->width(),
                     qPrintable(QStringLiteral("%1: %2 in %3")
                                    .arg(box->title())
                                    .arg(needed)
                                    .arg(label.width())));
        }
    }

    // A button keeps its stored place and height, and is only as much wider
    // than stored as its caption needs, within its frame.
    void buttonsWidenOnlyForTheirCaptions()
    {
        const QList<std::pair<QPushButton*, QRect>> stored = {
            {form_->Button3, QRect(8, 176, 113, 25)},
            {form_->Button1, QRect(8, 208, 153, 25)},
            {form_->Button2, QRect(160, 496, 81, 25)}};
        for (const auto& [button, place] : stored) {
            QCOMPARE(button->pos(), place.topLeft());
            QCOMPARE(button->height(), place.height());
            QVERIFY(button->width() >= place.width());
            // Button2 starts at x = 160 in a frame 249 wide, so it may grow from 81 to at most 89
            // pixels: 160 + 89 - 1 = 248.
            QVERIFY(button->geometry().right() < button->parentWidget()->width());
            // A button at its stored width has nothing more to prove here;
            // captionsFitTheirControls() checks that its caption fits.
            if (button->width() == place.width())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // A widened button must have exactly the caption's width as contents, so any extra
            // pixel of growth fails as well.
            QCOMPARE(contents.width(), button->fontMetrics().horizontalAdvance(button->text()));
        }
    }

    // Escape and Enter on a focused text box press no button: there is no
    // default or cancel button, not even after a button had the focus.
    void enterAndEscapePressNoButton()
    {
        form_->Button3->setFocus();
        form_->Memo1->setFocus();
        // The log is kept to compare afterwards: a statement run by a key press would add lines to
        // it.
        const QString log = form_->Memo1->toPlainText();
        BoxCatcher catcher;
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(form_->Memo1, Qt::Key(key));
        // A press of Button2 would have closed the window.
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->Memo1->toPlainText(), log);
        QVERIFY(catcher.boxes().isEmpty());
        for (QPushButton* button : {form_->Button3, form_->Button1, form_->Button2})
            QVERIFY(!button->isDefault());
    }

    // Enter on a focused button did nothing; only Space pressed it. Each
    // button is reached with Tab from the editor, as a user reaches it, and
    // pressed with the main Enter key and the keypad's.
    void enterPressesTheFocusedButton_data()
    {
        // The number of Tab presses from Memo2 also picks the button: 1 is Button3, 2 is Button1
        // and 3 is Button2.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::newRow("Lekérdez, Return") << 1 << int(Qt::Key_Return);
        QTest::newRow("Lekérdez, keypad Enter") << 1 << int(Qt::Key_Enter);
        QTest::newRow("table list, Return") << 2 << int(Qt::Key_Return);
        QTest::newRow("table list, keypad Enter") << 2 << int(Qt::Key_Enter);
        QTest::newRow("Kilép, Return") << 3 << int(Qt::Key_Return);
        QTest::newRow("Kilép, keypad Enter") << 3 << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        testsupport::ScratchDatabase database(1, "NONE");
        // Each row needs a fresh window, since the press fills the log, replaces the editor's text
        // or closes the window.
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        const QString statement = QStringLiteral("select 1 as one from rdb$database");
        form->Memo2->setPlainText(statement);
        form->Memo2->setFocus();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QPushButton* const buttons[] = {form->Button3, form->Button1, form->Button2};
        // Confirms that Tab reached the intended button, so that a changed tab order is not
        // mistaken for a dead Enter key.
        QCOMPARE(QApplication::focusWidget(), buttons[tabs - 1]);
        BoxCatcher catcher;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join(u'|')));
        switch (tabs) {
        case 1:  // ran and logged
            // A log entry is an empty line followed by the statement, so the first run in an empty
            // log gives two lines.
            QCOMPARE(linesOf(*form->Memo1), (QStringList{QString(), statement}));
            QCOMPARE(form->DataSource1->rowCount(), 1);
            break;
        case 2:  // the catalogue query is back, not run
            QCOMPARE(form->Memo2->toPlainText(), catalogueText());
            // An empty log shows that the query was only loaded into the editor.
            QVERIFY(form->Memo1->toPlainText().isEmpty());
            break;
        case 3:  // closed
            // The window is hidden but still owned by form, so it can be asked.
            QVERIFY(!form->isVisible());
            break;
        }
    }

    void designScaledRounds_data()
    {
        // The scaled value is value * height / 13, rounded to the nearest whole number: 535 * 19 /
        // 13 = 781.92 gives 782. With a divisor of 13 an exact half cannot occur, so no row is
        // needed for one.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("scaled");
        QTest::newRow("design height") << 497 << 13 << 497;
        QTest::newRow("150%, rounded down") << 160 << 20 << 246;  // 246.15
        QTest::newRow("150%, rounded up") << 535 << 19 << 782;    // 781.92
        QTest::newRow("client width") << 784 << 20 << 1206;       // 1206.15
        QTest::newRow("smaller font") << 25 << 11 << 21;          // 21.15
        QTest::newRow("zero") << 0 << 20 << 0;
    }
    void designScaledRounds()
    {
        QFETCH(int, value);
        QFETCH(int, height);
        QFETCH(int, scaled);
        QCOMPARE(designScaled(value, height), scaled);
    }

    void windowFontFollowsTheResolution_data()
    {
        // The sizes follow 11 * dpi / 96 with halves rounded up: 144 gives 16.5 and so 17, while
        // 72 gives 8.25 and so 8.
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("96") << 96 << 11;
        QTest::newRow("120") << 120 << 14;  // 13.75
        QTest::newRow("144") << 144 << 17;  // 16.5
        QTest::newRow("72") << 72 << 8;     // 8.25
    }
    void windowFontFollowsTheResolution()
    {
        QFETCH(int, dpi);
        QFETCH(int, pixels);
        QCOMPARE(windowFont(dpi).pixelSize(), pixels);
        // The style hint steers the font matching towards a sans serif face when the family asked
        // for is not installed.
        QCOMPARE(windowFont(dpi).styleHint(), QFont::SansSerif);
    }

    // At 144 pixels per inch the text height grows past 13, so every control
    // and the client area grow by it; the window's place does not.
    void layoutFollowsTheTextHeightAtAnotherResolution()
    {
        // The layout scales by measured text height, not by the ratio of resolutions, so the font
        // must first measure the design height at the design resolution.
        QCOMPARE(textHeight(windowFont(kDesignDpi)), kDesignTextHeight);
        const int height = textHeight(windowFont(144));
        // Without growth the comparisons below would also hold for a layout that was never scaled.
        QVERIFY2(height > kDesignTextHeight, qPrintable(QString::number(height)));
        testsupport::ScratchDatabase database(1, "NONE");
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        QList<QWidget*> controls;
        QList<QRect> stored;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            // findChildren() also returns inner parts such as viewports and scroll bars. Keeping
            // children and grandchildren of the window leaves the group boxes and what stands
            // directly in them.
            if (control->parentWidget() == form.get()
                || control->parentWidget()->parentWidget() == form.get()) {
                controls << control;
                // The places are copied before the fit, because the expected values are computed
                // from the unscaled ones.
                stored << control->geometry();
            }
        }
        // These are the ten controls listed in controls_data().
        QCOMPARE(controls.size(), 10);
        fitToResolution(*form, controls, 144);
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), designScaled(stored[i], height));
        QCOMPARE(form->size(), QSize(designScaled(784, height), designScaled(535, height)));
        // The size limit has to grow with the window, which would otherwise be held at 784 by 535.
        QCOMPARE(form->maximumSize(), form->size());
        QCOMPARE(form->pos(), QPoint(113, 78));
        QCOMPARE(form->font().pixelSize(), 17);
        form->close();
    }

private:
    // Declared before form_ so that it is destroyed after it, the same order as in
    // cleanupTestCase().
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
