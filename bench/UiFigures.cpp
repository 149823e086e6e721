/*
 * Measures moving a grid to the last row of a big result against two raw fetches of the same
 * query, and starting the program against starting a bare window. The grid figure runs in this
 * process, its three sides taking turns. The start figure times child runs, and startChild() shows
 * the window that the mode asks for, quitting once its event loop goes round.
 */
#include "UiFigures.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "ChildRun.h"
#include "RawFetch.h"
#include "RawObjectFetch.h"
#include "Session.h"
#include "Timing.h"
#include "ui/DBGrid.h"
#include "ui/DataSource.h"
#include "ui/Unit1.h"

using namespace ui;

namespace bench {

void gridFigure(Report& report, const std::string& bigDb, int repetitions)
{
    RawConnection raw(bigDb);
    RawObjectConnection rawObject(bigDb);
    Session session(bigDb);
    TDataSource source;
    source.setDataSet(&session.query);
    TDBGrid grid;
    grid.setDataSource(&source);
    grid.resize(497, 225);
    grid.show();
    std::vector<double> firstScreen;
    // The medians come back in this order: raw, raw object API, grid. The grid side returns the
    // key press's seconds alone; running the query and painting the first screen are timed apart,
    // into firstScreen.
    const auto medians = interleavedMedians(
        repetitions, {timed([&] { raw.fetchAll(kSelectAll, false); }),
                      timed([&] { rawObject.fetchAll(kSelectAll); }), [&] {
                          firstScreen.push_back(secondsOf([&] {
                              session.run();
                              QApplication::processEvents();
                          }));
                          const double seconds = secondsOf([&] {
                              QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
                              QApplication::processEvents();
                          });
                          // recNo() counts from 0: after 1000 fetched rows it must be 999. Checked
                          // outside the timed part, so that it adds nothing to the figure.
                          if (!session.query.allFetched()
                              || session.query.recNo() != session.query.fetchedRowCount() - 1)
                              throw std::runtime_error("Ctrl+End did not reach the last row");
                          return seconds;
                      }});
    report.info("grid first screen", median(firstScreen), "s");
    // If both raw medians are 2.0 s, the grid may take up to 2.7 s here and 2.4 s below.
    report.ratio("grid Ctrl+End / raw", medians[2], medians[0], 1.35);
    report.ratio("grid Ctrl+End / raw object API", medians[2], medians[1], 1.20);
}

namespace {

double childSeconds(const std::string& selfPath, const std::string& mode,
                    const std::string& database)
{
    return secondsOf([&] { runChild(selfPath, "--start-child", mode, database); });
}

}  // namespace

void startFigure(Report& report, const std::string& selfPath, const std::string& demoDb,
                 int repetitions)
{
    const auto start = pairedMedians(
        repetitions, [&] { return childSeconds(selfPath, "baseline", demoDb); },
        [&] { return childSeconds(selfPath, "program", demoDb); });
    report.info("start baseline (bare window)", start.reference, "s");
    report.ratio("start / baseline", start.measured, start.reference, 1.3);
}

int startChild(const std::string& mode, const std::string& database)
{
    int argc = 1;
    // QApplication keeps references to argc and argv, so these locals must outlive it; the array
    // ends with a null pointer.
    char name[] = "lekerdez";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Quit once the shown window has been painted: the event loop reaches
    // the zero timer only after the first expose has been handled.
    QTimer::singleShot(0, &app, &QApplication::quit);
    if (mode == "program") {
        db::ConnectionSettings settings;
        settings.databaseName = database;
        TForm1 form(settings);
        form.show();
        app.exec();
        form.close();
        // An empty Memo2 gives exit code 1, so a window that came up without its text does not
        // count as success.
        return form.Memo2->toPlainText().isEmpty() ? 1 : 0;
    }
    // Any mode but "program" lands here. The baseline also opens the database and shows a window,
    // so the ratio weighs what the program's form adds to those shared costs.
    db::TIBDatabase connection;
    connection.DatabaseName = database;
    connection.Params = {"user_name=SYSDBA"};
    connection.open();
    QWidget window;
    window.resize(784, 535);
    window.show();
    app.exec();
    connection.close();
    return 0;
}

}  // namespace bench
