/*
 * Edits and paints plain text in a scroll area, wrapped to the viewport's width. text_ holds the
 * characters and layout_ the rows made from them, so a change goes to text_ first and its MemoEdit
 * then brings layout_, caret and anchor up to date in followEdit. Caret and anchor are offsets
 * into the text; row numbers hold only until the next edit or relayout. The vertical scroll bar
 * counts rows, not pixels. Undo and redo replay steps through the same path as other edits, each
 * giving back the step that reverses it.
 */
#include "Memo.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextCharFormat>

#include "MemoAccessible.h"

namespace text {

namespace {

// Scroll bars and QRect take int while rows are counted in qsizetype; a value too large stops at
// the largest int instead of wrapping round to a negative one.
int clampedToInt(qsizetype value)
{
    return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    // Rows are wrapped to the viewport's width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    installMemoAccessibility();
    // Gives rowHeight_ a value of at least 1 before anything divides by it.
    layOut();
}

TMemo::~TMemo() = default;

// Starts afresh: the edit cannot be undone, and caret and view go to the top. Use replaceAll for a
// change the user can take back.
void TMemo::setPlainText(const QString& text)
{
    const qsizetype before = text_.size();
    // Copied before assign discards the old text, and only when an accessibility client is there
    // to be told, up to kMemoToldText characters.
    const QString removed =
        QAccessible::isActive() ? text_.copy(0, std::min(before, kMemoToldText)) : QString();
    text_.assign(withLineFeeds(text));
    // The steps hold positions in the old text and would cut the new one in the wrong places.
    history_.clear();
    caret_ = anchor_ = 0;
    rowX_ = -1;
    atRowEnd_ = false;
    layOut();
    // After layOut, which sets the range for the new text.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    announceEdit({0, before, text_.size()}, removed);
    announceCaret();
}

void TMemo::appendPlainText(QString text)
{
    QScrollBar* bar = verticalScrollBar();
    // Read before the append, which lengthens the range: afterwards the bar would no longer be at
    // its maximum, and a view at the end would stop following.
    const bool following = bar->value() == bar->maximum();
    const MemoEdit edit = text_.append(withLineFeeds(std::move(text)));
    if (!readOnly_)
        history_.record({edit.position, edit.inserted, {}}, false);
    announceEdit(edit, {});
    // A caret at the very end moves along with the appended text, since followEdit shifts
    // positions at or after the edit; one further up stays where it is.
    followEdit(edit);
    announceCaret();
    if (following)
        bar->setValue(bar->maximum());
}

// Goes through replace, so unlike setPlainText it can be undone and leaves the caret after the new
// text.
void TMemo::replaceAll(const QString& text)
{
    replace(0, text_.size(), withLineFeeds(text), false);
}

void TMemo::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    // Edits to a read-only box are not recorded, so steps kept across the switch could name
    // positions that have since moved.
    history_.clear();
}

QString TMemo::rowText(qsizetype row) const
{
    return text_.slice(layout_.rowStart(row), layout_.rowEnd(row)).toString();
}

// The common path of replace and applyStep. It records no history, which is left to the callers,
// and returns the text taken out so that they can build the reverse step.
QString TMemo::change(qsizetype from, qsizetype to, QStringView text)
{
    QString removed = text_.copy(from, to);
    const MemoEdit edit = text_.replace(from, to, text);
    announceEdit(edit, removed);
    followEdit(edit);
    return removed;
}

void TMemo::followEdit(const MemoEdit& edit)
{
    // First, because the scroll range below is worked out from the new number of rows.
    layout_.update(edit);
    // Positions after the edit move with their text; those inside it go to
    // its end.
    for (qsizetype* position : {&caret_, &anchor_}) {
        // With 4 characters at 10 replaced by 1, a position of 20 becomes 17, one of 12 becomes
        // 11, and one of 10 stays.
        if (*position >= edit.position + edit.removed)
            *position += edit.inserted - edit.removed;
        else if (*position > edit.position)
            *position = edit.position + edit.inserted;
    }
    rowX_ = -1;
    atRowEnd_ = false;
    updateScrollRange();
    viewport()->update();
    caretMoved();
}

void TMemo::replace(qsizetype from, qsizetype to, const QString& text, bool typed)
{
    QString removed = change(from, to, text);
    if (!readOnly_)
        history_.record({from, text.size(), std::move(removed)}, typed);
    // The caret goes after the new text wherever followEdit left it, and the selection ends.
    moveCaret(from + text.size(), false);
}

// Returns the step that reverses this one. Putting "ab" over the 3 characters at 5 gives back
// position 5, length 2 and the 3 characters removed, which undo and redo push on the opposite
// stack.
MemoStep TMemo::applyStep(const MemoStep& step)
{
    QString removed = change(step.position, step.position + step.length, step.text);
    moveCaret(step.position + step.text.size(), false);
    return {step.position, step.text.size(), std::move(removed)};
}

void TMemo::undo()
{
    if (auto step = history_.takeUndo())
        history_.pushRedo(applyStep(*step));
}

void TMemo::redo()
{
    if (auto step = history_.takeRedo())
        history_.pushUndo(applyStep(*step));
}

void TMemo::replaceSelection(const QString& text, bool typed)
{
    // As in Qt's boxes, text that replaces a selection or holds a line end
    // does not join the step before it, but what is typed next joins it.
    const QString lines = withLineFeeds(text);
    if (hasSelection() || lines.contains(u'\n'))
        history_.seal();
    // The caret lies before the anchor when the selection was made backwards, hence min and max.
    // Without a selection the two are equal and this is a plain insertion.
    replace(std::min(anchor_, caret_), std::max(anchor_, caret_), lines, typed);
}

void TMemo::cut()
{
    if (!hasSelection())
        return;
    copy();
    replaceSelection({}, false);
}

void TMemo::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TMemo::paste(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    // mayInsert decides on the clipboard's length before its line ends are converted, and can
    // refuse the paste, which then leaves the selection untouched.
    if (!text.isEmpty() && mayInsert(Insertion::Paste, text.size()))
        replaceSelection(text, true);
}

void TMemo::selectAll()
{
    // The anchor is set first; moveCaret then keeps it and takes the caret to the end.
    anchor_ = 0;
    moveCaret(text_.size(), true);
    selectionToClipboard();
}

QString TMemo::selectedText() const
{
    return text_.copy(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void TMemo::selectionToClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, such as X11, have a selection clipboard. An empty selection leaves what
    // it holds alone.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TMemo::moveCaret(qsizetype position, bool keepAnchor)
{
    moveCaret(Place(position), keepAnchor);
}

// Keeping the anchor extends the selection, otherwise it collapses to the caret. rowX_ is reset
// here, so a caller that wants it kept over the move has to set it again afterwards.
void TMemo::moveCaret(Place place, bool keepAnchor)
{
    caret_ = place.position;
    if (!keepAnchor)
        anchor_ = caret_;
    atRowEnd_ = place.atRowEnd;
    rowX_ = -1;
    ensureCaretVisible();
    restartBlinking();
    viewport()->update();
    caretMoved();
    announceCaret();
}

void TMemo::caretMoved()
{
    // The input method puts its window by the caret and reads the text
    // around it: it is told of every move, as by Qt's boxes.
    updateMicroFocus(Qt::ImQueryInput);
}

// Where a line wraps, one position is both the end of a row and the start of the next. If "abcdef"
// wraps after "abc", position 3 is on row 1, or on row 0 when atRowEnd_ is set. A row that ends
// its line has no such double position.
qsizetype TMemo::cursorRow() const
{
    const qsizetype row = layout_.rowAt(caret_);
    if (atRowEnd_ && row > 0 && layout_.rowStart(row) == caret_ && !layout_.endsLine(row - 1))
        return row - 1;
    return row;
}

int TMemo::caretInRow(qsizetype row) const
{
    // What is being composed is not in text_, so its caret offset is added on top of the offset in
    // the row.
    return static_cast<int>(caret_ - layout_.rowStart(row))
           + (preedit_.isEmpty() ? 0 : preeditCaret_);
}

// Shapes the caret's row anew with the composed text inserted at the caret. text_ and layout_ stay
// untouched, so giving up the composition needs no undoing.
std::unique_ptr<QTextLayout> TMemo::shapedWithPreedit(qsizetype row) const
{
    const qsizetype start = layout_.rowStart(row);
    auto shaped = std::make_unique<QTextLayout>(shownText(text_.slice(start, layout_.rowEnd(row))),
                                                layout_.font());
    shaped->setTextOption(layout_.rowOption(start));
    const int at = static_cast<int>(caret_ - start);
    shaped->setPreeditArea(at, preedit_);
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& attribute : preeditFormats_) {
        const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
        if (attribute.type == QInputMethodEvent::TextFormat && format.isValid())
            formats.append({at + attribute.start, attribute.length, format});
    }
    // An input method that gives no format of its own still shows what it
    // composes apart from the text.
    if (formats.isEmpty()) {
        QTextCharFormat underlined;
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        formats.append({at, static_cast<int>(preedit_.size()), underlined});
    }
    shaped->setFormats(formats);
    shaped->beginLayout();
    // One line only, at the width of the other rows: composing does not change the number of rows.
    shaped->createLine().setLineWidth(layoutWidth_);
    shaped->endLayout();
    return shaped;
}

qreal TMemo::caretX() const
{
    const qsizetype row = cursorRow();
    // A variable rather than an argument, because cursorToX takes a pointer and may move the
    // offset to the nearest valid place.
    int inRow = caretInRow(row);
    if (!preedit_.isEmpty())
        return shapedWithPreedit(row)->lineAt(0).cursorToX(&inRow);
    return layout_.shaped(row).lineAt(0).cursorToX(&inRow);
}

qreal TMemo::xOf(qsizetype position) const
{
    // At a wrap this takes the later row; atRowEnd_ concerns the caret alone.
    const qsizetype row = layout_.rowAt(position);
    int inRow = static_cast<int>(position - layout_.rowStart(row));
    return layout_.shaped(row).lineAt(0).cursorToX(&inRow);
}

QRect TMemo::caretRect() const
{
    // The caret shows at the end of a row it ends, and after what the input
    // method composes.
    const qsizetype row = cursorRow();
    // With row 10 at the top and rows 16 pixels high, row 12 starts at kMargin + 32. Rows above
    // the view give a y above it.
    const int y = kMargin + clampedToInt(row - firstRowShown()) * rowHeight_;
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return {kMargin + static_cast<int>(caretX()), y, std::max(1, width), rowHeight_};
}

QRect TMemo::cursorRect(qsizetype position) const
{
    // The caret's own position needs caretRect, which allows for atRowEnd_ and the composed text.
    if (position == caret_)
        return caretRect();
    const qsizetype row = layout_.rowAt(position);
    const int y = kMargin + clampedToInt(row - firstRowShown()) * rowHeight_;
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return {kMargin + static_cast<int>(xOf(position)), y, std::max(1, width), rowHeight_};
}

// The row is given by the caller, so a position at a wrap can be placed on either of its two rows.
// Computing in qreal needs no clamp to int.
QRectF TMemo::rectAt(qsizetype position, qsizetype row) const
{
    int inRow = static_cast<int>(position - layout_.rowStart(row));
    const qreal x = layout_.shaped(row).lineAt(0).cursorToX(&inRow);
    const qreal y = kMargin + static_cast<qreal>(row - firstRowShown()) * rowHeight_;
    return {kMargin + x, y, 1, static_cast<qreal>(rowHeight_)};
}

TMemo::Place TMemo::positionInRow(qsizetype row, qreal x) const
{
    const int inRow = layout_.shaped(row).lineAt(0).xToCursor(x);
    qsizetype position = std::min(layout_.rowStart(row) + inRow, layout_.rowLastPosition(row));
    // Inside a ligature of two clusters (a Devanagari conjunct) Qt's layout
    // may give a place between a letter and its virama.
    const qsizetype clusterStart = text_.previousCharacter(position);
    // Going back one character and forward again must return to the same place; if it does not,
    // the position is inside a character, and its start is used.
    if (position > 0 && text_.nextCharacter(clusterStart) != position)
        position = clusterStart;
    // A hit on the end of a wrapped row is marked, so the caret shows there and not at the start
    // of the next row.
    return {position, position == layout_.rowEnd(row) && !layout_.endsLine(row)};
}

TMemo::Place TMemo::positionAt(const QPoint& point) const
{
    // The test for the margin is needed because integer division rounds toward zero: a point just
    // above the text would count as row 0 instead of the row before the first one shown.
    const qsizetype shownRow = point.y() < kMargin ? -1 : (point.y() - kMargin) / rowHeight_;
    // The layout must have at least one row, even for an empty text, or the upper bound would lie
    // below the lower one.
    const qsizetype row = std::clamp(firstRowShown() + shownRow, qsizetype(0), rowCount() - 1);
    return positionInRow(row, point.x() - kMargin);
}

void TMemo::ensureCaretVisible()
{
    const qsizetype row = cursorRow();
    const qsizetype first = firstRowShown();
    const qsizetype shown = fullRowsShown();
    // Scrolls no further than needed. With rows 10 to 14 in view, row 17 sets the bar to 17 - 5 +
    // 1 = 13, which shows it as the last full row.
    if (row < first)
        verticalScrollBar()->setValue(clampedToInt(row));
    else if (row >= first + shown)
        verticalScrollBar()->setValue(clampedToInt(row - shown + 1));
}

void TMemo::restartBlinking()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one showing and one hiding, so the timer fires at half of it. Zero or
    // less means no blinking, and the caret stays shown. Each restart gives a full half period
    // with the caret visible.
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void TMemo::layOut()
{
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    layout_.layOut(font(), width);
    layoutWidth_ = width;
    // At least 1, as the height is a divisor in positionAt and fullRowsShown.
    rowHeight_ = std::max(1, QFontMetrics(layout_.font()).height());
    updateScrollRange();
}

void TMemo::updateScrollRange()
{
    const qsizetype shown = fullRowsShown();
    // The largest value puts the last row at the bottom: 100 rows with 20 shown give 0 to 80, and
    // fewer rows than fit give 0.
    verticalScrollBar()->setRange(0, clampedToInt(std::max<qsizetype>(0, rowCount() - shown)));
    verticalScrollBar()->setPageStep(clampedToInt(shown));
}

int TMemo::fullRowsShown() const
{
    // A row cut off at the bottom does not count, so ensureCaretVisible scrolls it fully into
    // view. A viewport lower than one row still counts as showing one.
    return std::max(1, (viewport()->height() - kMargin) / rowHeight_);
}

qsizetype TMemo::firstRowShown() const { return verticalScrollBar()->value(); }

void TMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    const qsizetype caretRow = cursorRow();
    const int caretWidth = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth));
    const qreal blankWidth = QFontMetricsF(layout_.font()).horizontalAdvance(u' ');
    const QRect dirty = event->rect();
    int y = kMargin;
    for (qsizetype row = firstRowShown(); row < rowCount() && y <= dirty.bottom();
         ++row, y += rowHeight_) {
        // Rows above the damaged area are passed over before they are shaped; the loop ends below
        // it.
        if (y + rowHeight_ <= dirty.top())
            continue;
        // The caret's row shows what the input method composes, at the caret.
        std::unique_ptr<QTextLayout> composing;
        if (row == caretRow && !preedit_.isEmpty())
            composing = shapedWithPreedit(row);
        const QTextLayout& shaped = composing ? *composing : layout_.shaped(row);
        const qsizetype start = layout_.rowStart(row);
        const qsizetype end = layout_.rowEnd(row);
        const QPointF at(kMargin, y);
        QList<QTextLayout::FormatRange> ranges;
        // Both ranges leave out their end, so a selection that merely touches the row adds
        // nothing. The format's offsets count from the row's start.
        if (from < end && to > start) {
            const qsizetype first = std::max(from, start);
            ranges.append(QTextLayout::FormatRange{static_cast<int>(first - start),
                                                   static_cast<int>(std::min(to, end) - first),
                                                   selected});
        }
        shaped.draw(&painter, at, ranges);
        // A selected line end shows as a blank's width of highlight, after
        // the line's end: left of it in a line read from right to left.
        if (layout_.endsLine(row) && end < text_.size() && from <= end && to > end) {
            int last = static_cast<int>(end - start);
            const qreal x = shaped.lineAt(0).cursorToX(&last);
            const bool rtl = shaped.textOption().textDirection() == Qt::RightToLeft;
            painter.fillRect(
                QRectF(kMargin + (rtl ? x - blankWidth : x), y, blankWidth, rowHeight_),
                palette().brush(QPalette::Highlight));
        }
        if (row == caretRow && caretShown_ && hasFocus()
            && (preedit_.isEmpty() || preeditCaretShown_))
            shaped.drawCursor(&painter, at, caretInRow(row), caretWidth);
    }
}

void TMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone leaves the wrapping as it is, which spares laying out the whole
    // text.
    if (viewport()->width() - 2 * kMargin == layoutWidth_) {
        updateScrollRange();
        return;
    }
    // The text at the top of the view stays there.
    const qsizetype top = layout_.rowStart(firstRowShown());
    layOut();
    // Another width gives the rows other numbers, so the place is kept as a text position and
    // looked up again.
    verticalScrollBar()->setValue(clampedToInt(layout_.rowAt(top)));
}

void TMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Another font changes both the wrapping and the row height.
    if (event->type() == QEvent::FontChange)
        layOut();
}

void TMemo::scrollContentsBy(int, int)
{
    viewport()->update();
    // The caret moved on the screen: the input method's window follows it.
    caretMoved();
}

void TMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(caretRect());
    } else if (event->timerId() == dragScroll_.timerId()) {
        // The pointer's position is asked for, since a mouse held still sends no move events while
        // the text should go on scrolling.
        dragAlong(viewport()->mapFromGlobal(QCursor::pos()));
    } else if (event->timerId() == tripleClick_.timerId()) {
        // The timer would go on firing; it is stopped to serve once, as the end of the wait for a
        // third click.
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // After the base class, and with the focus already held, which restartBlinking checks before
    // it starts the timer.
    restartBlinking();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // The caret goes away with the focus; paintEvent still draws the selection, which does not
    // depend on it.
    caretShown_ = false;
    viewport()->update();
}

}  // namespace text
