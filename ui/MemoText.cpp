/*
 * Holds a text as one string and keeps starts_, the sorted positions of its line starts, in step
 * with it. assign(), replace() and append() change the string first and then let indexLines() add
 * a start after each new line feed; the latter two return a MemoEdit, from which a layout can tell
 * which lines to wrap again. The caret and word moves only read the text, finding lines by binary
 * search and telling runs apart by kindOf().
 */
#include "MemoText.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace {

// Enough for any character with its marks; a longer cluster is split.
constexpr qsizetype kClusterReach = 64;

enum class Kind { Blank, Word, Sign };

// Surrogates count as word characters, so a run never ends between the halves of a pair. A line
// feed is a space and so a blank.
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
    // Taken after data(), which may detach the string and move its characters.
    const QChar* end = text.constData() + text.size();
    for (const QChar* in = out; in != end; ++in) {
        if (*in != u'\r') {
            *out++ = *in;
            continue;
        }
        *out++ = u'\n';
        // CR LF gives one line feed, while CR CR LF gives two.
        if (in + 1 != end && in[1] == u'\n')
            ++in;
    }
    text.truncate(out - text.constData());
    return text;
}

MemoText::MemoText() : starts_{0} {}

qsizetype MemoText::lineAt(qsizetype position) const
{
    return std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin() - 1;
}

qsizetype MemoText::nextCharacter(qsizetype position) const
{
    if (position >= size())
        return size();
    if (at(position) == u'\n')
        return position + 1;
    const qsizetype end = std::min(lineEnd(lineAt(position)), position + kClusterReach);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, slice(position, end));
    // At least one step, so that the caret moves even when the finder reports no boundary.
    return position + std::max<qsizetype>(1, clusters.toNextBoundary());
}

qsizetype MemoText::previousCharacter(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (at(position - 1) == u'\n')
        return position - 1;
    const qsizetype start = std::max(lineStart(lineAt(position)), position - kClusterReach);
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
    // Blanks include line feeds, so the move can cross lines: from 0 in "ab", line feed, "cd" it
    // goes to 3.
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
    const qsizetype line = lineAt(position);
    const qsizetype start = lineStart(line);
    qsizetype p = std::min(position, lineEnd(line));
    // At the end of a line the run before it counts; an empty line has none and gives its own
    // start.
    if (p == lineEnd(line) && p > start)
        --p;
    if (p == lineEnd(line))
        return p;
    const Kind kind = kindOf(at(p));
    while (p > start && kindOf(at(p - 1)) == kind)
        --p;
    return p;
}

qsizetype MemoText::runEnd(qsizetype position) const
{
    const qsizetype start = runStart(position);
    const qsizetype end = lineEnd(lineAt(position));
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
    text_ = std::move(text);
    starts_.assign(1, 0);
    indexLines(1, 0, size());
}

MemoEdit MemoText::replace(qsizetype from, qsizetype to, QStringView text)
{
    MemoEdit edit;
    edit.firstLine = lineAt(from);
    // Both lines are looked up before the text changes, while starts_ still matches it. Replacing
    // 1 to 4 of "ab", line feed, "cd" by "X" removes one break and gives a shift of 1 - 3 = -2.
    const qsizetype lastLine = lineAt(to);
    edit.removedBreaks = lastLine - edit.firstLine;
    edit.shift = text.size() - (to - from);
    text_.replace(from, to - from, text.data(), text.size());

    // Lines after the edit keep their starts, moved; the edit's own line
    // feeds are found again.
    const auto firstRemoved = starts_.begin() + edit.firstLine + 1;
    const auto after = starts_.erase(firstRemoved, firstRemoved + edit.removedBreaks);
    for (auto it = after; it != starts_.end(); ++it)
        *it += edit.shift;
    const qsizetype before = lineCount();
    indexLines(edit.firstLine + 1, from, from + text.size());
    edit.insertedBreaks = lineCount() - before;
    return edit;
}

MemoEdit MemoText::append(QStringView text)
{
    const qsizetype from = size();
    const qsizetype before = lineCount();
    if (from > 0)
        text_ += u'\n';
    text_ += text;
    // The search begins at the old end so that the separating line feed is found too: "cd" added
    // to "ab" gives a start at 3 and a shift of 3.
    indexLines(before, from, size());
    return {before - 1, 0, lineCount() - before, size() - from};
}

void MemoText::indexLines(qsizetype fromLine, qsizetype from, qsizetype to)
{
    std::vector<qsizetype> found;
    const QStringView part = slice(from, to);
    for (qsizetype at = part.indexOf(u'\n'); at >= 0; at = part.indexOf(u'\n', at + 1))
        found.push_back(from + at + 1);
    starts_.insert(starts_.begin() + fromLine, found.begin(), found.end());
}
