#pragma once
// TDBGrid: the result grid. One column per field of the data source's query,
// an indicator column that marks the current row, and a read-only cell
// editor. The view's current row is the query's current row, both ways;
// rows are fetched only as the view needs them.

#include <QTableView>

#include "DataSource.h"

namespace ui {

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    // Shows source (not owned; may be null).
    void setDataSource(TDataSource* source);
    TDataSource* dataSource() const { return source_; }

    // The field (column index into the query's fields) of the current column;
    // -1 only while the query is closed or has no fields. With no rows it is
    // still a valid column.
    int selectedField() const;

    // Rows the viewport shows, a partly shown last row included.
    int visibleRowCount() const;

signals:
    // A left double click anywhere in the grid: cell, title, indicator
    // column, empty area or open cell editor. Emitted once per double click,
    // after its first click made the clicked cell current.
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab move between the columns and never leave the grid;
    // Ctrl+Tab and Ctrl+Shift+Tab leave it for the next or previous
    // control of the window's tab order.
    bool focusNextPrevChild(bool next) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyFont();
    void sourceReset();
    void fitColumns();
    void followQueryRow();
    bool navigate(int key, Qt::KeyboardModifiers modifiers);
    void moveRow(void (db::TIBQuery::*step)());
    void moveRowTo(int row);
    void moveColumn(int visualStep);
    void setColumn(int column);
    void tab(bool forward);
    void leave(bool forward);
    bool indicatorEvent(QEvent* event);
    bool refusesText(const QString& text) const;
    int pageRows() const;

    TDataSource* source_ = nullptr;
    int column_ = 0;
    bool following_ = false;
};

}  // namespace ui
