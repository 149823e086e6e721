#include "DBGrid.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include "CellDelegate.h"
#include "ErrorBox.h"
#include "FocusKeys.h"
#include "db/rows/SqlTypes.h"

namespace ui {

namespace {

// The indicator column: a narrow vertical header without numbers that draws
// an arrow on the view's current row.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QTableView* view) : QHeaderView(Qt::Vertical, view), view_(view) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        // The base leaves the painter clipped to nothing.
        painter->save();
        QHeaderView::paintSection(painter, rect, section);
        painter->restore();
        if (section != view_->currentIndex().row())
            return;
        const QPoint c = rect.center();
        const int h = std::max(2, std::min(rect.height(), rect.width()) / 3);
        const QPoint arrow[] = {
            {c.x() - h / 2, c.y() - h}, {c.x() - h / 2, c.y() + h}, {c.x() + h / 2 + 1, c.y()}};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        painter->drawPolygon(arrow, 3);
        painter->restore();
    }

private:
    const QTableView* view_;
};

// Whether a typed character could be part of a value of the field's type.
bool fitsType(db::TypedKeys keys, QChar c, QChar point)
{
    using K = db::TypedKeys;
    const bool sign = c == u'+' || c == u'-';
    switch (keys) {
    case K::Integer:
        return c.isDigit() || sign;
    case K::Exact:
        return c.isDigit() || sign || c == point;
    case K::Real:
        return c.isDigit() || sign || c == point || c == u'e' || c == u'E';
    case K::Any:
        break;
    }
    return true;
}

bool isLeftDoubleClick(QEvent* event)
{
    return event->type() == QEvent::MouseButtonDblClick
           && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new IndicatorHeader(this));
    setItemDelegate(new CellDelegate(this, this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(EditKeyPressed | AnyKeyPressed);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);

    QHeaderView* titles = horizontalHeader();
    // Not clickable: a title press must not select a column or sort.
    titles->setSectionsClickable(false);
    titles->setSectionsMovable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setTextElideMode(Qt::ElideNone);
    titles->setMinimumSectionSize(8);
    titles->viewport()->installEventFilter(this);

    QHeaderView* indicator = verticalHeader();
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    indicator->setFixedWidth(12);
    indicator->setMinimumSectionSize(1);
    // One height for every row: the view then never measures rows, which
    // keeps a million fetched rows as cheap as a screenful.
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->viewport()->installEventFilter(this);

    applyFont();
    // The top-left corner would select every cell when clicked.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

// Row height and column widths follow the grid's font, which the window
// sets after making the grid.
void TDBGrid::applyFont()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    if (source_)
        fitColumns();
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFont();
}

void TDBGrid::setDataSource(TDataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    setModel(source);
    if (source_) {
        connect(source_, &QAbstractItemModel::modelReset, this, &TDBGrid::sourceReset);
        connect(source_, &TDataSource::currentRowChanged, this, &TDBGrid::followQueryRow);
        connect(source_, &TDataSource::stateChanged, this, &TDBGrid::followQueryRow);
        sourceReset();
    }
}

int TDBGrid::selectedField() const { return source_ && source_->hasFields() ? column_ : -1; }

int TDBGrid::visibleRowCount() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, (viewport()->height() + rowHeight - 1) / rowHeight);
}

int TDBGrid::pageRows() const
{
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void TDBGrid::sourceReset()
{
    column_ = 0;
    fitColumns();
    source_->setFetchBatch(visibleRowCount());
    followQueryRow();
}

// Width from the field's display width in "0"s of the grid's font, and at
// least the title's width; and room for the two margins of a cell.
void TDBGrid::fitColumns()
{
    QHeaderView* titles = horizontalHeader();
    if (!source_->hasFields()) {
        titles->resizeSection(0, 64);
        return;
    }
    const int zero = fontMetrics().horizontalAdvance(u'0');
    const QFontMetrics titleMetrics = titles->fontMetrics();
    const auto& fields = source_->dataSet()->fields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const QString title = QString::fromStdString(fields[i].fieldName());
        titles->resizeSection(
            i, std::max(fields[i].displayWidth() * zero, titleMetrics.horizontalAdvance(title))
                   + 2 * kCellMargin);
    }
}

void TDBGrid::followQueryRow()
{
    const int row = source_->currentRow();
    if (row < 0 || row >= model()->rowCount() || !source_->hasFields())
        return;
    const QModelIndex target = model()->index(row, column_);
    if (target == currentIndex())
        return;
    following_ = true;
    setCurrentIndex(target);
    following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    if (!current.isValid() || !source_)
        return;
    column_ = current.column();
    if (!following_ && current.row() != source_->currentRow())
        guarded([&] { source_->setCurrentRow(current.row()); });
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (source_)
        source_->setFetchBatch(visibleRowCount());
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (const auto forward = focusStep(*event)) {
        leave(*forward);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Insert || key == Qt::Key_Delete)
        return;
    if (!source_ || !source_->hasFields()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (navigate(key, event->modifiers()))
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Also reached by the Enter that closes the editor.
        if (state() != EditingState)
            edit(currentIndex());
        return;
    }
    // A refused character does not even open the editor.
    if (refusesText(event->text()))
        return;
    QTableView::keyPressEvent(event);
}

// The grid's own keys; false for keys it leaves to the view (F2, typing).
bool TDBGrid::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    const bool rowWise = control || model()->columnCount() == 1;
    db::TIBQuery* query = source_->dataSet();
    switch (key) {
    case Qt::Key_Up:
        moveRow(&db::TIBQuery::prior);
        return true;
    case Qt::Key_Down:
        moveRow(&db::TIBQuery::next);
        return true;
    case Qt::Key_PageUp:
        moveRowTo(std::max(0, query->recNo() - pageRows()));
        return true;
    case Qt::Key_PageDown:
        moveRowTo(query->recNo() + pageRows());
        return true;
    case Qt::Key_Left:
        moveColumn(-1);
        return true;
    case Qt::Key_Right:
        moveColumn(1);
        return true;
    case Qt::Key_Tab:
        tab(true);
        return true;
    case Qt::Key_Backtab:
        tab(false);
        return true;
    case Qt::Key_Home:
        rowWise ? moveRow(&db::TIBQuery::first) : moveColumn(-model()->columnCount());
        return true;
    case Qt::Key_End:
        rowWise ? moveRow(&db::TIBQuery::last) : moveColumn(model()->columnCount());
        return true;
    default:
        return false;
    }
}

void TDBGrid::moveRow(void (db::TIBQuery::*step)())
{
    if (!source_->dataSet()->isEmpty())
        guarded([&] { source_->move(step); });
}

void TDBGrid::moveRowTo(int row)
{
    if (!source_->dataSet()->isEmpty())
        guarded([&] { source_->setCurrentRow(row); });
}

// Moves along the columns in their shown order, stopping at either end.
void TDBGrid::moveColumn(int visualStep)
{
    QHeaderView* titles = horizontalHeader();
    const int last = model()->columnCount() - 1;
    const int visual = std::clamp(titles->visualIndex(column_) + visualStep, 0, last);
    setColumn(titles->logicalIndex(visual));
}

void TDBGrid::setColumn(int column)
{
    column_ = column;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        setCurrentIndex(model()->index(current.row(), column));
    else
        scrollTo(model()->index(0, column));
}

// Tab past the last shown column goes on at the first column of the next
// row (the same row on the last one); Shift+Tab the other way round.
void TDBGrid::tab(bool forward)
{
    QHeaderView* titles = horizontalHeader();
    const int last = model()->columnCount() - 1;
    const int visual = titles->visualIndex(column_) + (forward ? 1 : -1);
    if (visual >= 0 && visual <= last) {
        setColumn(titles->logicalIndex(visual));
        return;
    }
    column_ = titles->logicalIndex(forward ? 0 : last);
    moveRow(forward ? &db::TIBQuery::next : &db::TIBQuery::prior);
    setColumn(column_);
}

bool TDBGrid::focusNextPrevChild(bool next)
{
    if (source_ && source_->hasFields())
        tab(next);
    return true;
}

// The window's focus chain is walked from its focus widget, which an open
// cell editor would be; taking the focus back first also closes it.
void TDBGrid::leave(bool forward)
{
    setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(forward);
}

// The view scrolls a column into view by making it the first one shown, but
// at the end of the scroll range it aligns the last column's end with the
// view's edge instead: a last column wider than the view would then show
// neither its title's start nor its values'. One step more in the range
// keeps its start reachable; that last step still shows its end.
void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const QHeaderView* titles = horizontalHeader();
    const int last = titles->count() - 1;
    if (horizontalScrollMode() == ScrollPerItem && last >= 0
        && titles->sectionSize(titles->logicalIndex(last)) > viewport()->width())
        horizontalScrollBar()->setMaximum(last + 1);
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::EditNextItem
        || hint == QAbstractItemDelegate::EditPreviousItem)
        tab(hint == QAbstractItemDelegate::EditNextItem);
}

// A press on the empty area below the rows or right of the columns moves
// nothing, where the view would clear the current cell's selection.
void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    if (indexAt(event->position().toPoint()).isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
}

// The first click has made the clicked cell current; a double click that
// arrives without it (synthesized) does the same before it is reported.
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != currentIndex())
        setCurrentIndex(index);
    emit dblClick();
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalHeader()->viewport() && indicatorEvent(event))
        return true;
    if (isLeftDoubleClick(event)) {
        // Eaten: the title's own double click would resize its column.
        emit dblClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const auto forward = focusStep(*key)) {
            leave(*forward);
            return true;
        }
        if (refusesText(key->text()))
            return true;
    }
    if (qobject_cast<QAbstractButton*>(watched)
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonRelease))
        return true;
    return QTableView::eventFilter(watched, event);
}

// A press on the indicator column moves only the current row; so does a
// double click, which is then reported. Nothing else reaches the header.
bool TDBGrid::indicatorEvent(QEvent* event)
{
    const bool doubleClick = isLeftDoubleClick(event);
    if (event->type() != QEvent::MouseButtonPress && !doubleClick)
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    const int row = verticalHeader()->logicalIndexAt(press->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (press->button() == Qt::LeftButton && row >= 0 && source_ && row != source_->currentRow())
        moveRowTo(row);
    if (doubleClick)
        emit dblClick();
    return true;
}

// Typed text with a character that cannot belong to the current field's type
// is refused with a beep.
bool TDBGrid::refusesText(const QString& text) const
{
    if (text.isEmpty() || !text.front().isPrint() || selectedField() < 0)
        return false;
    const db::TypedKeys keys = source_->dataSet()->fields()[column_].typedKeys();
    const QChar point = QLocale().decimalPoint().front();
    if (std::all_of(text.begin(), text.end(), [&](QChar c) { return fitsType(keys, c, point); }))
        return false;
    QApplication::beep();
    return true;
}

}  // namespace ui
