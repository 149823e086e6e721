#include "db/components/IBQuery.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "db/base/Errors.h"
#include "db/client/BlobReader.h"
#include "db/client/ClientLibrary.h"
#include "db/client/RunningStatement.h"
#include "db/client/Statement.h"
#include "db/components/IBDatabase.h"
#include "db/components/IBTransaction.h"
#include "db/encoding/AsciiCase.h"
#include "db/encoding/Charset.h"
#include "db/encoding/SqlText.h"
#include "db/process/MemoryLimits.h"
#include "db/rows/FieldDescription.h"
#include "db/rows/RowCache.h"
#include "db/rows/RowCodec.h"

namespace db {

class TIBQuery::Impl {
public:
    std::optional<Statement> statement;
    std::optional<RowCache> rows;
    RowCodec codec;
    bool cursorOpen = false;
    // Without a fixed budget: the process's limits, and what is kept for
    // the rest of the program, taken when the result opened.
    std::optional<MemoryGauge> gauge;
    std::uint64_t reserve = 0;
};

template <class Call>
void TIBQuery::notify(Call call)
{
    for (TIBQueryListener* listener : listeners_.members())
        call(*listener);
}

TIBQuery::TIBQuery() : impl_(std::make_unique<Impl>()) { ClientLibrary::api(); }

TIBQuery::~TIBQuery()
{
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
        dropResult();
        unprepare();
        throw;
    }
    active_ = true;
    notify([](TIBQueryListener& l) { l.queryOpened(); });
    if (!impl_->cursorOpen)
        return;
    if (!fixedBudget_) {
        impl_->gauge.emplace();
        impl_->reserve = programReserve(impl_->gauge->read());
    }
    try {
        fetchRows(1);
    } catch (...) {
        close();
        throw;
    }
    if (fetchedRowCount() > 0)
        setCurrent(0);
}

namespace {

// The longest statement text a Firebird 3 or 4 server takes, in bytes as
// sent ("SQL statement is too long. Maximum size is 10485760 bytes").
constexpr std::size_t kLongestStatement = 10 * 1024 * 1024;

// The fewest bytes a UTF-8 text can take in any character set: one for each
// character.
std::size_t fewestBytes(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The fewest bytes the lines can take as sent, with CR LF after each line,
// unless they hold a parameter marker (":name" is sent as "?"): then none
// is known before the scan.
std::optional<std::size_t> fewestBytes(const std::vector<std::string>& lines)
{
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of(":?") != std::string::npos)
            return std::nullopt;
        bytes += fewestBytes(line) + 2;
    }
    return bytes;
}

// The server's own refusal, before the text is copied, scanned, encoded and
// sent: a 100 MB statement raised the peak memory from 520 MB to 1,975 MB
// before the server refused it.
[[noreturn]] void refuseTooLong()
{
    throw EIBInterBaseError("Dynamic SQL Error\r\nSQL error code = -902\r\nImplementation limit "
                            "exceeded\r\nSQL statement is too long. Maximum size is "
                                + std::to_string(kLongestStatement) + " bytes",
                            -902, isc_dsql_error, "isc_dsql_prepare");
}

}  // namespace

void TIBQuery::prepareAndExecute()
{
    if (const auto fewest = fewestBytes(sql_); fewest && *fewest > kLongestStatement)
        refuseTooLong();
    const std::string text = joinLines(sql_);
    if (isBlank(text))
        throw EIBClientError("Empty SQL Statement");
    const ScannedStatement scanned = scanStatement(text);
    if (scanned.text.size() > kLongestStatement && fewestBytes(scanned.text) > kLongestStatement)
        refuseTooLong();
    const std::string bytes = encodeFromUtf8(database_->codePage(), scanned.text);
    if (bytes.size() > kLongestStatement)
        refuseTooLong();
    unprepare();
    Statement& statement = impl_->statement.emplace(database_->attachment(), database_->SQLDialect);
    statement.prepare(transaction_->object(), bytes);
    const int type = statement.statementType();
    if (type == isc_info_sql_stmt_get_segment || type == isc_info_sql_stmt_put_segment
        || type == isc_info_sql_stmt_start_trans)
        throw EIBClientError("Not permitted");
    statement.bindParametersAsNull();
    defineFields();
    if (type == isc_info_sql_stmt_select) {
        transaction_->execute(statement, false);
        impl_->cursorOpen = true;
        allFetched_ = false;
    } else {
        // EXECUTE PROCEDURE and ... RETURNING hand back one row that has no
        // cursor; only the singleton call accepts it.
        transaction_->execute(statement, type == isc_info_sql_stmt_exec_procedure);
        dropResult();
    }
}

void TIBQuery::defineFields()
{
    const std::vector<ColumnDescription>& columns = impl_->statement->columns();
    std::vector<int> varIndex;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::optional<TField> field = describeField(columns[i]);
        if (!field)
            continue;
        for (const TField& known : fields_)
            if (equalsIgnoringCase(known.fieldName(), field->fieldName()))
                throw EIBClientError("A component named " + field->fieldName() + " already exists");
        fields_.push_back(std::move(*field));
        varIndex.push_back(static_cast<int>(i));
    }
    impl_->codec = RowCodec(columns, fields_, varIndex, database_->codePageId());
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
            impl_->statement.reset();
        }
    }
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

void TIBQuery::dropResult()
{
    fields_.clear();
    impl_->codec = RowCodec();
    impl_->rows.reset();
    allFetched_ = true;
    fetchLimitReached_ = false;
    fetchFailed_ = false;
    current_ = -1;
}

int TIBQuery::fetchedRowCount() const { return impl_->rows ? impl_->rows->rowCount() : 0; }

std::size_t TIBQuery::cacheBytesHeld() const { return impl_->rows ? impl_->rows->bytesHeld() : 0; }

int TIBQuery::fetchMore(int count)
{
    if (!active_ || allFetched_ || heldAreTheEnd() || count <= 0)
        return 0;
    return fetchRows(count);
}

// Rows are fetched in blocks up to the cache's block ends. Before each the
// budget is taken afresh and the rows are announced after each, so that
// what the views take for them is in the next measure; inside a block one
// mark of the running statement covers all its fetches.
int TIBQuery::fetchRows(int count)
{
    const RowCache& rows = *impl_->rows;
    const int first = rows.rowCount();
    std::size_t bytesPerRowElsewhere = 0;
    for (const TIBQueryListener* listener : listeners_.members())
        bytesPerRowElsewhere += listener->bytesPerRow();
    int announced = first;
    auto announce = [&] {
        const int held = rows.rowCount();
        if (held > announced) {
            const int from = announced;
            announced = held;
            notify([&](TIBQueryListener& l) { l.rowsFetched(from, held - 1); });
        }
    };
    std::optional<std::string> refusal;
    try {
        while (!allFetched_ && rows.rowCount() - first < count) {
            const int held = rows.rowCount();
            const int toBlockEnd = rows.rowsPerBlock() - held % rows.rowsPerBlock();
            const RowBudget budget = currentBudget(bytesPerRowElsewhere);
            refusal = budgetRefusal(budget, bytesPerRowElsewhere);
            if (!refusal)
                refusal = fetchBlock(std::min(count - (held - first), toBlockEnd), budget,
                                     bytesPerRowElsewhere);
            if (refusal) {
                fetchLimitReached_ = true;
                break;
            }
            announce();
        }
    } catch (...) {
        // A cursor whose fetch failed gives nothing more ("request
        // synchronization error" at every later fetch).
        fetchFailed_ = true;
        announce();
        throw;
    }
    announce();
    if (refusal)
        throw EIBClientError(*refusal);
    return rows.rowCount() - first;
}

// Up to count rows, one mark of the running statement for them all. A
// batch of rows is fetched only while the rows held fit the budget: this
// stops rows far larger than the average that the block's check took, a
// batch (Statement::kBatchBytes of messages) later at most.
std::optional<std::string> TIBQuery::fetchBlock(int count, const RowBudget& budget,
                                                std::size_t bytesPerRowElsewhere)
{
    const RowCache& rows = *impl_->rows;
    RunningStatement running(ClientLibrary::api(), database_->handle());
    for (int fetched = 0; fetched < count && !allFetched_;) {
        const auto held = static_cast<std::uint64_t>(rows.rowCount());
        if (held > 0 && rows.bytesHeld() + held * bytesPerRowElsewhere > budget.bytes)
            return refusalText(budget, "they have reached the ");
        fetched += fetchBatch(std::min(count - fetched, impl_->statement->batchRows()), running);
    }
    return std::nullopt;
}

// Up to count rows into the statement's messages, then into the cache: the
// engine's fetches and the codec's packing each run over several rows in a
// row, and each finds more of its code and data in the processor's caches
// than when they take turns at every row. The rows fetched before a failed
// fetch are cached, as they would be one by one.
int TIBQuery::fetchBatch(int count, RunningStatement& running)
{
    Statement& statement = *impl_->statement;
    int fetched = 0;
    auto cacheFetched = [&] {
        for (int place = 0; place < fetched; ++place)
            impl_->codec.appendRow(statement.row(place), *impl_->rows);
    };
    try {
        for (; fetched < count; ++fetched) {
            ++serverFetches_;
            if (!statement.fetch(running, fetched)) {
                allFetched_ = true;
                break;
            }
        }
    } catch (...) {
        cacheFetched();
        throw;
    }
    cacheFetched();
    return fetched;
}

// Fixed, or measured now: what the rows hold, the kept pieces that they
// will take first, and the room left, less the reserve and what the views
// may still take at once for the rows held (a list that doubles its
// capacity, to bytesPerRowElsewhere per row).
RowBudget TIBQuery::currentBudget(std::size_t bytesPerRowElsewhere) const
{
    if (fixedBudget_)
        return *fixedBudget_;
    const RowCache& rows = *impl_->rows;
    const auto held = static_cast<std::uint64_t>(rows.rowCount());
    return rowBudget(impl_->gauge->read(), impl_->reserve + held * bytesPerRowElsewhere / 2,
                     rows.bytesHeld() + rows.keptForTheRows() + held * bytesPerRowElsewhere);
}

namespace {

std::string rowsWord(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

std::string TIBQuery::refusalText(const RowBudget& budget, const std::string& why) const
{
    const auto held = static_cast<std::uint64_t>(impl_->rows->rowCount());
    return rowsWord(held) + (held == 1 ? " is" : " are") + " held and no more are fetched: " + why
           + std::to_string(budget.bytes >> 20)
           + " MiB that the rows of a result may take, which is " + budget.reason
           + ". The rows held can still be walked; a narrower statement (a where clause, fewer "
             "columns, first N rows) shows the rest";
}

// Asked where a block of rows starts, or a fetch in the middle of one.
// Where a block starts, the rows held and the next block must fit: the
// rows' average cost so far, and the cache's next piece more, since a block
// of rows of one size takes one piece more or less depending on where its
// pieces end.
// Anywhere, the rows held must fit. Nothing stops the first row: the open
// needs it.
std::optional<std::string> TIBQuery::budgetRefusal(const RowBudget& budget,
                                                   std::size_t bytesPerRowElsewhere) const
{
    const RowCache& rows = *impl_->rows;
    const auto held = static_cast<std::uint64_t>(rows.rowCount());
    if (held == 0)
        return std::nullopt;
    const std::uint64_t cost = rows.bytesHeld() + held * bytesPerRowElsewhere;
    const auto block = static_cast<std::uint64_t>(rows.rowsPerBlock());
    if (cost > budget.bytes)
        return refusalText(budget, "they have reached the ");
    if (held % block == 0 && budget.bytes - cost < cost / held * block + rows.nextPieceBytes())
        return refusalText(budget, "the next " + std::to_string(block) + " would pass the ");
    return std::nullopt;
}

bool TIBQuery::fetchUpTo(int row)
{
    if (row >= fetchedRowCount())
        fetchMore(row + 1 - fetchedRowCount());
    return row >= 0 && row < fetchedRowCount();
}

bool TIBQuery::bof() const { return current_ <= 0; }

bool TIBQuery::eof() const
{
    return isEmpty() || ((allFetched_ || heldAreTheEnd()) && current_ == fetchedRowCount() - 1);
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
    if (current_ >= 0 && fetchUpTo(current_ + 1))
        setCurrent(current_ + 1);
}

void TIBQuery::last()
{
    try {
        fetchMore(INT_MAX);
    } catch (...) {
        // At the budget, or after a failed fetch, the rows held are the end
        // of what this open has.
        if (heldAreTheEnd() && !isEmpty())
            setCurrent(fetchedRowCount() - 1);
        throw;
    }
    if (!isEmpty())
        setCurrent(fetchedRowCount() - 1);
}

void TIBQuery::moveTo(int row)
{
    fetchUpTo(std::max(row, 0));
    if (!isEmpty())
        setCurrent(std::clamp(row, 0, fetchedRowCount() - 1));
}

FieldValue TIBQuery::value(int row, int column) const
{
    if (row < 0 || row >= fetchedRowCount() || column < 0
        || column >= static_cast<int>(fields_.size()))
        throw std::out_of_range("TIBQuery::value: no such row or field");
    return impl_->codec.value(impl_->rows->row(row), column);
}

std::string TIBQuery::blobContent(int column, const BlobId& blob,
                                  const BlobLengthCheck& checkLength) const
{
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        throw std::out_of_range("TIBQuery::blobContent: no such field");
    if (transaction_ == nullptr || !transaction_->inTransaction())
        throw EIBClientError("Transaction is not active");
    std::string content = readBlob(database_->handle(), transaction_->handle(), blob, checkLength);
    const TField& field = fields_[static_cast<std::size_t>(column)];
    if (field.dataType() != FieldType::Memo)
        return content;
    return decodeOwnedToUtf8(textCharacterSet(field.charsetId(), database_->codePageId()),
                             std::move(content));
}

BlobText TIBQuery::blobText(int column, const BlobId& blob,
                            const BlobLengthCheck& checkLength) const
{
    std::string content = blobContent(column, blob, checkLength);
    // A binary blob's bytes are of no character set, not even the code page's.
    const bool latin1 = fields_[static_cast<std::size_t>(column)].dataType() != FieldType::Memo
                        && !isValidUtf8(content);
    return {std::move(content), latin1};
}

void TIBQuery::addListener(TIBQueryListener* listener) { listeners_.add(listener); }

void TIBQuery::removeListener(TIBQueryListener* listener) { listeners_.remove(listener); }

}  // namespace db
