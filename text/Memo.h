#pragma once
// TMemo: a box of plain text lines, the SQL editor and the event log. Lines
// wrap at the box's width (no horizontal scrolling) and have no length
// limit; the box scrolls by rows. Enter starts a new line, Tab is left to
// the window and moves the focus, Ctrl+Enter is left to the window too (a
// command key there, never a line break). A read-only box can still be
// scrolled, selected and copied.
//
// The text is held as typed: toPlainText gives every character as it
// stands (a no-break space stays one, U+2028 stays inside its line), and
// only a line end (Enter, or CR LF, CR or LF in text put in) separates
// lines. Its own text view instead of QPlainTextEdit because Qt's layout
// takes time quadratic in the length of a word it has to break, minutes for
// a pasted line of a MiB, and its document costs over 15 times the text in
// memory for a value picked in short lines.
//
// What it keeps of QPlainTextEdit beyond the keys and the mouse: the
// context menu with Qt's own texts (translated when Qt's translations are
// loaded), Redo on Ctrl+Y as well as on the platform's keys, drag and drop
// of a selection (a move, or a copy with Ctrl; the read-only box only
// copies out and takes no drop), text dropped from other programs, and what
// a screen reader reads (MemoAccessible.h).

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QString>

#include "MemoHistory.h"
#include "MemoLayout.h"
#include "MemoText.h"

class QMenu;

class TMemo : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The lines, a line feed between two of them.
    QString toPlainText() const { return text_.text(); }
    // Replaces the text and forgets the undo history; the caret goes to the
    // start.
    void setPlainText(const QString& text);
    // Adds text as new last lines; into an empty box, as its first. A view
    // scrolled to the end follows the new end. Can be undone.
    void appendPlainText(QString text);
    // Replaces the whole text with text as one edit, which one undo takes
    // back whole; the caret goes to the end.
    void replaceAll(const QString& text);
    void clear() { setPlainText({}); }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // The rows the box shows: each line wrapped at the box's width.
    qsizetype rowCount() const { return layout_.rowCount(); }
    QString rowText(qsizetype row) const;
    // Where the caret shows when at position, in the viewport's coordinates
    // (above or below it for a row scrolled out of view).
    QRect cursorRect(qsizetype position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TMemoAccessible;

    enum class Move {
        NextChar,
        PreviousChar,
        NextWord,
        PreviousWord,
        NextRow,
        PreviousRow,
        NextPage,
        PreviousPage,
        RowStart,
        RowEnd,
        Start,
        End,
    };

    // Editing. The text changes through change, which returns what it
    // removed, or at its end through appendPlainText; followEdit keeps the
    // rows, the caret and the view with it. The user's edits go through
    // replace, which keeps the undo history.
    QString change(qsizetype from, qsizetype to, QStringView text);
    void followEdit(const MemoEdit& edit);
    void replace(qsizetype from, qsizetype to, const QString& text, bool typed);
    void replaceSelection(const QString& text, bool typed);
    void eraseTo(qsizetype other);
    MemoStep applyStep(const MemoStep& step);
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste(QClipboard::Mode mode);
    void selectAll();
    QString selectedText() const;
    bool hasSelection() const { return anchor_ != caret_; }

    // The caret: where it goes, and the view following it.
    qsizetype target(Move move) const;
    void moveCaret(qsizetype position, bool keepAnchor);
    void selectionToClipboard() const;
    qsizetype positionAt(const QPoint& point) const;
    qsizetype positionInRow(qsizetype row, qreal x) const;
    qreal caretX() const;
    qreal xOf(qsizetype position) const;
    QRect caretRect() const;
    void ensureCaretVisible();
    void restartBlinking();
    void dragAlong(const QPoint& point);

    // The view: rows laid out for the width, the scroll range.
    void layOut();
    void updateScrollRange();
    int fullRowsShown() const;
    qsizetype firstRowShown() const;

    bool handleEditKey(QKeyEvent* event);
    bool handleMoveKey(QKeyEvent* event);
    QMenu* makeContextMenu();

    // Drag and drop (MemoDrag.cpp). A press on the selection may start a
    // drag: the mouse handlers ask these first, and each says whether it
    // took the event.
    bool pressOnSelection(const QPoint& point, Qt::KeyboardModifiers modifiers);
    bool moveWithSelection(const QPoint& point);
    bool releaseOnSelection(const QPoint& point);
    void startDrag();
    bool takesDrop(const QDropEvent& event) const;
    void moveSelectionTo(qsizetype position);
    void showDropCaret(const QPoint& point);
    void hideDropCaret();

    // What assistive technology is told (MemoAccessible.cpp): an edit,
    // after the text changed (removed is the text it took out), and the
    // caret and selection once they moved.
    void announceEdit(const MemoEdit& edit, QStringView removed);
    void announceCaret();

    // Between the frame and the text, as in Qt's own text boxes.
    static constexpr int kMargin = 4;

    MemoText text_;
    mutable MemoLayout layout_{text_};
    MemoHistory history_;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    qreal rowX_ = -1;  // where Up and Down keep the caret, -1 when unset
    bool readOnly_ = false;
    bool caretShown_ = false;
    bool dragging_ = false;
    qreal layoutWidth_ = -1;
    int rowHeight_ = 1;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    QPoint dragFrom_;           // where a press on the selection was
    bool dragPending_ = false;  // until that press moves far enough or ends
    bool droppedHere_ = false;  // the running drag was dropped on this box
    QWidget* dropCaret_ = nullptr;
    qsizetype toldCaret_ = 0;  // the caret and anchor assistive technology knows
    qsizetype toldAnchor_ = 0;
};
