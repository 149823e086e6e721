#pragma once
// What the window tests share: the window made on a database, running a
// statement, clicking cells, closing with Kilép, and reading the text boxes
// line by line.

#include <memory>

#include <QStringList>

#include "db/base/ConnectionSettings.h"

class QPoint;
namespace text {
class TMemo;
}
namespace ui {
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TForm1;
}  // namespace ui

// The catalogue query as the editor holds it after a start.
QString catalogueText();

// The text box's lines as typed (no wrapping).
QStringList linesOf(const text::TMemo& box);

// What a data source shows, in one text so that a test compares it all at
// once: its columns, rows and first title, whether it has fields, whether
// more rows can be fetched, and the current row.
QString shapeOf(const ui::TDataSource& source);
// The shape of a data source with nothing to show: one untitled column, no
// rows, nothing to fetch, no current row.
QString emptyShape();

// A window on settings, shown and given the focus, with an
// application-display name for its error boxes.
std::unique_ptr<ui::TForm1> openWindow(const db::ConnectionSettings& settings);

// The navigator's enabled buttons as "FPNL" letters (first, prior, next,
// last), "-" for a disabled one.
QString enabledButtons(const ui::TDBNavigator& navigator);

// isql-fb's script for a table big (id integer, memo blob sub_type text)
// whose one row, id 1, holds 50 MiB of text in lines of 16 bytes.
extern const char* const kFiftyMiBBlob;

// Puts statement in the editor and presses the run button.
void run(ui::TForm1& form, const QString& statement);

// Presses Kilép; true when the window closed.
bool closedByKilep(ui::TForm1& form);

// The centre of a cell in the grid's viewport, scrolled into view first.
QPoint cellCenter(ui::TDBGrid& grid, int row, int column);

// A double click on a cell, sent straight to the grid's viewport. Tests that
// define QTEST_QPA_MOUSE_HANDLING, to send mouse events through the window
// system, must send their own: the choice is made where QTest is included.
void doubleClickCell(ui::TDBGrid& grid, int row, int column);
