/*
 * Runs one SQL statement and walks its rows over a cache filled from the server on demand. Opening
 * prepares and executes the statement, builds the fields with a matching row codec and fetches the
 * first row; later moves fetch the rows they need. The query enters itself with its database and
 * transaction, and closes and unprepares before either of them or the text changes. Listeners hear
 * of opening, closing, new rows and a new current row. A memory budget can end the fetching before
 * the result does.
 */
#include "IBQuery.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "AsciiCase.h"
#include "BlobReader.h"
#include "Charset.h"
#include "ClientLibrary.h"
#include "Errors.h"
#include "FieldDescription.h"
#include "IBDatabase.h"
#include "IBTransaction.h"
#include "MemoryLimits.h"
#include "RowCache.h"
#include "RowCodec.h"
#include "SqlText.h"
#include "Statement.h"

namespace db {

class TIBQuery::Impl {
public:
    std::optional<Statement> statement;
    std::optional<RowCache> rows;
    RowCodec codec;
    // True while a select's cursor is open. A statement without a cursor leaves it false although
    // the query itself is active.
    bool cursorOpen = false;
};

template <class Call>
void TIBQuery::notify(Call call)
{
    // Works on a copy, so a listener may add or remove listeners during the call; the change
    // counts from the next notice.
    for (TIBQueryListener* listener : std::vector<TIBQueryListener*>(listeners_))
        call(*listener);
}

TIBQuery::TIBQuery() : impl_(std::make_unique<Impl>()) { ClientLibrary::api(); }

TIBQuery::~TIBQuery()
{
    // Cleared first, so that the close below notifies nobody while the query is being destroyed.
    listeners_.clear();
    close();
    unprepare();
    setTransaction(nullptr);
    setDatabase(nullptr);
}

void TIBQuery::setDatabase(TIBDatabase* database)
{
    if (database == database_)
        return;
    // The statement belongs to the old database's attachment, so it must go before the pointer
    // changes.
    close();
    unprepare();
    if (database_ != nullptr)
        database_->detachQuery(this);
    database_ = database;
    if (database_ != nullptr)
        database_->attachQuery(this);
}

void TIBQuery::setTransaction(TIBTransaction* transaction)
{
    if (transaction == transaction_)
        return;
    close();
    unprepare();
    if (transaction_ != nullptr)
        transaction_->detachQuery(this);
    transaction_ = transaction;
    if (transaction_ != nullptr)
        transaction_->attachQuery(this);
}

void TIBQuery::setSQL(std::vector<std::string> lines)
{
    // Setting the same lines again keeps an open result and its current row.
    if (lines == sql_)
        return;
    close();
    unprepare();
    sql_ = std::move(lines);
}

void TIBQuery::requireComponents() const
{
    if (database_ == nullptr)
        throw EIBClientError("Database not assigned");
    if (transaction_ == nullptr)
        throw EIBClientError("Transaction not assigned");
}

void TIBQuery::open()
{
    if (active_)
        return;
    requireComponents();
    // Both happen before the text is looked at, so a failing open still
    // leaves the started transaction behind.
    if (!database_->connected())
        database_->open();
    if (!transaction_->inTransaction())
        transaction_->startTransaction();
    try {
        prepareAndExecute();
    } catch (...) {
        // active_ is still false here, so the close inside unprepare returns at once; fields
        // already defined must be dropped explicitly.
        dropResult();
        unprepare();
        throw;
    }
    // Set before the notice, so that listeners find an active query. No row has been fetched at
    // that point.
    active_ = true;
    notify([](TIBQueryListener& l) { l.queryOpened(); });
    if (!impl_->cursorOpen)
        return;
    // The memory limits are read when the first cursor needs them, and the budget is kept for
    // later opens.
    if (!rowBudget_)
        rowBudget_ = forThisBuildsAllocator(rowBudget(readMemoryLimits()));
    try {
        fetchRows(1);
    } catch (...) {
        // Listeners have already heard queryOpened, so a full close is needed to send them
        // queryClosed as well.
        close();
        throw;
    }
    if (fetchedRowCount() > 0)
        setCurrent(0);
}

void TIBQuery::prepareAndExecute()
{
    const std::string text = joinLines(sql_);
    if (isBlank(text))
        throw EIBClientError("Empty SQL Statement");
    const ScannedStatement scanned = scanStatement(text);
    // The text goes to the server in the database's default character set, which is why the
    // database must be open by now.
    const std::string bytes = encodeFromUtf8(database_->defaultCharacterSet(), scanned.text);
    unprepare();
    Statement& statement = impl_->statement.emplace(database_->handle(), database_->SQLDialect);
    statement.prepare(transaction_->handle(), bytes);
    const int type = statement.statementType();
    if (type == isc_info_sql_stmt_get_segment || type == isc_info_sql_stmt_put_segment
        || type == isc_info_sql_stmt_start_trans)
        throw EIBClientError("Not permitted");
    statement.bindParametersAsNull();
    // Comes before the execute, so that a duplicate column name is refused before the statement
    // has run on the server.
    defineFields();
    if (type == isc_info_sql_stmt_select) {
        transaction_->execute(statement, false);
        impl_->cursorOpen = true;
        allFetched_ = false;
    } else {
        // EXECUTE PROCEDURE and ... RETURNING hand back one row that has no
        // cursor; only the singleton call accepts it.
        transaction_->execute(statement, type == isc_info_sql_stmt_exec_procedure);
        // Drops the fields just defined: the query ends up active, but with no fields and no rows.
        dropResult();
    }
}

void TIBQuery::defineFields()
{
    const std::vector<ColumnDescription> columns = impl_->statement->describeColumns();
    // Maps each field to its column, since skipped array columns make the two numberings differ.
    // With columns A, an array and C, the fields are A and C and varIndex holds 0 and 2.
    std::vector<int> varIndex;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::optional<TField> field = describeField(columns[i]);
        if (!field)
            continue;
        // Names must differ by more than case: ID and id in one result are refused.
        for (const TField& known : fields_)
            if (equalsIgnoringCase(known.fieldName(), field->fieldName()))
                throw EIBClientError("A component named " + field->fieldName() + " already exists");
        fields_.push_back(std::move(*field));
        varIndex.push_back(static_cast<int>(i));
    }
    impl_->codec = RowCodec(columns, fields_, varIndex);
    impl_->rows.emplace(BufferChunks);
}

void TIBQuery::close()
{
    if (!active_)
        return;
    if (impl_->cursorOpen) {
        impl_->cursorOpen = false;
        try {
            impl_->statement->closeCursor();
        } catch (const EDatabaseError&) {
            // If the cursor cannot be closed, the statement is destroyed instead and the error
            // goes no further, so close still completes.
            impl_->statement.reset();
        }
    }
    // Noted now because dropResult sets current_ back to -1 without a notice; the notice follows
    // once the query is inactive.
    const bool hadRow = current_ >= 0;
    dropResult();
    active_ = false;
    notify([](TIBQueryListener& l) { l.queryClosed(); });
    if (hadRow)
        notify([](TIBQueryListener& l) { l.currentRowChanged(-1); });
}

void TIBQuery::unprepare()
{
    close();
    impl_->cursorOpen = false;
    impl_->statement.reset();
}

// Puts the result back into its empty state, in which there is nothing left to fetch. active_ and
// cursorOpen are left to the callers.
void TIBQuery::dropResult()
{
    fields_.clear();
    impl_->codec = RowCodec();
    impl_->rows.reset();
    allFetched_ = true;
    fetchLimitReached_ = false;
    current_ = -1;
}

int TIBQuery::fetchedRowCount() const { return impl_->rows ? impl_->rows->rowCount() : 0; }

std::size_t TIBQuery::cacheBytesHeld() const { return impl_->rows ? impl_->rows->bytesHeld() : 0; }

// Returns the number of rows added. Once the budget has stopped this result, further calls return
// 0 instead of throwing again.
int TIBQuery::fetchMore(int count)
{
    if (!active_ || allFetched_ || fetchLimitReached_ || count <= 0)
        return 0;
    return fetchRows(count);
}

int TIBQuery::fetchRows(int count)
{
    const int first = fetchedRowCount();
    Statement& statement = *impl_->statement;
    std::size_t bytesPerRowElsewhere = 0;
    for (const TIBQueryListener* listener : listeners_)
        bytesPerRowElsewhere += listener->bytesPerRow();
    int got = 0;
    // One notice covers the whole batch: with 200 rows held before and 50 fetched, listeners get
    // 200 to 249.
    auto announce = [&] {
        if (got > 0)
            notify([&](TIBQueryListener& l) { l.rowsFetched(first, first + got - 1); });
    };
    std::optional<std::string> refusal;
    try {
        while (got < count) {
            refusal = budgetRefusal(bytesPerRowElsewhere);
            if (refusal) {
                fetchLimitReached_ = true;
                break;
            }
            // Also counts the fetch that finds the end, so reading a result of three rows to its
            // end adds 4.
            ++serverFetches_;
            if (!statement.fetch()) {
                allFetched_ = true;
                break;
            }
            impl_->codec.appendRow(statement.output(), *impl_->rows);
            ++got;
        }
    } catch (...) {
        // Rows cached before the error stay, so listeners must learn of them before it is passed
        // on.
        announce();
        throw;
    }
    // The rows come before the refusal: a call stopped by the budget still announces what it got,
    // then throws.
    announce();
    if (refusal)
        throw EIBClientError(*refusal);
    return got;
}

namespace {

std::string rowsWord(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

// Asked before every server fetch, so a row is never fetched that the budget
// cannot hold. Where a block starts, the rows held and the next block must
// fit: the rows' average cost so far, and a chunk more, since a block of
// rows of one size takes one chunk more or less depending on where its
// chunks end. Inside a block the rows held must fit, which stops a block of
// rows far larger than the average where it passes. Nothing stops the
// first row: the open needs it.
std::optional<std::string> TIBQuery::budgetRefusal(std::size_t bytesPerRowElsewhere) const
{
    const RowCache& rows = *impl_->rows;
    const std::uint64_t held = static_cast<std::uint64_t>(rows.rowCount());
    if (held == 0 || !rowBudget_)
        return std::nullopt;
    const std::uint64_t budget = rowBudget_->bytes;
    // Each row is charged for the cache and for what the listeners say they keep per row.
    const std::uint64_t cost = rows.bytesHeld() + held * bytesPerRowElsewhere;
    const auto block = static_cast<std::uint64_t>(rows.rowsPerBlock());
    std::string why;
    // Must be tested first, because budget - cost below is unsigned and would wrap. For the second
    // test, 1000 rows costing 50,000,000 bytes with blocks of 500 need another 50,000 * 500 =
    // 25,000,000 bytes plus one chunk.
    if (cost > budget)
        why = "they have reached the ";
    else if (held % block == 0 && budget - cost < cost / held * block + RowCache::kChunkSize)
        why = "the next " + std::to_string(block) + " would pass the ";
    else
        return std::nullopt;
    return rowsWord(held) + (held == 1 ? " is" : " are") + " held and no more are fetched: " + why
           + std::to_string(budget >> 20) + " MiB that the rows of a result may take, which is "
           + rowBudget_->reason
           + ". The rows held can still be walked; a narrower statement (a where clause, fewer "
             "columns, first N rows) shows the rest";
}

bool TIBQuery::fetchUpTo(int row)
{
    // Rows count from 0: to reach row 9 with 4 rows held, 9 + 1 - 4 = 6 more are asked for. A
    // result that ends sooner gives false.
    if (row >= fetchedRowCount())
        fetchMore(row + 1 - fetchedRowCount());
    return row >= 0 && row < fetchedRowCount();
}

bool TIBQuery::bof() const { return current_ <= 0; }

bool TIBQuery::eof() const
{
    // True on the last row already, not after it. While more rows may come, it is false even on
    // the last row held, and next has to fetch to find out.
    return isEmpty() || ((allFetched_ || fetchLimitReached_) && current_ == fetchedRowCount() - 1);
}

void TIBQuery::setCurrent(int row)
{
    if (row == current_)
        return;
    current_ = row;
    notify([row](TIBQueryListener& l) { l.currentRowChanged(row); });
}

void TIBQuery::first()
{
    if (!isEmpty())
        setCurrent(0);
}

void TIBQuery::prior()
{
    if (current_ > 0)
        setCurrent(current_ - 1);
}

void TIBQuery::next()
{
    // When the fetch brings no further row, the current row stays where it is.
    if (current_ >= 0 && fetchUpTo(current_ + 1))
        setCurrent(current_ + 1);
}

void TIBQuery::last()
{
    try {
        fetchMore(INT_MAX);
    } catch (...) {
        // At the budget the rows held are the end of what this open has.
        if (fetchLimitReached_ && !isEmpty())
            setCurrent(fetchedRowCount() - 1);
        throw;
    }
    if (!isEmpty())
        setCurrent(fetchedRowCount() - 1);
}

void TIBQuery::moveTo(int row)
{
    // A negative row is taken as 0, and one past the end becomes the last: moveTo(500) on 120 rows
    // goes to 119. The empty check matters, as clamp needs an upper bound not below the lower one.
    fetchUpTo(std::max(row, 0));
    if (!isEmpty())
        setCurrent(std::clamp(row, 0, fetchedRowCount() - 1));
}

FieldValue TIBQuery::value(int row, int column) const
{
    // Reads from the cache and does not fetch, so the row must have been fetched already. The
    // column counts fields, without the skipped array columns.
    if (row < 0 || row >= fetchedRowCount() || column < 0
        || column >= static_cast<int>(fields_.size()))
        throw std::out_of_range("TIBQuery::value: no such row or field");
    return impl_->codec.value(impl_->rows->row(row), column);
}

std::string TIBQuery::blobContent(int column, const BlobId& blob) const
{
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        throw std::out_of_range("TIBQuery::blobContent: no such field");
    // The blob is read from the server through this transaction, so a cached row alone is not
    // enough.
    if (transaction_ == nullptr || !transaction_->inTransaction())
        throw EIBClientError("Transaction is not active");
    std::string content = readBlob(database_->handle(), transaction_->handle(), blob);
    const TField& field = fields_[static_cast<std::size_t>(column)];
    // Only text blobs are converted to UTF-8; other blobs are returned as stored.
    if (field.dataType() != FieldType::Memo)
        return content;
    return decodeOwnedToUtf8(field.charsetId(), std::move(content));
}

BlobText TIBQuery::blobText(int column, const BlobId& blob) const
{
    std::string content = blobContent(column, blob);
    // Bytes of no character set, as decodeToUtf8 reads them for NONE.
    const bool latin1 = fields_[static_cast<std::size_t>(column)].dataType() != FieldType::Memo
                        && !isValidUtf8(content);
    // The flag has to be worked out before this line, because content is moved away here.
    return {std::move(content), latin1};
}

// Adding a listener twice keeps one entry, so it gets each notice once.
void TIBQuery::addListener(TIBQueryListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TIBQuery::removeListener(TIBQueryListener* listener) { std::erase(listeners_, listener); }

}  // namespace db
