#include "MemoText.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace text {

namespace {

// Enough for any character with its marks; a longer cluster is split.
constexpr qsizetype kClusterReach = 64;
// Text added at the end from this length on keeps its own string.
constexpr qsizetype kOwnPiece = 64 * 1024;
// How much of a line a word step looks at first: a MiB line without a
// blank is searched in growing windows, not at once.
constexpr qsizetype kWordWindow = 256;

// What a word step goes over at once: a word, a run of signs, or blanks.
// A '$' joins the words beside it, so that an SQL name such as
// rdb$relation_name is one word.
enum class Kind { Blank, Word, Dollar, Mark, Sign };

char32_t codeAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

Kind kindOf(char32_t c)
{
    if (QChar::isSpace(c))
        return Kind::Blank;
    if (c == u'$')
        return Kind::Dollar;
    // A mark that starts a segment (after a line feed, or after a letter
    // QTextBoundaryFinder does not join it to) is part of the word.
    if (QChar::isMark(c))
        return Kind::Mark;
    if (QChar::isLetterOrNumber(c) || c == u'_')
        return Kind::Word;
    return Kind::Sign;
}

// Whether a segment of kind next continues a run that has so far gone over
// segments up to one of kind last.
bool continues(Kind run, Kind last, Kind next)
{
    if (run == Kind::Sign)
        return next == Kind::Sign;
    if (run == Kind::Blank)
        return next == Kind::Blank;
    return next == Kind::Dollar || next == Kind::Mark || last == Kind::Mark
           || (last == Kind::Dollar && next == Kind::Word);
}

// The word segments of text as QTextBoundaryFinder finds them (a word of a
// script without blanks, such as Thai, by its dictionary; an ideograph
// alone), each with its kind.
struct Segment {
    qsizetype start;
    qsizetype end;
    Kind kind;
};

// An ASCII sign always ends a word, as in Qt's boxes: in SQL a quote, a
// full stop or a colon beside a letter is not part of a word (QTextBoundary
// Finder keeps "don't", "t.name" and "1.25" whole).
bool isAsciiSign(QChar c)
{
    return c.unicode() < 0x80 && c.isPunct() ? c != u'_' : c.isSymbol() && c.unicode() < 0x80;
}

std::vector<Segment> segmentsOf(QStringView text)
{
    std::vector<Segment> segments;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    const auto add = [&](qsizetype start, qsizetype end) {
        if (end > start)
            segments.push_back({start, end, kindOf(codeAt(text, start))});
    };
    for (qsizetype start = 0; start < text.size();) {
        words.setPosition(start);
        qsizetype end = words.toNextBoundary();
        if (end <= start)
            end = text.size();
        qsizetype from = start;
        for (qsizetype at = start; at < end; ++at) {
            if (end - start > 1 && isAsciiSign(text[at])) {
                add(from, at);
                add(at, at + 1);
                from = at + 1;
            }
        }
        add(from, end);
        start = end;
    }
    return segments;
}

}  // namespace

QString withLineFeeds(QString text)
{
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return text;
    // In place: the text only shrinks, and a value of tens of MiB is not
    // copied again.
    QChar* out = text.data() + cr;
    const QChar* end = text.constData() + text.size();
    for (const QChar* in = out; in != end; ++in) {
        if (*in != u'\r') {
            *out++ = *in;
            continue;
        }
        *out++ = u'\n';
        if (in + 1 != end && in[1] == u'\n')
            ++in;
    }
    text.truncate(out - text.constData());
    return text;
}

MemoText::MemoText() : pieces_(1), starts_{0} {}

std::size_t MemoText::pieceAt(qsizetype position) const
{
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position)
                                    - starts_.begin() - 1);
}

QChar MemoText::at(qsizetype position) const
{
    const std::size_t piece = pieceAt(position);
    const qsizetype local = position - starts_[piece];
    return local < pieces_[piece].size() ? pieces_[piece].at(local) : QChar(u'\n');
}

QString MemoText::text() const { return pieces_.size() == 1 ? pieces_.front() : copy(0, size()); }

QString MemoText::copy(qsizetype from, qsizetype to) const
{
    QString part;
    part.reserve(to - from);
    for (std::size_t piece = pieceAt(from); from < to; ++piece) {
        const qsizetype end = std::min(to, pieceEnd(piece));
        part += slice(from, end);
        if (end < to)
            part += u'\n';
        from = end + 1;
    }
    return part;
}

QStringView MemoText::slice(qsizetype from, qsizetype to) const
{
    const std::size_t piece = pieceAt(from);
    return QStringView(pieces_[piece]).sliced(from - starts_[piece], to - from);
}

qsizetype MemoText::lineFeeds(qsizetype from, qsizetype to) const
{
    qsizetype count = 0;
    for (std::size_t piece = pieceAt(from); from < to; ++piece) {
        const qsizetype end = std::min(to, pieceEnd(piece));
        count += slice(from, end).count(u'\n') + (end < to ? 1 : 0);
        from = end + 1;
    }
    return count;
}

qsizetype MemoText::lineStart(qsizetype position) const
{
    // A piece starts a line.
    const std::size_t piece = pieceAt(position);
    const QStringView before = QStringView(pieces_[piece]).first(position - starts_[piece]);
    return starts_[piece] + before.lastIndexOf(u'\n') + 1;
}

qsizetype MemoText::lineEnd(qsizetype position) const
{
    const std::size_t piece = pieceAt(position);
    const qsizetype feed = pieces_[piece].indexOf(u'\n', position - starts_[piece]);
    return feed < 0 ? pieceEnd(piece) : starts_[piece] + feed;
}

qsizetype MemoText::nextCharacter(qsizetype position) const
{
    if (position >= size())
        return size();
    if (at(position) == u'\n')
        return position + 1;
    const qsizetype end = std::min(lineEnd(position), position + kClusterReach);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, slice(position, end));
    return position + std::max<qsizetype>(1, clusters.toNextBoundary());
}

qsizetype MemoText::previousCharacter(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (at(position - 1) == u'\n')
        return position - 1;
    const qsizetype start = std::max(lineStart(position), position - kClusterReach);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, slice(start, position));
    clusters.toEnd();
    const qsizetype boundary = clusters.toPreviousBoundary();
    return boundary >= 0 && start + boundary < position ? start + boundary : position - 1;
}

qsizetype MemoText::runAfter(qsizetype position) const
{
    const qsizetype end = lineEnd(position);
    if (position >= end)
        return end;
    // From a little before, so that the segment position is in is whole.
    const qsizetype from = std::max(lineStart(position), position - kClusterReach);
    for (qsizetype window = kWordWindow;; window *= 2) {
        const qsizetype to = std::min(end, position + window);
        const std::vector<Segment> segments = segmentsOf(slice(from, to));
        const qsizetype at = position - from;
        auto it = std::find_if(segments.begin(), segments.end(),
                               [at](const Segment& s) { return s.end > at; });
        const Kind run = it->kind == Kind::Dollar || it->kind == Kind::Mark ? Kind::Word : it->kind;
        Kind last = it->kind;
        for (++it; it != segments.end() && continues(run, last, it->kind); ++it)
            last = it->kind;
        // A run that reaches the window's end may go on beyond it.
        if (it != segments.end() || to == end)
            return it != segments.end() ? from + it->start : to;
    }
}

qsizetype MemoText::runBefore(qsizetype position) const
{
    const qsizetype start = lineStart(position);
    if (position <= start)
        return start;
    const qsizetype to = std::min(lineEnd(position), position + kClusterReach);
    for (qsizetype window = kWordWindow;; window *= 2) {
        const qsizetype from = std::max(start, position - window);
        const std::vector<Segment> segments = segmentsOf(slice(from, to));
        const qsizetype at = position - from;
        auto it = std::find_if(segments.rbegin(), segments.rend(),
                               [at](const Segment& s) { return s.start < at; });
        const Kind run = it->kind == Kind::Dollar || it->kind == Kind::Mark ? Kind::Word : it->kind;
        Kind last = it->kind;
        for (++it; it != segments.rend() && continues(run, last, it->kind); ++it)
            last = it->kind;
        if (it != segments.rend() || from == start)
            return it != segments.rend() ? from + it->end : from;
    }
}

bool MemoText::isBlank(qsizetype position) const
{
    return position < size() && kindOf(at(position).unicode()) == Kind::Blank;
}

qsizetype MemoText::nextWord(qsizetype position) const
{
    // As in Qt's boxes, a line end is a step of its own.
    if (position >= size() || at(position) == u'\n')
        return std::min(position + 1, size());
    qsizetype p = isBlank(position) ? position : runAfter(position);
    // The blanks after the word belong to the step.
    while (isBlank(p) && at(p) != u'\n')
        ++p;
    return p;
}

qsizetype MemoText::previousWord(qsizetype position) const
{
    if (position <= 0 || at(position - 1) == u'\n')
        return std::max<qsizetype>(position - 1, 0);
    qsizetype p = position;
    while (p > 0 && isBlank(p - 1) && at(p - 1) != u'\n')
        --p;
    return p > 0 && at(p - 1) != u'\n' ? runBefore(p) : p;
}

qsizetype MemoText::runStart(qsizetype position) const
{
    const qsizetype start = lineStart(position);
    const qsizetype end = lineEnd(position);
    // At the line's end, the run before it.
    const qsizetype p = std::min(position, end);
    if (p == end)
        return p > start ? runBefore(p) : p;
    if (isBlank(p)) {
        qsizetype q = p;
        while (q > start && isBlank(q - 1))
            --q;
        return q;
    }
    // The run that holds p starts where the run before its end starts.
    return runBefore(runAfter(p));
}

qsizetype MemoText::runEnd(qsizetype position) const
{
    const qsizetype start = runStart(position);
    const qsizetype end = lineEnd(position);
    if (start == end)
        return end;
    if (isBlank(start)) {
        qsizetype q = start;
        while (q < end && isBlank(q))
            ++q;
        return q;
    }
    return runAfter(start);
}

void MemoText::assign(QString text)
{
    pieces_.assign(1, std::move(text));
    starts_.assign(1, 0);
}

MemoEdit MemoText::replace(qsizetype from, qsizetype to, QStringView text)
{
    const std::size_t piece = pieceAt(from);
    join(piece, pieceAt(to));
    pieces_[piece].replace(from - starts_[piece], to - from, text.data(), text.size());
    const qsizetype shift = text.size() - (to - from);
    for (std::size_t next = piece + 1; next < starts_.size(); ++next)
        starts_[next] += shift;
    return {from, to - from, text.size()};
}

MemoEdit MemoText::append(QString text)
{
    const qsizetype from = size();
    if (from == 0) {
        pieces_.back() = std::move(text);
    } else if (text.size() >= kOwnPiece || pieces_.back().size() >= kOwnPiece) {
        starts_.push_back(from + 1);
        pieces_.push_back(std::move(text));
    } else {
        pieces_.back() += u'\n';
        pieces_.back() += text;
    }
    return {from, 0, size() - from};
}

void MemoText::join(std::size_t first, std::size_t last)
{
    if (first == last)
        return;
    QString joined = copy(starts_[first], pieceEnd(last));
    pieces_[first] = std::move(joined);
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                  pieces_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                  starts_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

}  // namespace text
