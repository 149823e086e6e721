// TMemo's drag and drop, as QPlainTextEdit does it: a press on the
// selection and a move beyond the drag distance drag the selected text out
// (moved, or copied with Ctrl; a read-only box only copies); a press there
// that is not dragged puts the caret at the click. A box that is not
// read-only takes text dropped on it, at the drop caret it shows while the
// drag is over it; text moved within the box is one edit, undone at once.

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>

#include "Memo.h"

namespace text {

bool TMemo::pressOnSelection(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (!hasSelection() || modifiers & Qt::ShiftModifier)
        return false;
    const qsizetype at = positionAt(point).position;
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    // On the text itself, not in the blank right of a row's end.
    const qsizetype row = layout_.rowAt(at);
    const bool onText = point.x() < kMargin + layout_.shaped(row).lineAt(0).naturalTextWidth();
    if (at < from || at > to || !onText)
        return false;
    dragFrom_ = point;
    dragPending_ = true;
    return true;
}

bool TMemo::moveWithSelection(const QPoint& point)
{
    if (!dragPending_)
        return false;
    if ((point - dragFrom_).manhattanLength() > QApplication::startDragDistance())
        startDrag();
    return true;
}

bool TMemo::releaseOnSelection(const QPoint& point)
{
    if (!dragPending_)
        return false;
    dragPending_ = false;
    moveCaret(positionAt(point), false);
    return true;
}

void TMemo::startDrag()
{
    dragPending_ = false;
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    auto* data = new QMimeData;
    data->setText(selectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    droppedHere_ = false;
    const Qt::DropAction done = readOnly_
                                    ? drag->exec(Qt::CopyAction, Qt::CopyAction)
                                    : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved into another program: the text leaves this box.
    if (done == Qt::MoveAction && !droppedHere_ && !readOnly_ && std::min(anchor_, caret_) == from
        && std::max(anchor_, caret_) == to) {
        history_.seal();
        replaceSelection({}, false);
    }
}

bool TMemo::takesDrop(const QDropEvent& event) const
{
    return !readOnly_ && event.mimeData() && event.mimeData()->hasText()
           && !event.mimeData()->text().isEmpty();
}

void TMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takesDrop(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    showDropCaret(event->position().toPoint());
}

void TMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takesDrop(*event)) {
        event->ignore();
        return;
    }
    // Near the top or the bottom the text scrolls, so that the drop can go
    // anywhere in it.
    const QPoint point = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < rowHeight_)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height() - rowHeight_)
        bar->setValue(bar->value() + 1);
    event->acceptProposedAction();
    showDropCaret(point);
}

void TMemo::dragLeaveEvent(QDragLeaveEvent*) { hideDropCaret(); }

void TMemo::dropEvent(QDropEvent* event)
{
    hideDropCaret();
    if (!takesDrop(*event)) {
        event->ignore();
        return;
    }
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    const QString dropped = moveHere ? QString() : event->mimeData()->text();
    if (!moveHere && !mayInsert(Insertion::Drop, dropped.size())) {
        event->ignore();
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint()).position;
    history_.seal();
    if (moveHere) {
        droppedHere_ = true;
        moveSelectionTo(at);
    } else {
        moveCaret(at, false);
        replaceSelection(dropped, false);
    }
    history_.seal();
    event->acceptProposedAction();
}

void TMemo::moveSelectionTo(qsizetype position)
{
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    const QString moved = text_.copy(from, to);
    // One replacement of the span between the two places, so that one undo
    // puts the text back; dropped onto itself, the text stays.
    if (position < from) {
        replace(position, to, moved + text_.copy(position, from), false);
        moveCaret(position + moved.size(), false);
    } else if (position > to) {
        replace(from, position, text_.copy(to, position) + moved, false);
        moveCaret(position, false);
    } else {
        moveCaret(to, false);
    }
}

void TMemo::showDropCaret(const QPoint& point)
{
    if (!dropCaret_) {
        dropCaret_ = new QWidget(viewport());
        dropCaret_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropCaret_->setAutoFillBackground(true);
        dropCaret_->setBackgroundRole(QPalette::Text);
    }
    dropCaret_->setGeometry(cursorRect(positionAt(point).position));
    dropCaret_->show();
}

void TMemo::hideDropCaret()
{
    if (dropCaret_)
        dropCaret_->hide();
}

}  // namespace text
