#pragma once
// What the window tests share: a scratch embedded database, the window made
// on it, running a statement, clicking cells, and reading the text boxes line
// by line.

#include <memory>
#include <string>

#include <QStringList>

#include "db/ConnectionSettings.h"

class QPlainTextEdit;
class QPoint;
class TDBGrid;
class TForm1;

// The catalogue query as the editor holds it after a start.
QString catalogueText();

// The text box's lines as typed (no wrapping).
QStringList linesOf(const QPlainTextEdit& box);

// A database made for one test in a temporary folder that goes with it.
class ScratchDatabase {
public:
    // Creates the database (SQL dialect 1 or 3, default character set
    // charset) and runs setupSql on it with isql-fb.
    explicit ScratchDatabase(int dialect = 1, const std::string& charset = "NONE",
                             const std::string& setupSql = {});
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& path() const;
    // SYSDBA, no password: the embedded engine checks none.
    db::ConnectionSettings settings() const;
    // Runs sql with isql-fb in its own process and returns what it printed;
    // charset is its -ch option. The embedded engine opens a file for one
    // process at a time, so no window of this test may hold the file.
    std::string isql(const std::string& sql, const std::string& charset = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A window on settings, shown and given the focus, with an
// application-display name for its error boxes.
std::unique_ptr<TForm1> openWindow(const db::ConnectionSettings& settings);

// Puts statement in the editor and presses the run button.
void run(TForm1& form, const QString& statement);

// The centre of a cell in the grid's viewport, scrolled into view first.
QPoint cellCenter(TDBGrid& grid, int row, int column);

// A double click on a cell, sent straight to the grid's viewport. Tests that
// define QTEST_QPA_MOUSE_HANDLING, to send mouse events through the window
// system, must send their own: the choice is made where QTest is included.
void doubleClickCell(TDBGrid& grid, int row, int column);
