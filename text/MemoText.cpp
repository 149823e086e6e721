#include "MemoText.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace {

// Enough for any character with its marks; a longer cluster is split.
constexpr qsizetype kClusterReach = 64;
// Text added at the end from this length on keeps its own string.
constexpr qsizetype kOwnPiece = 64 * 1024;

enum class Kind { Blank, Word, Sign };

Kind kindOf(QChar c)
{
    if (c.isSpace())
        return Kind::Blank;
    if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_' || c == u'$')
        return Kind::Word;
    return Kind::Sign;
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

qsizetype MemoText::nextWord(qsizetype position) const
{
    qsizetype p = position;
    if (p < size() && kindOf(at(p)) != Kind::Blank) {
        const Kind kind = kindOf(at(p));
        while (p < size() && kindOf(at(p)) == kind)
            ++p;
    }
    while (p < size() && kindOf(at(p)) == Kind::Blank)
        ++p;
    return p;
}

qsizetype MemoText::previousWord(qsizetype position) const
{
    qsizetype p = position;
    while (p > 0 && kindOf(at(p - 1)) == Kind::Blank)
        --p;
    if (p > 0) {
        const Kind kind = kindOf(at(p - 1));
        while (p > 0 && kindOf(at(p - 1)) == kind)
            --p;
    }
    return p;
}

qsizetype MemoText::runStart(qsizetype position) const
{
    const qsizetype start = lineStart(position);
    const qsizetype end = lineEnd(position);
    qsizetype p = std::min(position, end);
    if (p == end && p > start)
        --p;
    if (p == end)
        return p;
    const Kind kind = kindOf(at(p));
    while (p > start && kindOf(at(p - 1)) == kind)
        --p;
    return p;
}

qsizetype MemoText::runEnd(qsizetype position) const
{
    const qsizetype start = runStart(position);
    const qsizetype end = lineEnd(position);
    if (start == end)
        return end;
    const Kind kind = kindOf(at(start));
    qsizetype p = start;
    while (p < end && kindOf(at(p)) == kind)
        ++p;
    return p;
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
