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
// Rows kept shaped: a few screens' worth.
constexpr qsizetype kShapedRowsKept = 256;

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
    font_.setKerning(false);
    metrics_ = std::make_unique<QFontMetricsF>(font_);
    width_ = width;
    bmpAdvances_.assign(0x10000, -1);
    otherAdvances_.clear();
    widestAscii_ = 0;
    for (char16_t c = u' '; c <= u'~'; ++c)
        widestAscii_ = std::max(widestAscii_, measure(c));
    shaped_.clear();
    // Released, not only emptied: the rows of a value that was cleared
    // away would otherwise stay held.
    starts_ = std::vector<qsizetype>();
    wrapLines(0, text_.size(), starts_);
}

void MemoLayout::update(const MemoEdit& edit)
{
    shaped_.clear();
    // The edited lines, from the start of the first to the end of the last.
    const qsizetype from = text_.lineStart(edit.position);
    const qsizetype to = text_.lineEnd(edit.position + edit.inserted);
    const qsizetype shift = edit.inserted - edit.removed;
    const auto first = std::lower_bound(starts_.begin(), starts_.end(), from);
    // The rows that follow started one line feed later before the edit.
    const auto last =
        to < text_.size() ? std::lower_bound(first, starts_.end(), to + 1 - shift) : starts_.end();
    for (auto it = last; it != starts_.end(); ++it)
        *it += shift;

    if (last == starts_.end()) {
        // Text added at the end (a pick, the log) wraps straight into place.
        starts_.erase(first, last);
        wrapLines(from, to, starts_);
        return;
    }
    std::vector<qsizetype> rows;
    wrapLines(from, to, rows);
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

qsizetype MemoLayout::rowLastPosition(qsizetype row) const
{
    const qsizetype end = rowEnd(row);
    if (endsLine(row) || end - 1 <= starts_[row])
        return end;
    return text_.at(end - 1).isLowSurrogate() && end - 2 > starts_[row] ? end - 2 : end - 1;
}

const QTextLayout& MemoLayout::shaped(qsizetype row)
{
    // Scrolling through millions of rows must not keep each one shaped.
    if (shaped_.size() >= kShapedRowsKept && !shaped_.contains(row))
        shaped_.clear();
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

void MemoLayout::wrapLines(qsizetype from, qsizetype to, std::vector<qsizetype>& rows)
{
    // A row per line at least: room for many lines at once rather than by
    // repeated doubling, still doubling for a line at a time.
    const auto needed = rows.size() + static_cast<std::size_t>(text_.lineFeeds(from, to)) + 1;
    if (needed > rows.capacity())
        rows.reserve(std::max(needed, 2 * rows.capacity()));
    for (qsizetype start = from;;) {
        const qsizetype end = text_.lineEnd(start);
        wrapLine(start, text_.slice(start, end), rows);
        if (end >= to)
            return;
        start = end + 1;
    }
}

void MemoLayout::wrapLine(qsizetype from, QStringView line, std::vector<qsizetype>& rows)
{
    rows.push_back(from);
    if (fitsAsPrintableAscii(line))
        return;
    const QChar* const text = line.data();
    const qsizetype length = line.size();
    qsizetype rowStart = 0;
    qsizetype afterBlank = 0;  // where the row may break, after its last blank
    qreal x = 0;
    for (qsizetype at = 0; at < length;) {
        const char16_t c = text[at].unicode();
        const bool blank = c == u' ' || c == u'\t';
        qsizetype units = 1;
        qreal w;
        if (c == u'\t') {
            w = kTabStop - std::fmod(x, kTabStop);
        } else if (QChar::isHighSurrogate(c) && at + 1 < length
                   && QChar::isLowSurrogate(text[at + 1].unicode())) {
            units = 2;
            w = pairAdvance(QChar::surrogateToUcs4(c, text[at + 1].unicode()));
        } else {
            w = bmpAdvances_[c];
            if (w < 0)
                w = measure(c);
        }
        // Blanks may hang past the edge, as in any word wrap.
        const bool full = at - rowStart >= kMaxRowLength || (!blank && x + w > width_);
        if (full && at > rowStart) {
            qsizetype next = afterBlank > rowStart ? afterBlank : at;
            // A mark stays with the character it belongs to.
            while (next - 1 > rowStart && text[next].isMark())
                --next;
            rows.push_back(from + next);
            rowStart = afterBlank = at = next;
            x = 0;
            continue;
        }
        x += w;
        at += units;
        if (blank)
            afterBlank = at;
    }
}

bool MemoLayout::fitsAsPrintableAscii(QStringView line) const
{
    // Most lines of a script or of a value picked in lines are short and
    // plain: they need no character's own advance.
    if (line.size() * widestAscii_ > width_)
        return false;
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

qreal MemoLayout::measure(char16_t c)
{
    const float advance = static_cast<float>(metrics_->horizontalAdvance(shownChar(QChar(c))));
    bmpAdvances_[c] = advance;
    return advance;
}

qreal MemoLayout::pairAdvance(char32_t code)
{
    auto known = otherAdvances_.constFind(code);
    if (known == otherAdvances_.cend())
        known =
            otherAdvances_.insert(code, metrics_->horizontalAdvance(QString::fromUcs4(&code, 1)));
    return *known;
}
