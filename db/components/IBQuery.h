#pragma once
// TIBQuery: one statement, its result fields and its rows, fetched from the
// server on demand and cached both ways until the query closes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/base/FieldValue.h"
#include "db/base/Registry.h"
#include "db/process/MemoryBudget.h"
#include "db/rows/Field.h"

namespace db {

class TIBDatabase;
class TIBTransaction;
class RunningStatement;

// Told about every change of the query's open state, rows and current row.
// The grid model and the navigator listen; calls arrive on the caller's
// thread, synchronously, after the query's state has changed.
class TIBQueryListener {
public:
    virtual ~TIBQueryListener() = default;
    virtual void queryOpened() {}
    // After the rows and fields have been dropped.
    virtual void queryClosed() {}
    // Rows first..last (0-based, inclusive) have been fetched and appended.
    virtual void rowsFetched(int first, int last)
    {
        (void)first;
        (void)last;
    }
    // -1 when there is no current row.
    virtual void currentRowChanged(int row) { (void)row; }
    // Bytes the listener, or what it reports to, keeps for each fetched row
    // (a view's bookkeeping); counted with the rows against their budget.
    virtual std::size_t bytesPerRow() const { return 0; }
};

// A blob's content as text: its bytes and how to read them.
struct BlobText {
    std::string bytes;
    bool latin1 = false;  // UTF-8 when false
};

class TIBQuery {
public:
    TIBQuery();
    // Frees the statement without throwing.
    ~TIBQuery();
    TIBQuery(const TIBQuery&) = delete;
    TIBQuery& operator=(const TIBQuery&) = delete;

    void setDatabase(TIBDatabase* database);
    void setTransaction(TIBTransaction* transaction);
    int BufferChunks = 1000;

    // The statement text as lines. A changed text first closes and
    // unprepares the query.
    void setSQL(std::vector<std::string> lines);
    const std::vector<std::string>& sql() const { return sql_; }

    // Nothing when active. Else connects and starts the transaction when
    // needed, then checks, scans, prepares and executes the text. A select
    // gets a cursor, its fields and its first row; any other statement runs
    // once and leaves the query active with no fields. A failure closes the
    // query and throws. Listeners hear queryOpened (no rows yet), then
    // rowsFetched(0, 0) and currentRowChanged(0) when the first row exists.
    void open();
    // Nothing when not active; else closes the cursor, drops rows and fields.
    // Never throws: a cursor the server can no longer close (a lost
    // connection) is dropped with its statement. Listeners hear queryClosed,
    // then currentRowChanged(-1) when there was a current row.
    void close();
    // Closes and frees the prepared statement.
    void unprepare();
    bool active() const { return active_; }

    // Fields of the open result, in column order; empty for a statement that
    // returns no rows and while closed.
    const std::vector<TField>& fields() const { return fields_; }

    // Rows fetched so far; grows as rows are fetched.
    int fetchedRowCount() const;
    // True once the server has reported the end of the result.
    bool allFetched() const { return allFetched_; }
    // Fetches up to count more rows (one server fetch each); returns how
    // many arrived. Listeners hear rowsFetched for the rows of each block
    // of the cache (BufferChunks rows) that the batch reaches. Stops
    // before the rows would pass their memory budget: the rows that arrived
    // are announced, then EIBClientError says how many rows are held and
    // why; from then on until the query closes, fetchLimitReached() is true
    // and fetching returns 0 without asking the server.
    int fetchMore(int count);
    // Fetches rows until row exists or the result ends; true when it exists.
    bool fetchUpTo(int row);
    // True once fetching stopped at the memory budget: the rows held are all
    // that this open will have, though the result goes on (allFetched() is
    // false).
    bool fetchLimitReached() const { return fetchLimitReached_; }
    // True once a fetch failed (an error raised by the statement part way,
    // a lost connection): the rows held are the end of this open, as at the
    // budget, and are not fetched again. The transaction is not touched.
    bool fetchFailed() const { return fetchFailed_; }
    // The rows held are all this open will have, though the result may go
    // on: the budget was reached or a fetch failed.
    bool heldAreTheEnd() const { return fetchLimitReached_ || fetchFailed_; }

    // What the rows of a result may take: the rows cached, and what
    // listeners keep for each (bytesPerRow). Unless a fixed budget is set,
    // it is measured before every block of rows from the process's memory
    // limits and what is in use then (rowBudget), with the reserve taken
    // when the result opened; the rows are announced block by block, so
    // that what the views take for them is in the next measure.
    void setRowBudget(RowBudget budget) { fixedBudget_ = std::move(budget); }

    // The current row, -1 when the result is empty or the query closed.
    int recNo() const { return current_; }
    bool isEmpty() const { return fetchedRowCount() == 0; }
    bool bof() const;  // on the first row, or empty
    // On the last row (all fetched, or the memory budget reached), or empty.
    bool eof() const;
    void first();
    void prior();
    void next();
    // Fetches every remaining row. At the memory budget, or when a fetch
    // fails, it moves to the last row held, then throws as fetchMore does.
    void last();
    // Moves to row (fetching up to it); clamps to the rows that exist.
    void moveTo(int row);

    // The value of field column in fetched row (0 <= row < fetchedRowCount()).
    FieldValue value(int row, int column) const;
    // The whole content of a blob of this query's result: a text blob
    // decoded to UTF-8 by its character set (one of NONE by the connection's
    // code page), any other blob as raw bytes.
    // Needs the query's transaction to be active. checkLength, when given,
    // is called with the blob's stored length before any of it is read.
    std::string blobContent(int column, const BlobId& blob,
                            const BlobLengthCheck& checkLength = {}) const;
    // The same content as text: a text blob as blobContent gives it, in
    // UTF-8; the bytes of any other blob as they are, to be read as UTF-8
    // when they are valid UTF-8, else as Latin-1. The caller widens Latin-1
    // itself: a binary blob of tens of MiB is not copied into UTF-8 first.
    BlobText blobText(int column, const BlobId& blob,
                      const BlobLengthCheck& checkLength = {}) const;

    // Client-library fetch calls made since the query was made.
    std::uint64_t serverFetchCount() const { return serverFetches_; }
    // Bytes of memory the fetched rows take, bookkeeping included.
    std::size_t cacheBytesHeld() const;

    void addListener(TIBQueryListener* listener);
    void removeListener(TIBQueryListener* listener);

private:
    class Impl;
    void requireComponents() const;
    void prepareAndExecute();
    void defineFields();
    int fetchRows(int count);
    std::optional<std::string> fetchBlock(int count, const RowBudget& budget,
                                          std::size_t bytesPerRowElsewhere);
    int fetchBatch(int count, RunningStatement& running);
    RowBudget currentBudget(std::size_t bytesPerRowElsewhere) const;
    std::optional<std::string> budgetRefusal(const RowBudget& budget,
                                             std::size_t bytesPerRowElsewhere) const;
    std::string refusalText(const RowBudget& budget, const std::string& why) const;
    void setCurrent(int row);
    void dropResult();
    template <class Call>
    void notify(Call call);

    std::unique_ptr<Impl> impl_;
    TIBDatabase* database_ = nullptr;
    TIBTransaction* transaction_ = nullptr;
    std::vector<std::string> sql_;
    std::vector<TField> fields_;
    Registry<TIBQueryListener> listeners_;
    bool active_ = false;
    bool allFetched_ = true;
    bool fetchLimitReached_ = false;
    bool fetchFailed_ = false;
    std::optional<RowBudget> fixedBudget_;
    int current_ = -1;
    std::uint64_t serverFetches_ = 0;
};

}  // namespace db
