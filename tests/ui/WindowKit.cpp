/*
 * Drives the real window for the tests and turns what it shows into short texts they can compare.
 * A test opens a window with openWindow, sends statements through its editor and run button with
 * run, then reads the result through shapeOf, enabledButtons or linesOf. The helpers keep no state
 * of their own; what lasts between calls lives in the form and the application object, which must
 * exist before openWindow is called.
 */
#include "WindowKit.h"

#include <QApplication>
#include <QTest>

#include "text/Memo.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/DataSource.h"
#include "ui/Unit1.h"

using namespace text;
using namespace ui;

// The text starts at 25600 bytes and doubles eleven times: 25600 * 2048 = 52428800 bytes, or 50
// MiB. The terminator is changed to ^ so that isql-fb does not end the block at its inner
// semicolons.
const char* const kFiftyMiBBlob = "create table big (id integer, memo blob sub_type text);\n"
                                  "set term ^ ;\n"
                                  "execute block as declare b blob sub_type text = '';\n"
                                  "declare i integer = 0; begin\n"
                                  "  b = rpad('', 25600, '0123456789abcde' || ascii_char(10));\n"
                                  "  while (i < 11) do begin b = b || b; i = i + 1; end\n"
                                  "  insert into big values (1, :b);\n"
                                  "end ^\n"
                                  "set term ; ^\n";

QString catalogueText()
{
    return QStringLiteral("select rdb$relation_name as Tables\n"
                          "from rdb$relations\n"
                          "where rdb$relation_name not like \"RDB$%\"");
}

QStringList linesOf(const TMemo& box) { return box.toPlainText().split(QLatin1Char('\n')); }

QString shapeOf(const TDataSource& source)
{
    const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return QStringLiteral("columns %1, rows %2, title '%3', fields %4, more %5, current %6")
        .arg(source.columnCount())
        .arg(source.rowCount())
        .arg(source.headerData(0, Qt::Horizontal).toString(), yesNo(source.hasFields()),
             yesNo(source.canFetchMore({})))
        .arg(source.currentRow());
}

QString emptyShape()
{
    return QStringLiteral("columns 1, rows 0, title '', fields no, more no, current -1");
}

std::unique_ptr<TForm1> openWindow(const db::ConnectionSettings& settings)
{
    QApplication::setApplicationDisplayName(QStringLiteral("lekerdez"));
    // Without this, closing a test's last window would ask the application to quit, though later
    // tests still need its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    auto form = std::make_unique<TForm1>(settings);
    form->show();
    form->activateWindow();
    // Only a warning, so tests that do not depend on the focus can still run.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

QString enabledButtons(const TDBNavigator& navigator)
{
    using Kind = TDBNavigator::Kind;
    QString s;
    for (auto [k, c] :
         {std::pair{Kind::First, 'F'}, {Kind::Prior, 'P'}, {Kind::Next, 'N'}, {Kind::Last, 'L'}})
        s += navigator.button(k)->isEnabled() ? QChar(c) : QChar('-');
    return s;
}

void run(TForm1& form, const QString& statement)
{
    form.Memo2->setPlainText(statement);
    // click() calls the connected slots before it returns.
    form.Button3->click();
}

bool closedByKilep(TForm1& form)
{
    form.Button2->click();
    return !form.isVisible();
}

QPoint cellCenter(TDBGrid& grid, int row, int column)
{
    const QModelIndex index = grid.model()->index(row, column);
    // Must come before visualRect, which gives viewport coordinates: a cell out of view would
    // yield a point that no click can reach.
    grid.scrollTo(index);
    return grid.visualRect(index).center();
}

void doubleClickCell(TDBGrid& grid, int row, int column)
{
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));
}
