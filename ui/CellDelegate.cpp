#include "CellDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "FocusKeys.h"

namespace ui {

namespace {

// The text as one line, a line break or a tab showing as a blank. Trailing
// blanks are dropped, so that a padded CHAR value whose letters fit is not
// marked as cut.
QString asOneLine(QString text)
{
    for (QChar& c : text)
        if ((c.unicode() < 0x20 && c.isSpace()) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    text.truncate(end);
    return text;
}

// The pen of a cell's text: as the style gives it for the cell's state.
QColor textColour(const QStyleOptionViewItem& cell)
{
    QPalette::ColorGroup group = QPalette::Disabled;
    if (cell.state & QStyle::State_Enabled)
        group = cell.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
    return cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text);
}

}  // namespace

CellDelegate::CellDelegate(QObject* editorFilter, QObject* parent)
    : QStyledItemDelegate(parent), editorFilter_(editorFilter)
{}

// The style draws the cell without its text (background, selection, focus
// frame); the text is drawn here, because the style keeps a wider margin
// than a column's width allows for, and one elision side for all cells.
void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = asOneLine(cell.text);
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;
    // The text keeps the margin on the side it is aligned to and may run to
    // the cell's other border: a value as wide as the display width its
    // column was made for fits, even where "0" is a fraction of a pixel
    // wider than the whole pixels it was counted as (whole pixels here too).
    // Cut text keeps both margins, its ellipsis clear of the border.
    const Qt::Alignment alignment = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
    const bool right = alignment & Qt::AlignRight;
    QRect box = cell.rect.adjusted(right ? 0 : kCellMargin, 0, right ? -kCellMargin : 0, 0);
    QString shown = text;
    if (cell.fontMetrics.horizontalAdvance(text) > box.width()) {
        box = cell.rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
        shown =
            cell.fontMetrics.elidedText(text, right ? Qt::ElideLeft : Qt::ElideRight, box.width());
    }
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(textColour(cell));
    painter->setClipRect(cell.rect, Qt::IntersectClip);
    painter->drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
    painter->restore();
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setReadOnly(true);
    editor->setFrame(false);
    if (editorFilter_)
        editor->installEventFilter(editorFilter_);
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(index.data().toString());
}

void CellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

bool CellDelegate::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && focusStep(*static_cast<QKeyEvent*>(event)))
        return false;
    return QStyledItemDelegate::eventFilter(editor, event);
}

}  // namespace ui
