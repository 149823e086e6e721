/*
 * Breaks a memo's lines into screen rows and keeps in starts_ the sorted positions where the rows
 * start, from which row ends and the row of a position are worked out. layOut() builds the list
 * for a font and a width and must come first; after an edit of the text, update() wraps only the
 * edited lines again and moves the later starts. Both go through wrapLine(), which adds up cached
 * character advances. shaped() builds a row's QTextLayout when first asked and keeps it until the
 * next layOut() or update().
 */
#include "MemoLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QTextOption>

namespace {

// Qt's default tab stop distance, in pixels from a row's start.
constexpr qreal kTabStop = 80;
// Rows of blanks or of characters without width would otherwise grow
// without bound, and shaping a row is linear in its length.
constexpr qsizetype kMaxRowLength = 1024;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QChar shownChar(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator ? QChar(u' ') : c;
}

}  // namespace

QString shownText(QStringView row)
{
    QString shown = row.toString();
    for (QChar& c : shown)
        c = shownChar(c);
    return shown;
}

MemoLayout::MemoLayout(const MemoText& text) : text_(text) {}

MemoLayout::~MemoLayout() = default;

void MemoLayout::layOut(const QFont& font, qreal width)
{
    font_ = font;
    // Kerning would make an advance depend on the neighbouring character, while wrapLine() adds up
    // widths measured one at a time.
    font_.setKerning(false);
    metrics_ = std::make_unique<QFontMetricsF>(font_);
    width_ = width;
    // NaN marks a character not yet measured; zero could not, being a real width for some marks.
    bmpAdvances_.assign(0x10000, std::numeric_limits<float>::quiet_NaN());
    otherAdvances_.clear();
    shaped_.clear();
    starts_.clear();
    starts_.reserve(text_.lineCount());
    for (qsizetype line = 0; line < text_.lineCount(); ++line)
        wrapLine(text_.lineStart(line), text_.lineEnd(line), starts_);
}

// text_ must already hold the edit, while starts_ still holds the rows from before it.
void MemoLayout::update(const MemoEdit& edit)
{
    // Shaped rows are kept by row number, which an edit can shift.
    shaped_.clear();
    const auto first =
        std::lower_bound(starts_.begin(), starts_.end(), text_.lineStart(edit.firstLine));
    // The first row after the edited lines, found by where it started
    // before the edit.
    const qsizetype nextLine = edit.firstLine + edit.insertedBreaks + 1;
    // The search needs old positions, so it runs before the starts are moved: with a shift of 3, a
    // line now at 23 is looked up at 20.
    const auto last =
        nextLine < text_.lineCount()
            ? std::lower_bound(first, starts_.end(), text_.lineStart(nextLine) - edit.shift)
            : starts_.end();
    for (auto it = last; it != starts_.end(); ++it)
        *it += edit.shift;

    std::vector<qsizetype> rows;
    for (qsizetype line = edit.firstLine; line < nextLine; ++line)
        wrapLine(text_.lineStart(line), text_.lineEnd(line), rows);
    const auto at = first - starts_.begin();
    const auto old = last - first;
    const auto fresh = static_cast<qsizetype>(rows.size());
    if (fresh > old)
        starts_.insert(starts_.begin() + at + old, fresh - old, 0);
    else
        starts_.erase(starts_.begin() + at + fresh, starts_.begin() + at + old);
    std::copy(rows.begin(), rows.end(), starts_.begin() + at);
}

qsizetype MemoLayout::rowEnd(qsizetype row) const
{
    if (row + 1 == rowCount())
        return text_.size();
    const qsizetype next = starts_[row + 1];
    return text_.at(next - 1) == u'\n' ? next - 1 : next;
}

bool MemoLayout::endsLine(qsizetype row) const
{
    return row + 1 == rowCount() || text_.at(starts_[row + 1] - 1) == u'\n';
}

qsizetype MemoLayout::rowAt(qsizetype position) const
{
    return std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin() - 1;
}

// The end of a wrapped row is also the start of the next, where rowAt() places it, so the last
// position here is before the row's final character. A row of one character still returns its end.
qsizetype MemoLayout::rowLastPosition(qsizetype row) const
{
    const qsizetype end = rowEnd(row);
    if (endsLine(row) || end - 1 <= starts_[row])
        return end;
    return text_.at(end - 1).isLowSurrogate() && end - 2 > starts_[row] ? end - 2 : end - 1;
}

const QTextLayout& MemoLayout::shaped(qsizetype row)
{
    std::shared_ptr<QTextLayout>& layout = shaped_[row];
    if (!layout) {
        layout = std::make_shared<QTextLayout>(shownText(text_.slice(rowStart(row), rowEnd(row))),
                                               font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(kTabStop);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        layout->createLine().setLineWidth(width_);
        layout->endLayout();
    }
    return *layout;
}

// An empty line still gets one row. With a width of 50 and characters 10 wide, "aaa bbb" overflows
// at index 5; the row breaks at 4, after the blank, and measuring starts again there.
void MemoLayout::wrapLine(qsizetype from, qsizetype to, std::vector<qsizetype>& rows)
{
    rows.push_back(from);
    qsizetype rowStart = from;
    qsizetype afterBlank = from;  // where the row may break, after its last blank
    qreal x = 0;
    for (qsizetype at = from; at < to;) {
        const QChar c = text_.at(at);
        const qsizetype length =
            c.isHighSurrogate() && at + 1 < to && text_.at(at + 1).isLowSurrogate() ? 2 : 1;
        // A tab reaches to the next stop: at x = 100 it takes 80 - 20 = 60.
        const qreal w = c == u'\t' ? kTabStop - std::fmod(x, kTabStop) : advance(at, length);
        // Blanks may hang past the edge, as in any word wrap.
        const bool full = at - rowStart >= kMaxRowLength || (!isBlank(c) && x + w > width_);
        // A row takes at least one character however narrow the width, or the loop would not
        // advance.
        if (full && at > rowStart) {
            qsizetype next = afterBlank > rowStart ? afterBlank : at;
            // A mark stays with the character it belongs to.
            while (next - 1 > rowStart && text_.at(next).isMark())
                --next;
            rows.push_back(next);
            rowStart = afterBlank = at = next;
            x = 0;
            continue;
        }
        x += w;
        at += length;
        if (isBlank(c))
            afterBlank = at;
    }
}

qreal MemoLayout::advance(qsizetype at, qsizetype length)
{
    const QChar c = text_.at(at);
    if (length == 1) {
        float& known = bmpAdvances_[c.unicode()];
        if (std::isnan(known))
            known = static_cast<float>(metrics_->horizontalAdvance(shownChar(c)));
        return known;
    }
    const char32_t code = QChar::surrogateToUcs4(c, text_.at(at + 1));
    auto known = otherAdvances_.constFind(code);
    if (known == otherAdvances_.cend())
        known = otherAdvances_.insert(
            code, metrics_->horizontalAdvance(text_.slice(at, at + 2).toString()));
    return *known;
}
