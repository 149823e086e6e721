#include "DataSource.h"

#include <algorithm>
#include <exception>

#include <QScopedValueRollback>

#include "ValueText.h"

namespace ui {

TDataSource::TDataSource(QObject* parent) : QAbstractTableModel(parent) {}

TDataSource::~TDataSource()
{
    if (query_)
        query_->removeListener(this);
}

void TDataSource::setDataSet(db::TIBQuery* query)
{
    if (query_)
        query_->removeListener(this);
    query_ = query;
    if (query_)
        query_->addListener(this);
    resetTo(query_ && query_->active());
    emit currentRowChanged(currentRow());
}

void TDataSource::setFetchBatch(int rows) { batch_ = std::max(1, rows); }

int TDataSource::currentRow() const { return open_ ? query_->recNo() : -1; }

bool TDataSource::endKnown() const { return query_->allFetched() || query_->heldAreTheEnd(); }

template <class Step>
void TDataSource::watchingEnd(Step step)
{
    const bool knownBefore = endKnown();
    const auto announce = [&] {
        if (!knownBefore && endKnown())
            emit stateChanged();
    };
    try {
        step();
    } catch (...) {
        announce();
        throw;
    }
    announce();
}

void TDataSource::setCurrentRow(int row)
{
    if (!open_ || row == query_->recNo())
        return;
    watchingEnd([&] { query_->moveTo(row); });
}

void TDataSource::move(void (db::TIBQuery::*step)())
{
    if (!open_)
        return;
    db::TIBQuery* query = query_;
    watchingEnd([query, step] { (query->*step)(); });
}

// The model keeps its own row count and open state: the query has already
// changed when it tells us, and the views must see the change only between
// the begin/end notifications.
void TDataSource::resetTo(bool open)
{
    const QScopedValueRollback changing(changing_, true);
    beginResetModel();
    open_ = open;
    hasFields_ = open && !query_->fields().empty();
    rows_ = hasFields_ ? query_->fetchedRowCount() : 0;
    columns_ = hasFields_ ? static_cast<int>(query_->fields().size()) : 1;
    fetchFailed_ = false;
    locale_ = QLocale();
    endResetModel();
    emit stateChanged();
}

void TDataSource::queryOpened() { resetTo(true); }

void TDataSource::queryClosed() { resetTo(false); }

void TDataSource::rowsFetched(int first, int last)
{
    // Rows that a reset has already counted are not announced again.
    first = std::max(first, rows_);
    if (!hasFields_ || last < first)
        return;
    const QScopedValueRollback changing(changing_, true);
    beginInsertRows({}, first, last);
    rows_ = last + 1;
    endInsertRows();
    emit stateChanged();
}

int TDataSource::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TDataSource::data(const QModelIndex& index, int role) const
{
    // The bounds of the query too: a view may ask while a reset is starting,
    // when the query has already dropped its rows.
    if (!index.isValid() || !hasFields_ || index.row() >= std::min(rows_, query_->fetchedRowCount())
        || index.column() >= static_cast<int>(query_->fields().size()))
        return {};
    const db::TField& field = query_->fields()[index.column()];
    if (role == Qt::DisplayRole)
        return cellText(field, query_->value(index.row(), index.column()), locale_);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (field.isNumeric() ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (!hasFields_ || section < 0 || section >= static_cast<int>(query_->fields().size()))
        return QString();
    return QString::fromStdString(query_->fields()[section].fieldName());
}

Qt::ItemFlags TDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !hasFields_)
        return Qt::NoItemFlags;
    // Editable only so that the grid can open its read-only cell editor;
    // setData is not implemented, so nothing is ever written.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TDataSource::canFetchMore(const QModelIndex& parent) const
{
    // Not while a change is being announced: the observers still being told
    // of it would see a second change nested inside the first. This also
    // holds back fetches while the query opens, before its first row.
    return !parent.isValid() && hasFields_ && !fetchFailed_ && !changing_ && !endKnown();
}

void TDataSource::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        watchingEnd([&] { query_->fetchMore(batch_); });
    } catch (const std::exception&) {
        // Only the rows the query reported have been added; the rest of the
        // result stays unfetched rather than being taken as its end.
        fetchFailed_ = true;
        emit fetchFailed(std::current_exception());
    }
}

}  // namespace ui
