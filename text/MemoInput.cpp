// TMemo's keys, mouse and input method: the caret's moves, the edits a key
// makes, selecting with the mouse and the context menu.

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include "Memo.h"

namespace text {

namespace {

// Text a key types, accepted as Qt's boxes accept it: printable
// characters, a character outside the BMP, and the joiners and direction
// marks some keyboards type with Ctrl+Shift; not a shortcut's control code.
bool isTyped(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    // Only the first character is judged; the rest of the text matters just for a surrogate pair.
    const QChar c = text.front();
    // Asked before the modifiers: these characters come with Ctrl+Shift, which the test below
    // would turn down.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Only exactly Ctrl and exactly Ctrl+Shift are refused. Ctrl+Alt passes on to the last test,
    // since AltGr can arrive as that pair and types ordinary characters.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // Half a surrogate pair does not count as printable, so the pair is tested by hand; a lone
    // half is refused. Tab is a control character and is refused too, so that key is left
    // unhandled.
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
           || (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// Redo's keys on every desktop: X11's Ctrl+Shift+Z and the Ctrl+Y that users
// of other systems press, besides what the platform binds.
bool isRedo(const QKeyEvent& event)
{
    // The keypad bit would spoil the exact comparisons below; matches() looks at the event itself.
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.matches(QKeySequence::Redo)
           || (event.key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
           || (event.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
}

}  // namespace

// Only works out where a move would lead; handleMoveKey then moves the caret there. The moves by
// row and by page read rowX_, which must hold a column before the call.
TMemo::Place TMemo::target(Move move) const
{
    const qsizetype row = cursorRow();
    const qsizetype rows = fullRowsShown();
    switch (move) {
    case Move::NextChar:
        return text_.nextCharacter(caret_);
    case Move::PreviousChar:
        return text_.previousCharacter(caret_);
    case Move::NextWord:
        return text_.nextWord(caret_);
    case Move::PreviousWord:
        return text_.previousWord(caret_);
    case Move::NextRow:
        // Down in the last row goes to the end of the text, and Up in the first row to its start.
        // The page moves instead stop at the last or first row and keep the column: from row 2
        // with 10 rows shown, PreviousPage gives max(-8, 0), row 0 at rowX_.
        return row + 1 < rowCount() ? positionInRow(row + 1, rowX_) : text_.size();
    case Move::PreviousRow:
        return row > 0 ? positionInRow(row - 1, rowX_) : 0;
    case Move::NextPage:
        return positionInRow(std::min(row + rows, rowCount() - 1), rowX_);
    case Move::PreviousPage:
        return positionInRow(std::max<qsizetype>(row - rows, 0), rowX_);
    case Move::RowStart:
        return layout_.rowStart(row);
    case Move::RowEnd: {
        const qsizetype last = layout_.rowLastPosition(row);
        // Where a line wraps, the end of one row and the start of the next are the same offset.
        // The flag, set only for a row that does not end its line, tells the two apart, so that
        // End stays in the row it was pressed in.
        return {last, last == layout_.rowEnd(row) && !layout_.endsLine(row)};
    }
    case Move::Start:
        return 0;
    case Move::End:
        return text_.size();
    case Move::SelectionStart:
        return std::min(anchor_, caret_);
    case Move::SelectionEnd:
        return std::max(anchor_, caret_);
    }
    return {caret_};
}

TMemo::Move TMemo::logical(Move move, bool select) const
{
    // As in Qt's boxes, Left and Right go the other way in a line read from
    // right to left, and a selection's end is where they collapse it.
    const auto opposite = [](Move m) {
        // Moves that have no left or right come back unchanged, which the test below uses to leave
        // them out.
        switch (m) {
        case Move::NextChar:
            return Move::PreviousChar;
        case Move::PreviousChar:
            return Move::NextChar;
        case Move::NextWord:
            return Move::PreviousWord;
        case Move::PreviousWord:
            return Move::NextWord;
        default:
            return m;
        }
    };
    // The swap comes before the collapse: in a right-to-left line Left becomes NextChar and so
    // collapses a selection to its end. Moves by word are swapped too but do not collapse; they
    // start from the caret.
    if (opposite(move) != move && layout_.isRightToLeft(caret_))
        move = opposite(move);
    if (!select && hasSelection() && move == Move::NextChar)
        return Move::SelectionEnd;
    if (!select && hasSelection() && move == Move::PreviousChar)
        return Move::SelectionStart;
    return move;
}

bool TMemo::handleMoveKey(QKeyEvent* event)
{
    struct MoveKey {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    using K = QKeySequence;
    static const MoveKey kMoveKeys[] = {
        {K::MoveToNextChar, Move::NextChar, false},
        {K::SelectNextChar, Move::NextChar, true},
        {K::MoveToPreviousChar, Move::PreviousChar, false},
        {K::SelectPreviousChar, Move::PreviousChar, true},
        {K::MoveToNextWord, Move::NextWord, false},
        {K::SelectNextWord, Move::NextWord, true},
        {K::MoveToPreviousWord, Move::PreviousWord, false},
        {K::SelectPreviousWord, Move::PreviousWord, true},
        {K::MoveToNextLine, Move::NextRow, false},
        {K::SelectNextLine, Move::NextRow, true},
        {K::MoveToPreviousLine, Move::PreviousRow, false},
        {K::SelectPreviousLine, Move::PreviousRow, true},
        {K::MoveToNextPage, Move::NextPage, false},
        {K::SelectNextPage, Move::NextPage, true},
        {K::MoveToPreviousPage, Move::PreviousPage, false},
        {K::SelectPreviousPage, Move::PreviousPage, true},
        {K::MoveToStartOfLine, Move::RowStart, false},
        {K::SelectStartOfLine, Move::RowStart, true},
        {K::MoveToEndOfLine, Move::RowEnd, false},
        {K::SelectEndOfLine, Move::RowEnd, true},
        {K::MoveToStartOfDocument, Move::Start, false},
        {K::SelectStartOfDocument, Move::Start, true},
        {K::MoveToEndOfDocument, Move::End, false},
        {K::SelectEndOfDocument, Move::End, true},
    };
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    // The first entry that matches wins. Without a match nothing has been touched yet, and the key
    // goes on to handleEditKey.
    const auto* found = std::find_if(std::begin(kMoveKeys), std::end(kMoveKeys),
                                     [event](const MoveKey& k) { return event->matches(k.key); });
    if (found == std::end(kMoveKeys))
        return false;
    // Up and Down, and the page keys, keep to the column where they started.
    const bool byRows = found->move == Move::NextRow || found->move == Move::PreviousRow
                        || found->move == Move::NextPage || found->move == Move::PreviousPage;
    // -1 stands for no column kept. The first move by row takes the caret's x and those after it
    // reuse it, so going down through a short row and on to a long one returns to the old column;
    // another kind of move drops it.
    const qreal x = byRows ? (rowX_ >= 0 ? rowX_ : caretX()) : -1;
    // Set before the move because target() reads it, and again after moveCaret so that the column
    // outlasts the move.
    rowX_ = x;
    const qsizetype rowBefore = cursorRow();
    moveCaret(target(logical(found->move, found->select)), found->select);
    rowX_ = x;
    if (found->move == Move::NextPage || found->move == Move::PreviousPage) {
        // The view turns a page with the caret.
        QScrollBar* bar = verticalScrollBar();
        // Scrolls by the rows the caret really went, not by a full page: from row 5 of 8 with 10
        // rows shown the caret stops at row 7, and the bar goes on by 2.
        bar->setValue(bar->value() + static_cast<int>(cursorRow() - rowBefore));
    }
    if (found->select)
        selectionToClipboard();
    return true;
}

bool TMemo::handleEditKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    // Everything below changes the text. Returning false leaves the key unaccepted, so it can
    // reach the window.
    if (readOnly_)
        return false;
    // The order of the tests matters. With a selection, Backspace and Delete remove just that,
    // whatever modifiers are held, so this stands before the erasing of words. The word keys in
    // turn stand before plain Backspace, which is known by key() alone and would also catch
    // Backspace with a modifier.
    if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste(QClipboard::Clipboard);
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (isRedo(*event))
        redo();
    else if (event->matches(QKeySequence::InsertParagraphSeparator)
             || event->matches(QKeySequence::InsertLineSeparator))
        replaceSelection(QStringLiteral("\n"), false);
    else if (hasSelection()
             && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete))
        replaceSelection({}, false);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        eraseTo(text_.previousWord(caret_), false);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        eraseTo(text_.nextWord(caret_), false);
    else if (event->key() == Qt::Key_Backspace)
        // One code point: a letter's marks go one by one, as typed.
        eraseTo(caret_ > 1 && text_.at(caret_ - 1).isLowSurrogate()
                        && text_.at(caret_ - 2).isHighSurrogate()
                    ? caret_ - 2
                    : std::max<qsizetype>(caret_ - 1, 0));
    else if (event->matches(QKeySequence::Delete))
        eraseTo(text_.nextCharacter(caret_));
    else if (isTyped(*event))
        replaceSelection(event->text(), true);
    else
        return false;
    // A key that was recognised counts as handled even if it changed nothing, such as Backspace at
    // the start of the text.
    return true;
}

void TMemo::eraseTo(qsizetype other, bool joined)
{
    // The other end may lie on either side of the caret. Where both are the same, as for Backspace
    // at offset 0, where max(-1, 0) is 0, no empty replacement is made.
    if (other != caret_)
        replace(std::min(other, caret_), std::max(other, caret_), {}, joined);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Everything else (Escape, Enter in a read-only box) is the window's, and
    // so is Ctrl+Enter with any other modifier: the window's command key,
    // never a line break, whatever a platform binds to it.
    const bool controlEnter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                              && event->modifiers() & Qt::ControlModifier;
    // Move keys are tried before edits, and Ctrl+Enter reaches neither handler. The result is set
    // either way, because a key event arrives already accepted and would otherwise not go on to
    // the parent.
    event->setAccepted(!controlEnter && (handleMoveKey(event) || handleEditKey(event)));
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    if (readOnly_) {
        event->ignore();
        return;
    }
    // As in Qt's boxes: what the input method sends replaces the selection,
    // the commit string goes in place of the replacement range (relative to
    // the caret), and the preedit text is shown at the caret until the next
    // event.
    const QString commit = withLineFeeds(event->commitString());
    // False for an event that only brings attributes, such as a new selection; that one must not
    // erase what is selected.
    const bool input =
        !commit.isEmpty() || event->preeditString() != preedit_ || event->replacementLength() > 0;
    // Done before the range is worked out, since the replacement start counts from the caret as it
    // stands after the removal.
    if (input && hasSelection())
        replaceSelection({}, true);
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // Both ends are kept inside the text, and the second never falls before the first. With
        // the caret at 3 and a start of -5, the range begins at 0.
        const qsizetype from =
            std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, text_.size());
        const qsizetype to =
            std::clamp<qsizetype>(from + event->replacementLength(), from, text_.size());
        // The caret keeps its place in the text, or, in what was replaced,
        // goes after the commit string.
        const qsizetype caret = caret_ >= to     ? caret_ + commit.size() - (to - from)
                                : caret_ >= from ? from + commit.size()
                                                 : caret_;
        QString removed = change(from, to, commit);
        // The step is the inverse of the edit: it puts the removed text in place of the committed
        // characters. Being marked as typed, it can join a typed step it touches.
        history_.record({from, commit.size(), std::move(removed)}, true);
        moveCaret(caret, false);
    }
    // The preedit text is kept beside the text, not in it, so it makes no undo step. Its caret is
    // shown at its end unless a Cursor attribute says otherwise.
    preedit_ = event->preeditString();
    preeditFormats_ = event->attributes();
    preeditCaret_ = static_cast<int>(preedit_.size());
    preeditCaretShown_ = true;
    // Taken after the commit, so that the offsets below count from the text as it now stands.
    const auto [surroundingFrom, surroundingTo] = surrounding();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCaret_ = attribute.start;
            preeditCaretShown_ = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::Selection && preedit_.isEmpty()) {
            const auto clamped = [&](qsizetype at) {
                // Offsets are relative to the surrounding text and may not leave it: in 100 to
                // 120, a start of 5 and a length of 30 give an anchor of 105 and a caret held at
                // 120.
                return std::clamp(surroundingFrom + at, surroundingFrom, surroundingTo);
            };
            anchor_ = clamped(attribute.start);
            moveCaret(clamped(attribute.start + attribute.length), true);
        }
    }
    viewport()->update();
    // Also needed when caret_ stayed put, since the caret inside the preedit text may have moved.
    caretMoved();
    event->accept();
}

std::pair<qsizetype, qsizetype> TMemo::surrounding() const
{
    // A line may be megabytes long: beyond a few KiB, the caret's row.
    constexpr qsizetype kLongestLineGiven = 4096;
    // inputMethodQuery and inputMethodEvent both count from this start. They must agree on it, or
    // a selection the input method asks for would land elsewhere.
    const qsizetype start = text_.lineStart(caret_);
    const qsizetype end = text_.lineEnd(caret_);
    if (end - start <= kLongestLineGiven)
        return {start, end};
    const qsizetype row = cursorRow();
    return {layout_.rowStart(row), layout_.rowEnd(row)};
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Positions count from the start of the surrounding text, as from the
    // start of a paragraph in Qt's boxes.
    constexpr qsizetype kAroundCaret = 1024;
    const auto [start, end] = surrounding();
    // An offset outside the surrounding text is moved to its nearer end: for 100 to 120, an anchor
    // at 90 is given as 0 and one at 130 as 20.
    const auto inSurrounding = [start = start, end = end](qsizetype at) {
        return static_cast<int>(std::clamp(at, start, end) - start);
    };
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImReadOnly:
        return readOnly_;
    case Qt::ImCursorRectangle:
        return QRectF(caretRect().translated(viewport()->pos()));
    case Qt::ImAnchorRectangle: {
        // With nothing selected the anchor is the caret, whose row cannot be told from the offset
        // alone where a line wraps.
        const qsizetype row = anchor_ == caret_ ? cursorRow() : layout_.rowAt(anchor_);
        return rectAt(anchor_, row).translated(viewport()->pos());
    }
    case Qt::ImFont:
        return layout_.font();
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    case Qt::ImMaximumTextLength:
        return {};
    case Qt::ImCursorPosition:
        return inSurrounding(caret_);
    case Qt::ImAnchorPosition:
        return inSurrounding(anchor_);
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
    case Qt::ImSurroundingText:
        return text_.copy(start, end);
    case Qt::ImCurrentSelection:
        // Only the part of the selection inside the surrounding text is given, to agree with the
        // positions above.
        return text_.copy(std::clamp(std::min(anchor_, caret_), start, end),
                          std::clamp(std::max(anchor_, caret_), start, end));
    case Qt::ImTextBeforeCursor:
        // Unlike the surrounding text, this and the next answer may cross line ends.
        return text_.copy(std::max<qsizetype>(0, caret_ - kAroundCaret), caret_);
    case Qt::ImTextAfterCursor:
        return text_.copy(caret_, std::min(text_.size(), caret_ + kAroundCaret));
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // What is typed after a click is a new undo step, even if the caret did not move.
    history_.seal();
    if (event->button() == Qt::LeftButton) {
        const Place at = positionAt(point);
        // The timer and the place come from mouseDoubleClickEvent; a click too late or too far
        // away is an ordinary one.
        if (tripleClick_.isActive()
            && (point - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            // A third click selects the whole line, its line end included.
            anchor_ = text_.lineStart(at.position);
            // The last line has no line end to include: in "ab\ncd" the first line gives 2 + 1 =
            // 3, the last one min(5 + 1, 5) = 5.
            moveCaret(std::min(text_.lineEnd(at.position) + 1, text_.size()), true);
            tripleClick_.stop();
        } else if (pressOnSelection(point, event->modifiers())) {
            // The selection must stay for a possible drag, so the caret is not moved and dragging_
            // is not set; the move or the release decides.
            return;
        } else {
            moveCaret(at, event->modifiers() & Qt::ShiftModifier);
        }
        dragging_ = true;
    } else if (event->button() == Qt::MiddleButton && !readOnly_
               && QGuiApplication::clipboard()->supportsSelection()) {
        // The caret goes to the click first, which also drops the selection, so the paste goes
        // there and replaces nothing.
        moveCaret(positionAt(point), false);
        paste(QClipboard::Selection);
    }
}

void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // moveWithSelection is asked first: while a press on the selection is pending, its moves must
    // not select text.
    if (moveWithSelection(point) || !dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Above or below the view, the text scrolls by itself while held.
    if (point.y() < 0 || point.y() >= viewport()->height())
        dragScroll_.start(50, this);
    else
        dragScroll_.stop();
    dragAlong(point);
}

void TMemo::dragAlong(const QPoint& point)
{
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    // After the scrolling, so that the point is looked up in the rows now shown and the selection
    // grows with each step.
    moveCaret(positionAt(point), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the selection ends in releaseOnSelection, which leaves nothing selected to hand
    // to the clipboard.
    if (event->button() != Qt::LeftButton || releaseOnSelection(event->position().toPoint()))
        return;
    dragging_ = false;
    dragScroll_.stop();
    selectionToClipboard();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const qsizetype at = positionAt(point).position;
    // The anchor is set first, because moveCaret with true keeps it and selects from there.
    anchor_ = text_.runStart(at);
    moveCaret(text_.runEnd(at), true);
    selectionToClipboard();
    // Arms the third click that mousePressEvent looks for.
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickAt_ = point;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes. A new one is made
    // each time, with its entries enabled as the box stands then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* TMemo::makeContextMenu()
{
    using K = QKeySequence;
    // QPlainTextEdit's menu: its texts, so that Qt's translation applies, its
    // shortcuts, names and theme icons.
    auto* menu = new QMenu(this);
    const bool shortcuts = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus);
    const auto add = [this, menu, shortcuts](const char* text, K::StandardKey key, bool enabled,
                                             const char* name, const char* icon, auto action) {
        QString caption = QCoreApplication::translate("QWidgetTextControl", text);
        // What follows the tab is only shown as the shortcut and binds no key; handleEditKey and
        // handleMoveKey do the work.
        if (key != K::UnknownKey && shortcuts)
            caption += u'\t' + K(key).toString(K::NativeText);
        QAction* entry = menu->addAction(caption, this, action);
        entry->setEnabled(enabled);
        entry->setObjectName(QLatin1String(name));
        if (const QIcon themed = QIcon::fromTheme(QLatin1String(icon)); !themed.isNull())
            entry->setIcon(themed);
    };
    const bool selection = hasSelection();
    if (!readOnly_) {
        add("&Undo", K::Undo, history_.canUndo(), "edit-undo", "edit-undo", [this] { undo(); });
        add("&Redo", K::Redo, history_.canRedo(), "edit-redo", "edit-redo", [this] { redo(); });
        menu->addSeparator();
        add("Cu&t", K::Cut, selection, "edit-cut", "edit-cut", [this] { cut(); });
    }
    add("&Copy", K::Copy, selection, "edit-copy", "edit-copy", [this] { copy(); });
    if (!readOnly_) {
        // The clipboard may give no data at all, hence the null test.
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        add("&Paste", K::Paste, clipboard && clipboard->hasText(), "edit-paste", "edit-paste",
            [this] { paste(QClipboard::Clipboard); });
        add("Delete", K::UnknownKey, selection, "edit-delete", "edit-delete",
            [this] { replaceSelection({}, false); });
    }
    menu->addSeparator();
    add("Select All", K::SelectAll, text_.size() > 0, "select-all", "edit-select-all",
        [this] { selectAll(); });
    // The box is the menu's parent and deletes it at the latest with itself; showing it is up to
    // the caller.
    return menu;
}

}  // namespace text
