#pragma once
// TDataSource: the item model over a TIBQuery, shared by the grid and the
// navigator. It reports only the rows fetched so far and asks the query for
// more through Qt's canFetchMore/fetchMore; it never fetches from data().

#include <exception>

#include <QAbstractTableModel>
#include <QLocale>

#include "db/components/IBQuery.h"

namespace ui {

class TDataSource : public QAbstractTableModel, public db::TIBQueryListener {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    // Stops listening to the query; does not own it.
    ~TDataSource() override;

    // Listens to query (may be null; not owned, and it must outlive the data
    // source or be replaced first) and resets the model to its state.
    void setDataSet(db::TIBQuery* query);
    db::TIBQuery* dataSet() const { return query_; }
    // Rows one fetchMore pulls; at least 1.
    void setFetchBatch(int rows);
    int fetchBatch() const { return batch_; }

    // True while the query is open with fields: the columns are fields.
    bool hasFields() const { return hasFields_; }
    // The query's current row; -1 when none.
    int currentRow() const;
    // Moves the query to row (fetching up to it); may throw what the query throws.
    void setCurrentRow(int row);
    // Moves the query by step (first, prior, next or last); may throw.
    // Moving through here, not on the query itself, lets the navigator
    // learn that the end of the result became known: the query reports no
    // change when a fetch finds no further row.
    void move(void (db::TIBQuery::*step)());

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Pulls one batch. A failing fetch is reported once by fetchFailed and
    // stops further fetching until the query opens again; so does the
    // query's stop at its memory budget. A view calls this from its own
    // event handling, so the failure is not thrown.
    void fetchMore(const QModelIndex& parent) override;

    // What Qt's views keep for each row the model reports, which the query
    // counts against its rows' memory budget: the grid's vertical header
    // holds an 8-byte section per row in a list whose capacity grows by
    // doubling, so up to 16 bytes. (Growing the list copies it only while
    // it is small: past glibc's mmap threshold, realloc moves it by mremap.)
    static constexpr std::size_t kViewBytesPerRow = 16;

signals:
    // Also the listener's notification of the same name and signature: the
    // query's current-row change is re-emitted as this signal.
    void currentRowChanged(int row) override;
    // The query opened or closed, or rows arrived.
    void stateChanged();
    // A fetch through fetchMore failed with error (a std::exception); the
    // window shows it (showFailure).
    void fetchFailed(const std::exception_ptr& error);

private:
    void queryOpened() override;
    void queryClosed() override;
    void rowsFetched(int first, int last) override;
    std::size_t bytesPerRow() const override { return kViewBytesPerRow; }
    void resetTo(bool open);
    // The end of what the query will fetch is known: the end of the result,
    // the memory budget reached, or a fetch that failed.
    bool endKnown() const;
    // Runs a step of the query and tells the views when it found that end,
    // also when the step throws (the stop at the budget is an error).
    template <class Step>
    void watchingEnd(Step step);

    db::TIBQuery* query_ = nullptr;
    int batch_ = 1;
    int rows_ = 0;
    int columns_ = 1;
    bool open_ = false;
    bool hasFields_ = false;
    bool fetchFailed_ = false;
    bool changing_ = false;
    QLocale locale_;
};

}  // namespace ui
