/*
 * Answers a screen reader's questions about the box and carries out its edits, through the
 * interface object that Qt's accessibility asks the installed factory for. The object holds no
 * text of its own: it reads the box's text, rows, caret and anchor at each call. Offsets that come
 * in are either checked against the text or resolved by place, turned into a span of characters
 * where a piece of text is wanted, and clamped on the way out. The other direction is the two
 * TMemo methods at the end: they report an edit once the text has changed, and the caret by
 * comparing it with the place last told.
 */
#include "MemoAccessible.h"

#include <algorithm>
#include <limits>

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "Memo.h"

namespace text {

namespace {

// Qt's accessibility interfaces count in int, the box in qsizetype: a position past 2147483647 is
// reported as that number. Negative values pass through as they are.
int clampedToInt(qsizetype value)
{
    return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

QAccessibleInterface* memoInterface(const QString& className, QObject* object)
{
    // Qt asks with the name of the object's class and then with those of its base classes, so a
    // class derived from TMemo is found here as well. A null answer leaves the object to other
    // factories.
    if (className != QLatin1String(TMemo::staticMetaObject.className()))
        return nullptr;
    auto* memo = qobject_cast<TMemo*>(object);
    // Qt's accessibility takes ownership of the new interface.
    return memo ? new TMemoAccessible(memo) : nullptr;
}

}  // namespace

void installMemoAccessibility()
{
    // The static's initializer runs on the first call only, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(memoInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

TMemoAccessible::TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText)
{}

// The constructor takes nothing but a TMemo, so the widget behind this interface can be cast
// without a check.
TMemo* TMemoAccessible::memo() const { return static_cast<TMemo*>(widget()); }

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer and reads it as the interface it asked for. The cast to
    // that very base is therefore needed: with several bases, this may be at another address.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    // Asked anew at each call, so the answer follows setReadOnly.
    if (type == QAccessible::EditableTextInterface && !memo()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (memo()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

QString TMemoAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return memo()->toPlainText();
    return QAccessibleWidget::text(type);
}

void TMemoAccessible::setText(QAccessible::Text type, const QString& text)
{
    // Goes the way of every other edit from outside: a read-only box refuses it and undo can take
    // it back.
    if (type == QAccessible::Value)
        edit(0, characterCount(), text);
    else
        QAccessibleWidget::setText(type, text);
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const TMemo* box = memo();
    // The box has at most one selection, number 0. For any other index, or with nothing selected,
    // both offsets stay 0.
    if (selectionIndex != 0 || !box->hasSelection())
        return;
    *startOffset = clampedToInt(std::min(box->anchor_, box->caret_));
    *endOffset = clampedToInt(std::max(box->anchor_, box->caret_));
}

int TMemoAccessible::selectionCount() const { return memo()->hasSelection() ? 1 : 0; }

void TMemoAccessible::addSelection(int startOffset, int endOffset)
{
    // With room for one selection only, adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void TMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        memo()->moveCaret(memo()->caret_, false);
}

namespace {

// position, or the start of the surrogate pair it would split.
qsizetype outOfPair(const MemoText& text, qsizetype position)
{
    // In a text of one letter and an emoji stored as two units, position 2 lies between the
    // emoji's halves and becomes 1; positions 1 and 3 stay.
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

}  // namespace

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    TMemo* box = memo();
    const qsizetype size = box->text_.size();
    // An offset out of range leaves the selection alone instead of being clamped. The text's size
    // itself is valid, as the place after the last character.
    if (selectionIndex != 0 || startOffset < 0 || startOffset > size || endOffset < 0
        || endOffset > size)
        return;
    box->history_.seal();
    // The anchor is set first because moveCaret is told to keep it. A start greater than the end
    // is allowed and gives a selection with the caret at its lower end.
    box->anchor_ = outOfPair(box->text_, startOffset);
    box->moveCaret(outOfPair(box->text_, endOffset), true);
    box->selectionToClipboard();
}

int TMemoAccessible::cursorPosition() const { return clampedToInt(memo()->caret_); }

void TMemoAccessible::setCursorPosition(int position)
{
    TMemo* box = memo();
    if (position < 0 || position > box->text_.size())
        return;
    box->history_.seal();
    box->moveCaret(outOfPair(box->text_, position), false);
}

qsizetype TMemoAccessible::place(int offset) const
{
    const TMemo* box = memo();
    // An offset outside the text stands for the caret, so callers get a valid position whatever
    // they were handed. The size counts as inside.
    return offset >= 0 && offset <= box->text_.size() ? offset : box->caret_;
}

QString TMemoAccessible::text(int startOffset, int endOffset) const
{
    // As Qt's copy of the text cursor, moved to the start and then to the
    // end keeping its anchor: an offset out of range leaves it where it was.
    const TMemo* box = memo();
    const qsizetype size = box->text_.size();
    qsizetype anchor = box->anchor_;
    qsizetype position = box->caret_;
    if (startOffset >= 0 && startOffset <= size)
        anchor = position = startOffset;
    if (endOffset >= 0 && endOffset <= size)
        position = endOffset;
    // With the anchor at 2 and the caret at 5, offsets -1 and 8 give the text from 2 to 8, while 3
    // and -1 give nothing, as both ends are then 3. Offsets in reverse order are put right here.
    return box->text_.copy(std::min(anchor, position), std::max(anchor, position));
}

int TMemoAccessible::characterCount() const { return clampedToInt(memo()->text_.size()); }

std::pair<qsizetype, qsizetype> TMemoAccessible::rowSpan(qsizetype position) const
{
    const TMemo* box = memo();
    const qsizetype row = box->layout_.rowAt(position);
    const qsizetype start = box->layout_.rowStart(row);
    // For a wrapped row "foo bar " from 0 to 8 the span is 0 to 7. One blank at most is left out,
    // and the check against start keeps an empty row from looking at the character before it.
    qsizetype end = box->layout_.rowEnd(row);
    // As QTextCursor's end of line: a row that wraps at a blank ends before
    // it.
    if (!box->layout_.endsLine(row) && end > start && box->text_.at(end - 1).isSpace())
        --end;
    return {start, end};
}

std::pair<qsizetype, qsizetype>
TMemoAccessible::spanInLine(qsizetype position, QAccessible::TextBoundaryType boundaryType) const
{
    // Qt's own answer for the text around position: the line, as far as
    // kMemoReach either side, in a document of its own.
    const MemoText& text = memo()->text_;
    // The limit keeps the cost of a very long line down, as only this piece is copied and laid
    // into a document; a word or sentence reaching beyond it is cut there. For a line starting at
    // 100 and position 130, from is 100 if that is within reach, the cursor goes to 30, and an
    // answer of 28 to 33 becomes 128 to 133.
    const qsizetype from = std::max(text.lineStart(position), position - kMemoReach);
    const qsizetype to = std::min(text.lineEnd(position), position + kMemoReach);
    QTextDocument document;
    document.setPlainText(text.slice(from, to).toString());
    QTextCursor cursor(&document);
    cursor.setPosition(static_cast<int>(position - from));
    const auto [first, second] = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundaryType);
    return {from + first, from + second};
}

std::pair<qsizetype, qsizetype>
TMemoAccessible::span(qsizetype position, QAccessible::TextBoundaryType boundaryType) const
{
    const MemoText& text = memo()->text_;
    // Whole text, row and line are answered from the box's own data, so their length is not bound
    // by kMemoReach. Words, sentences and the other kinds go to Qt's rules.
    switch (boundaryType) {
    case QAccessible::NoBoundary:
        return {0, text.size()};
    case QAccessible::LineBoundary:
        return rowSpan(position);
    case QAccessible::ParagraphBoundary:
        return {text.lineStart(position), text.lineEnd(position)};
    case QAccessible::CharBoundary:
        // The line end is a character of its own.
        if (position < text.size() && text.at(position) == u'\n')
            return {position, position + 1};
        return spanInLine(position, boundaryType);
    default:
        return spanInLine(position, boundaryType);
    }
}

QString TMemoAccessible::answer(std::pair<qsizetype, qsizetype> found, int* startOffset,
                                int* endOffset) const
{
    *startOffset = clampedToInt(found.first);
    *endOffset = clampedToInt(found.second);
    // Copied by the unclamped positions: only the reported offsets are limited to int.
    return memo()->text_.copy(found.first, found.second);
}

QString TMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int* startOffset, int* endOffset) const
{
    return answer(span(place(offset), boundaryType), startOffset, endOffset);
}

QString TMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const
{
    // Before the first span there is none: Qt then answers with the span at
    // the offset itself.
    qsizetype position = place(offset);
    // The character just before a span belongs to the one preceding it. In "ab", line feed, "cd",
    // the paragraph at offset 4 is 3 to 5, so position 2 is looked up and gives 0 to 2. At offset
    // 1 the result would be -1, and the paragraph there is the answer.
    const qsizetype before = span(position, boundaryType).first - 1;
    if (before >= 0)
        position = before;
    return answer(span(position, boundaryType), startOffset, endOffset);
}

QString TMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const
{
    const qsizetype after = span(place(offset), boundaryType).second;
    return answer(span(after, boundaryType), startOffset, endOffset);
}

QRect TMemoAccessible::characterRect(int offset) const
{
    const TMemo* box = memo();
    const MemoText& text = box->text_;
    // The place after the last character is a caret position but has no character, hence an empty
    // rectangle.
    if (offset < 0 || offset >= text.size())
        return {};
    // As wide as the one UTF-16 unit at offset, as Qt measures it.
    const QFontMetrics metrics(box->layout_.font());
    const QRect caret = box->cursorRect(offset);
    const QRect shown(caret.x(), caret.y(), metrics.horizontalAdvance(text.at(offset)),
                      metrics.height());
    // Assistive technology works in screen coordinates, cursorRect in the viewport's. A character
    // scrolled out of view gets a rectangle above or below the box.
    return shown.translated(box->viewport()->mapToGlobal(QPoint(0, 0)));
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    const TMemo* box = memo();
    const MemoText& text = box->text_;
    const QPoint at = box->viewport()->mapFromGlobal(point);
    if (!box->viewport()->rect().contains(at) || text.size() == 0)
        return -1;
    // The nearest caret position is at either edge of the character under
    // the point.
    const qsizetype nearest = box->positionAt(at).position;
    // If a character reaches from x 30 to 40, a point at 38 is nearest to the caret place after
    // it. That place's own character starts at 40 and fails the test below, so the one before is
    // tried next.
    for (const qsizetype start : {nearest, text.previousCharacter(nearest)}) {
        if (start >= text.size() || text.at(start) == u'\n')
            continue;
        const qsizetype row = box->layout_.rowAt(start);
        const qsizetype rowStart = box->layout_.rowStart(row);
        // Kept within the row, since end is turned into a place in this row's shaped line.
        const qsizetype end = std::min(text.nextCharacter(start), box->layout_.rowEnd(row));
        const QTextLine line = box->layout_.shaped(row).lineAt(0);
        const qreal x1 = TMemo::kMargin + line.cursorToX(static_cast<int>(start - rowStart));
        const qreal x2 = TMemo::kMargin + line.cursorToX(static_cast<int>(end - rowStart));
        const QRect caret = box->cursorRect(start);
        // In text read from right to left x1 is the greater, hence min and max. The right edge is
        // left out so that a point between two neighbours belongs to one of them. Points beside or
        // below the text match neither candidate and end in -1.
        if (at.y() >= caret.top() && at.y() <= caret.bottom() && at.x() >= std::min(x1, x2)
            && at.x() < std::max(x1, x2))
            return clampedToInt(start);
    }
    return -1;
}

void TMemoAccessible::scrollToSubstring(int startIndex, int)
{
    TMemo* box = memo();
    const qsizetype row = box->layout_.rowAt(place(startIndex));
    const qsizetype first = box->firstRowShown();
    // A row already in full view causes no scrolling. Otherwise it becomes the top row, or comes
    // as near to it as the scroll bar's range allows, since the bar counts rows.
    if (row < first || row >= first + box->fullRowsShown())
        box->verticalScrollBar()->setValue(clampedToInt(row));
}

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // What Qt says of a plain text box, over the span that offset is in (a
    // line, or a line end): -2 is the caret, -1 and the end the last
    // character. The font is the one drawn, which Qt's names only when the
    // first family asked for is there and its size is in points.
    const TMemo* box = memo();
    const MemoText& text = box->text_;
    const qsizetype size = text.size();
    qsizetype position = offset == -2 ? box->caret_ : offset;
    // In an empty text this gives -1, which the next check turns into the answer for no character:
    // both offsets -1 and no attributes.
    if (position == -1 || position == size)
        position = size - 1;
    if (position < 0 || position > size) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // In "ab", line feed, "cd", offset 1 gives the span 0 to 2 and offset 2, the line feed, gives
    // 2 to 3.
    const qsizetype lineStart = text.lineStart(position);
    const qsizetype lineEnd = text.lineEnd(position);
    *startOffset = clampedToInt(position == lineEnd ? position : lineStart);
    *endOffset = clampedToInt(position == lineEnd ? position + 1 : lineEnd);

    const QFontInfo font(box->layout_.font());
    QString family = font.family();
    // The backslash has to come first: later in the list it would double the backslashes put
    // before the other signs. A family A:B becomes A\:B.
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
        family.replace(special, QString(u'\\') + special);
    QString attributes;
    if (!family.isEmpty())
        attributes += QStringLiteral("font-family:\"%1\";").arg(family);
    if (font.pointSize() > 0)
        attributes += QStringLiteral("font-size:%1pt;").arg(font.pointSize());
    attributes += QStringLiteral("font-weight:%1;")
                      .arg(QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"));
    attributes += QStringLiteral("font-style:%1;")
                      .arg(QLatin1String(font.style() == QFont::StyleItalic    ? "italic"
                                         : font.style() == QFont::StyleOblique ? "oblique"
                                                                               : "normal"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8's text boxes name the line through the text as well; the box
    // draws none.
    attributes += QStringLiteral("text-line-through-type:none;");
#endif
    if (text.slice(lineStart, lineEnd).isRightToLeft())
        attributes += QStringLiteral("writing-mode:rl;");
    attributes += QStringLiteral("text-position:baseline;text-align:left;");
    return attributes;
}

void TMemoAccessible::edit(int startOffset, int endOffset, const QString& text)
{
    TMemo* box = memo();
    // Needed although interface_cast withholds the editing interface: setText doesn't go through
    // it, and a caller may still hold a pointer from before the box became read-only.
    if (box->isReadOnly())
        return;
    const qsizetype from = std::min(place(startOffset), place(endOffset));
    const qsizetype to = std::max(place(startOffset), place(endOffset));
    // Converted before the edit, so that the length recorded for undo is that of the text which
    // really went in.
    const QString inserted = withLineFeeds(text);
    // Sealed before and after the record, so that this edit is an undo step of its own and doesn't
    // join with typing next to it.
    box->history_.seal();
    QString removed = box->change(from, to, inserted);
    box->history_.record({from, inserted.size(), std::move(removed)}, false);
    box->history_.seal();
    box->announceCaret();
}

void TMemoAccessible::deleteText(int startOffset, int endOffset)
{
    edit(startOffset, endOffset, {});
}

void TMemoAccessible::insertText(int offset, const QString& text)
{
    const int at = static_cast<int>(place(offset));
    edit(at, at, text);
}

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    edit(startOffset, endOffset, text);
}

void TMemo::announceEdit(const MemoEdit& edit, QStringView removed)
{
    // Without assistive technology listening no text is copied. An edit that neither removed nor
    // inserted anything is not told.
    if (!QAccessible::isActive() || (edit.removed == 0 && edit.inserted == 0))
        return;
    const int at = clampedToInt(edit.position);
    // The box already holds the new text, so it is read from there, while the old text exists only
    // in removed. Both are cut to kMemoToldText, so a huge paste isn't copied whole for the event.
    const QString inserted =
        text_.copy(edit.position, edit.position + std::min(edit.inserted, kMemoToldText));
    const QString gone = removed.left(kMemoToldText).toString();
    if (edit.removed == 0) {
        QAccessibleTextInsertEvent event(this, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (edit.inserted == 0) {
        QAccessibleTextRemoveEvent event(this, at, gone);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, at, gone, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TMemo::announceCaret()
{
    const bool caretMoved = caret_ != toldCaret_;
    const bool hadSelection = toldCaret_ != toldAnchor_;
    // A selection counts as changed when it appears, vanishes, or has either end moved. From caret
    // and anchor 5, moving the caret alone to 8 sends both events; moving both to 8 sends only the
    // caret's; dropping a selection from 5 to 8 with the caret staying at 8 sends only the
    // selection's.
    const bool selectionChanged = hadSelection != hasSelection()
                                  || (hasSelection() && (caretMoved || anchor_ != toldAnchor_));
    // Noted even when nobody listens, so that assistive technology started later is told of moves
    // from the current place, not from an old one. A second call without a move sends nothing.
    toldCaret_ = caret_;
    toldAnchor_ = anchor_;
    if (!QAccessible::isActive())
        return;
    if (caretMoved) {
        QAccessibleTextCursorEvent event(this, clampedToInt(caret_));
        QAccessible::updateAccessibility(&event);
    }
    if (selectionChanged) {
        QAccessibleTextSelectionEvent event(this, clampedToInt(anchor_), clampedToInt(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace text
