#pragma once
// CellDelegate: how the grid draws a cell and opens its editor. A cell's
// text is one line, kCellMargin pixels from the border it is aligned to, so
// a value as wide as its field's display width fits the column made for it.
// Text that does not fit ends in an ellipsis on the side where it is cut: on
// the left of a right-aligned number, on the right of left-aligned text. Cut
// with no mark, the digits left of a number read as another number. The
// editor is a line edit holding the cell's whole text, which it cannot
// change.

#include <QStyledItemDelegate>

namespace ui {

// Between a cell's border and its text; a column has room for two.
inline constexpr int kCellMargin = 2;

class CellDelegate : public QStyledItemDelegate {
public:
    // editorFilter (not owned; may be null) is installed on every editor.
    // The editor's Ctrl+Tab and Ctrl+Shift+Tab reach it, where this
    // delegate would take them for Tab and Shift+Tab.
    CellDelegate(QObject* editorFilter, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    QObject* editorFilter_;
};

}  // namespace ui
