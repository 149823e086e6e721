// Ctrl+End on a result larger than memory, while the rest of the program
// takes memory too, as the engine's threads, the allocator and Qt do, made
// worse than any machine makes it by itself and the same on every machine:
// 48 threads that each allocate (so without a cap on the allocator's arenas
// each would map an arena of 64 MiB, more of them the more cores), and take
// 4 MiB each in the middle of the fetch, and the grid and its box painted
// (Qt's painting starts a thread per core unless its pool is capped), under an address-space limit a
// little above what the process maps before the fetch, with rows of 2 KiB.
// On a 15-core machine the program died in Qt's header taking the rows in:
// the budget had been measured once, before the threads took their share.
// The fetch must stop with the budget's box, the grid hold every row held,
// no thread's allocation fail, and one more arena's worth (64 MiB) still be
// there afterwards.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTest>

#include "BoxCatcher.h"
#include "Components.h"
#include "MemoryCeiling.h"
#include "ScratchDatabase.h"
#include "app/Application.h"
#include "db/components/Procedures.h"
#include "db/process/AddressSanitizer.h"
#include "db/process/MemoryBudget.h"
#include "ui/DBGrid.h"

using namespace app;
using namespace ui;

namespace {

constexpr int kThreads = 48;
constexpr std::size_t kPiece = 16 << 10;
// 4 MiB; 2 MiB under AddressSanitizer, whose budget keeps 256 MiB and a
// fifth of the room more, so that its fewer rows still outlast the threads.
#ifdef LEKERDEZ_ADDRESS_SANITIZER
constexpr int kPiecesPerThread = 128;
#else
constexpr int kPiecesPerThread = 256;
#endif
constexpr std::uint64_t kRoom = std::uint64_t{640} << 20;

const char* const kSetup = "set term ^ ;\n"
                           "create procedure wide_rows returns (n integer, pad varchar(2000)) as\n"
                           "  declare k smallint;\n"
                           "begin\n"
                           "  n = 0;\n"
                           "  pad = rpad('', 2000, '.');\n"
                           "  for select a.rdb$type from rdb$types a, rdb$types b, rdb$types c\n"
                           "    into :k do\n"
                           "  begin\n"
                           "    n = n + 1;\n"
                           "    suspend;\n"
                           "    if (n = 5000000) then exit;\n"
                           "  end\n"
                           "end ^\n"
                           "set term ; ^\n";

// Threads that allocate pieces as permit() lets them, each thread up to
// kPiecesPerThread, and hold them until stop().
class Allocators {
public:
    Allocators()
    {
        for (int i = 0; i < kThreads; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Allocators() { stop(); }
    // Lets count more pieces be taken, and waits (up to 5 s) until they are.
    void permit(int count)
    {
        permits_ += count;
        for (int i = 0; i < 5000 && permits_ > 0 && !allTaken(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        stopping_ = true;
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
    }
    bool allTaken() const { return pieces_ + failures_ == kThreads * kPiecesPerThread; }
    int failures() const { return failures_; }
    int pieces() const { return pieces_; }

private:
    void run()
    {
        std::vector<void*> held;
        held.reserve(kPiecesPerThread);
        while (!stopping_) {
            if (static_cast<int>(held.size()) < kPiecesPerThread && permits_.fetch_sub(1) > 0) {
                void* piece = std::malloc(kPiece);
                if (piece == nullptr) {
                    ++failures_;
                } else {
                    std::memset(piece, 1, kPiece);
                    held.push_back(piece);
                    ++pieces_;
                }
            } else {
                if (static_cast<int>(held.size()) < kPiecesPerThread)
                    ++permits_;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        for (void* piece : held)
            std::free(piece);
    }

    std::vector<std::thread> threads_;
    std::atomic<int> permits_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> failures_{0};
    std::atomic<int> pieces_{0};
};

}  // namespace

class MemoryWorstCaseTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlEndStopsAtTheBudgetWhileThreadsTakeMemory();
};

void MemoryWorstCaseTest::ctrlEndStopsAtTheBudgetWhileThreadsTakeMemory()
{
    testsupport::ScratchDatabase database(3, "UTF8", kSetup);
    testsupport::Components c{database.path()};
    db::connect(c.database, c.transaction);
    TDataSource source;
    source.setDataSet(&c.query);
    TDBGrid grid;
    grid.setDataSource(&source);
    grid.resize(497, 225);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    Allocators allocators;

    const MemoryCeiling ceiling(kRoom);
    QVERIFY(ceiling.holds());

    db::runStatement(c.query, c.transaction, {"select n, pad from wide_rows"});
    // The threads start once the fetch is under way, its budget measured,
    // and take all they take while it goes on, 2 MiB after each block of
    // rows: what comes between two measures, or after the last, is for the
    // reserve, and 192 MiB at once is more than any reserve.
    QObject::connect(&source, &QAbstractItemModel::rowsInserted, [&] {
        if (source.rowCount() >= 2000 && !allocators.allTaken())
            allocators.permit(128);
    });
    BoxCatcher boxes;
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    const int held = c.query.fetchedRowCount();
    const int piecesDuringTheFetch = allocators.pieces();
    void* oneMoreArena = std::malloc(std::size_t{64} << 20);
    const bool arenaFits = oneMoreArena != nullptr;
    if (arenaFits)
        std::memset(oneMoreArena, 1, std::size_t{64} << 20);
    std::free(oneMoreArena);
    allocators.stop();

    QCOMPARE(boxes.texts().size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.startsWith(QString::number(held)
                             + " rows are held and no more are fetched: the next 1000 would pass"),
             qPrintable(text));
    QVERIFY2(held > 20000 && held % 1000 == 0, qPrintable(QString::number(held)));
    QCOMPARE(source.rowCount(), held);
    QCOMPARE(grid.currentIndex().row(), held - 1);
    QCOMPARE(allocators.failures(), 0);
    QCOMPARE(piecesDuringTheFetch, kThreads * kPiecesPerThread);
    QVERIFY(arenaFits);
}

int main(int argc, char** argv)
{
    // As the program's main does, before any thread exists, and with the
    // program's application object, which caps Qt's thread pool.
    db::capAllocatorArenas();
    TApplication application(argc, argv);
    MemoryWorstCaseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MemoryWorstCaseTest.moc"
