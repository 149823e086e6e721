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
// What it keeps of QPlainTextEdit (tests/text compares the two given the
// same keys and input method events):
// - The platform's keys for moving, selecting (with Shift), erasing, undo
//   and redo, cut, copy, paste and select all. Left and Right step over a
//   whole character with its marks (a grapheme cluster: an emoji sequence,
//   a Devanagari syllable), the other way in a line read from right to
//   left, and collapse a selection to its end; Backspace takes one code
//   point (a mark as it was typed), Delete a whole cluster. Undo takes back
//   text typed, pasted or erased next to each other at once.
// - Every script drawn as Qt draws it: a row is shaped, takes its line's
//   direction, and is as wide as it is drawn; no row, caret place or word
//   step splits a cluster or a surrogate pair.
// - Input methods: the text being composed is drawn at the caret,
//   underlined unless the input method gives its own formats; a commit
//   replaces it and the range the input method names; the input method
//   reads the caret's rectangle, the surrounding text, the caret and anchor
//   positions and the hints, and is told of every move of the caret.
// - The mouse: a click, a drag, a double click selects a word, a third
//   click the line, the middle button pastes the selection; drag and drop
//   of a selection (a move, or a copy with Ctrl; the read-only box only
//   copies out and takes no drop), and text dropped from other programs.
// - The context menu with Qt's own texts (translated when Qt's translations
//   are loaded), Redo on Ctrl+Y as well as on the platform's keys, and what
//   a screen reader reads (MemoAccessible.h).
//
// Where it differs:
// - Rows break where TMemo's measured widths say, not where Qt's layout
//   does; keys that go by rows (Up, Down, the page keys, Home, End) land
//   in TMemo's own rows. End on a row that wraps inside a word goes after
//   the row's last cluster and shows the caret there, where Qt shows it at
//   the start of the next row.
// - Word steps (Ctrl+Left, Ctrl+Right, Ctrl+Backspace, Ctrl+Delete, a
//   double click) use QTextBoundaryFinder's words cut at ASCII signs, where
//   QPlainTextEdit stops only at blanks and ASCII signs: a line of Thai or
//   Chinese is not one word, „quotes” and emoji are not part of the word,
//   and an SQL name with '$' (rdb$database) is one word.
// - Undo joins steps by where they touch, QPlainTextEdit by where its
//   document stored their characters: now and then one of them takes back
//   in two steps what the other takes back in one.
// - An input method reads a line of more than 4 KiB as the caret's row, so
//   that a pasted MiB is not copied for it at every key; text being
//   composed is drawn in the caret's row without wrapping it again.
// - Plain text only: no formats, no document or QTextCursor, no extra
//   selections, no overwrite mode, no wrap modes or horizontal scrolling, no
//   placeholder text, and Tab and Ctrl+Enter are never typed.

#include <cstdint>
#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QString>

#include "MemoHistory.h"
#include "MemoLayout.h"
#include "MemoText.h"

class QMenu;

namespace text {

// What text taken into a box costs per character while it goes in: the text
// in two-byte characters, a copy with its line ends made line feeds, and the
// piece it joins copied once more.
inline constexpr std::uint64_t kMemoBytesPerCharacter = 6;

// Text that comes from outside the box, whose size the user chose.
enum class Insertion { Paste, Drop };

class TMemo : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The lines, a line feed between two of them.
    QString toPlainText() const { return text_.text(); }
    // Its length in UTF-16 code units, without building it.
    qsizetype textLength() const { return text_.size(); }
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

    // Asked before pasted or dropped text goes in, with its length in
    // characters; false leaves the box as it is (the check tells the user
    // why). Without one, every text goes in.
    using InsertionCheck = std::function<bool(Insertion, qsizetype characters)>;
    void setInsertionCheck(InsertionCheck check) { insertionCheck_ = std::move(check); }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // The caret's position and the other end of the selection (the same
    // when nothing is selected), in UTF-16 code units from the start.
    qsizetype cursorPosition() const { return caret_; }
    qsizetype anchorPosition() const { return anchor_; }

    // The rows the box shows: each line wrapped at the box's width.
    qsizetype rowCount() const { return layout_.rowCount(); }
    QString rowText(qsizetype row) const;
    // The row the caret shows on, and its rectangle in the viewport.
    qsizetype cursorRow() const;
    QRect cursorRect() const { return caretRect(); }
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
        SelectionStart,
        SelectionEnd,
    };

    // Editing. The text changes through change, which returns what it
    // removed, or at its end through appendPlainText; followEdit keeps the
    // rows, the caret and the view with it. The user's edits go through
    // replace, which keeps the undo history.
    QString change(qsizetype from, qsizetype to, QStringView text);
    void followEdit(const MemoEdit& edit);
    void replace(qsizetype from, qsizetype to, const QString& text, bool typed);
    void replaceSelection(const QString& text, bool typed);
    void eraseTo(qsizetype other, bool joined = true);
    MemoStep applyStep(const MemoStep& step);
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste(QClipboard::Mode mode);
    void selectAll();
    QString selectedText() const;
    bool hasSelection() const { return anchor_ != caret_; }

    // The caret: where it goes, and the view following it. A place at the
    // end of a row that wraps is also the next row's start; atRowEnd says
    // the caret shows on the row it ends (after End, or a click past it).
    struct Place {
        Place(qsizetype at, bool rowEnd = false) : position(at), atRowEnd(rowEnd) {}
        qsizetype position;
        bool atRowEnd;
    };
    Place target(Move move) const;
    // What a move key does where the caret is.
    Move logical(Move move, bool select) const;
    void moveCaret(qsizetype position, bool keepAnchor);
    void moveCaret(Place place, bool keepAnchor);
    void selectionToClipboard() const;
    Place positionAt(const QPoint& point) const;
    Place positionInRow(qsizetype row, qreal x) const;
    qreal caretX() const;
    qreal xOf(qsizetype position) const;
    QRect caretRect() const;
    // The caret's row shaped with the input method's preedit text at the
    // caret, and where the caret is in it.
    std::unique_ptr<QTextLayout> shapedWithPreedit(qsizetype row) const;
    int caretInRow(qsizetype row) const;
    void caretMoved();
    // The text an input method sees around the caret: the caret's line, or
    // its row in a line too long to hand over.
    std::pair<qsizetype, qsizetype> surrounding() const;
    QRectF rectAt(qsizetype position, qsizetype row) const;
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
    bool atRowEnd_ = false;
    // What the input method is composing, shown at the caret until it
    // commits: its text, its formats and the caret's place in it.
    QString preedit_;
    QList<QInputMethodEvent::Attribute> preeditFormats_;
    int preeditCaret_ = 0;
    bool preeditCaretShown_ = true;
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
    InsertionCheck insertionCheck_;
    bool mayInsert(Insertion kind, qsizetype characters) const
    {
        return !insertionCheck_ || insertionCheck_(kind, characters);
    }
};

}  // namespace text
