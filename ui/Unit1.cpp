#include "Unit1.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QStringList>

#include "db/components/Procedures.h"
#include "db/components/WireComponents.h"
#include "ui/DesignResolution.h"
#include "ui/ErrorBox.h"
#include "ui/FocusKeys.h"
#include "ui/TextRoom.h"
#include "ui/ValueText.h"

namespace ui {

TForm1* Form1 = nullptr;

namespace {

// A dialog frame: a caption with the close box and the system menu, no
// minimize or maximize box.
constexpr Qt::WindowFlags kFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr QPoint kPlace{113, 78};

// Dialect 1 reads the double-quoted pattern as a string.
const QString kCatalogueQuery = QStringLiteral("select rdb$relation_name as Tables\n"
                                               "from rdb$relations\n"
                                               "where rdb$relation_name not like \"RDB$%\"");

// Ctrl+Enter, or Ctrl with the keypad's Enter.
bool isRunKey(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
           && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// The editor's lines as the user typed them, not as they wrap on screen: a
// wrapped line handed over in pieces would be cut by a line break inside a
// string literal or a number. A final line break ends the last line rather
// than starting an empty one.
QStringList typedLines(const text::TMemo& editor)
{
    QStringList lines = editor.toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<std::string> toStdLines(const QStringList& lines)
{
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const QString& line : lines)
        result.push_back(line.toStdString());
    return result;
}

}  // namespace

TForm1::TForm1(const db::ConnectionSettings& settings, QWidget* parent) : QWidget(parent, kFrame)
{
    Form1 = this;
    try {
        makeComponents(settings);
        // Qt connects to the session bus for the screen readers' sake at the
        // first change of any widget, and without a session bus libdbus forks
        // a child to start one. A fork waits for an attach in progress
        // (db/process/ForkGuard.h), and the controls being built would wait for the
        // fork: connecting to the bus first keeps the two big costs below
        // overlapping.
        QAccessible::isActive();
        // Attaching (the embedded engine's start-up included) and loading the
        // fonts for the controls are the two big costs of a start; on two
        // cores they overlap. Connecting touches only IBDatabase1 and
        // IBTransaction1; until FormCreate waits for it, the controls read
        // nothing but the closed IBQuery1, through DataSource1.
        connecting =
            std::async(std::launch::async, [this] { db::connect(*IBDatabase1, *IBTransaction1); });
    } catch (...) {
        Form1 = nullptr;
        throw;
    }
    setupUi(this);
    setUpWindow();
    bindControls();
    connectHandlers();
    guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    // The grid and the navigator hold the data source until they are gone.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    DataSource1.reset();
    IBQuery1.reset();
    IBTransaction1.reset();
    IBDatabase1.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::setUpWindow()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    fitToResolution(*this,
                    {GroupBox1, DBGrid1, DBNavigator2, GroupBox2, Memo2, Button3, Button1, Button2,
                     GroupBox4, Memo1},
                    logicalDpiY());
    move(kPlace);
    DBGrid1->setFocus();
}

void TForm1::makeComponents(const db::ConnectionSettings& settings)
{
    IBDatabase1 = std::make_unique<db::TIBDatabase>();
    IBTransaction1 = std::make_unique<db::TIBTransaction>();
    IBQuery1 = std::make_unique<db::TIBQuery>();
    db::wireComponents(*IBDatabase1, *IBTransaction1, *IBQuery1, settings);

    DataSource1 = std::make_unique<TDataSource>();
    DataSource1->setDataSet(IBQuery1.get());
}

void TForm1::bindControls()
{
    DBGrid1->setDataSource(DataSource1.get());
    DBNavigator2->setDataSource(DataSource1.get());
    connect(DataSource1.get(), &TDataSource::fetchFailed, this, showFailure);
}

template <class Sender, class Signal>
void TForm1::bindHandler(Sender* sender, Signal signal, void (TForm1::*handler)())
{
    connect(sender, signal, this,
            [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::connectHandlers()
{
    bindHandler(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    bindHandler(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    bindHandler(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    bindHandler(DBGrid1, &TDBGrid::dblClick, &TForm1::DBGrid1DblClick);
    Memo2->setInsertionCheck(roomForInsertion);
}

void TForm1::FormCreate()
{
    connecting.get();
    // The first load has nothing to give back: not an edit to undo.
    Memo2->setPlainText(kCatalogueQuery);
}

void TForm1::Button3Click()
{
    checkRoomToRun(Memo2->textLength());
    const QStringList lines = typedLines(*Memo2);
    const auto notice = db::runStatement(*IBQuery1, *IBTransaction1, toStdLines(lines));
    // One append: an empty line appended alone to an empty log would vanish.
    Memo1->appendPlainText(QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    if (notice)
        showErrorBox(QString::fromStdString(*notice));
}

void TForm1::FormClose()
{
    // A notice (work given up) is shown, but the window still closes.
    if (const auto notice = db::disconnect(*IBDatabase1, *IBTransaction1, *IBQuery1))
        showErrorBox(QString::fromStdString(*notice));
}

// One edit, which one undo takes back: a statement not yet run is not lost.
void TForm1::Button1Click() { Memo2->replaceAll(kCatalogueQuery); }

void TForm1::DBGrid1DblClick()
{
    const int field = DBGrid1->selectedField();
    if (field < 0)
        return;
    Memo2->appendPlainText(pickText(*IBQuery1, IBQuery1->recNo(), field, QLocale()));
}

void TForm1::Button2Click() { close(); }

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (const auto forward = focusStep(*event)) {
        focusNextPrevChild(*forward);
        return;
    }
    if (isRunKey(*event) && Memo2->hasFocus()) {
        Button3->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (guarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

}  // namespace ui
