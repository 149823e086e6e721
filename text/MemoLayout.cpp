#include "MemoLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextOption>

namespace text {

namespace {

// Qt's default tab stop distance, in pixels from a row's start.
constexpr qreal kTabStop = 80;
// Rows of blanks or of characters without width would otherwise grow
// without bound, and shaping a row is linear in its length.
constexpr qsizetype kMaxRowLength = 1024;
// What advances_ holds for a character that is shaped with its neighbours.
constexpr float kShaped = -2;
// Rows kept shaped: a few screens' worth.
constexpr qsizetype kShapedRowsKept = 256;
// A run of characters that shape together is measured in pieces of about
// this length: a MiB of Arabic without a blank is not shaped at once.
constexpr qsizetype kRunLength = 48;
// Enough for any character with its marks; a longer cluster is split.
constexpr qsizetype kClusterReach = 64;
// Where a row may break is looked for this far back from where it is full
// first, and in the whole row only when there is none so near.
constexpr qsizetype kBreakReach = 12;
// How far past the first character that does not fit wrapping a row reads:
// the rest of a run shaped together, a cluster's reach, the context of a
// break place.
constexpr qsizetype kReadAhead = kRunLength + kClusterReach + 8;
// Runs measured and remembered, until there are this many.
constexpr qsizetype kRunsKept = 64 * 1024;

QChar shownChar(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator ? QChar(u' ') : c;
}

// Whether a character is drawn with its own advance whatever stands beside
// it (kerning is off): letters of the scripts that neither join, nor reorder,
// nor take marks by themselves, signs, digits and blanks. The others (marks,
// joiners, Arabic, the Indic scripts, Thai, Hangul jamo, any character
// outside the BMP) are shaped with their neighbours.
bool drawnAlone(char16_t c)
{
    static const std::array<bool, 0x10000> table = [] {
        std::array<bool, 0x10000> alone{};
        for (char32_t code = 0; code < 0x10000; ++code) {
            if (QChar::isSurrogate(code) || QChar::isMark(code)
                || QChar::category(code) == QChar::Other_Format
                || QChar::joiningType(code) != QChar::Joining_None)
                continue;
            switch (QChar::script(code)) {
            case QChar::Script_Common:
            case QChar::Script_Latin:
            case QChar::Script_Greek:
            case QChar::Script_Cyrillic:
            case QChar::Script_Armenian:
            case QChar::Script_Georgian:
            case QChar::Script_Han:
            case QChar::Script_Hiragana:
            case QChar::Script_Katakana:
            case QChar::Script_Bopomofo:
                alone[code] = true;
                break;
            case QChar::Script_Hangul:
                // Syllables and compatibility jamo; the conjoining jamo
                // build syllables.
                alone[code] =
                    (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0x3130 && code <= 0x318F);
                break;
            default:
                break;
            }
        }
        return alone;
    }();
    return table[c];
}

// Whether the character at `at` changes how the one before it is drawn: a
// mark, a joiner, a variation selector, an emoji modifier or a tag.
bool extendsPrevious(QStringView line, qsizetype at)
{
    const QChar c = line[at];
    if (drawnAlone(c.unicode()) || c.isLowSurrogate())
        return false;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, line[at + 1]);
    return QChar::isMark(code) || QChar::category(code) == QChar::Other_Format
           || (code >= 0x1F3FB && code <= 0x1F3FF);
}

// Whether the character at `at` starts a cluster of its own, drawn alone.
bool aloneAt(QStringView line, qsizetype at)
{
    return drawnAlone(line[at].unicode())
           && (at + 1 == line.size() || !extendsPrevious(line, at + 1));
}

// The script of the character at `at`; an emoji's is Common.
QChar::Script scriptAt(QStringView line, qsizetype at)
{
    const QChar c = line[at];
    if (c.isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
        return QChar::script(QChar::surrogateToUcs4(c, line[at + 1]));
    return c.script();
}

// Whether the character at `at`, neither a mark nor a joiner, still belongs
// to the cluster before it: an emoji after a zero width joiner, the second
// regional indicator of a flag.
bool inCluster(QStringView line, qsizetype at)
{
    if (line[at - 1].unicode() == 0x200D)
        return true;
    const auto regional = [line](qsizetype i) {
        if (i < 1 || !line[i].isLowSurrogate() || !line[i - 1].isHighSurrogate())
            return false;
        const char32_t code = QChar::surrogateToUcs4(line[i - 1], line[i]);
        return code >= 0x1F1E6 && code <= 0x1F1FF;
    };
    if (at + 1 >= line.size() || !regional(at + 1))
        return false;
    // Indicators pair from the first of a row of them.
    qsizetype before = 0;
    while (regional(at - 1 - 2 * before))
        ++before;
    return before % 2 == 1;
}

// Whether a run may be cut after c without changing how the letters beside
// the cut are drawn: c does not join the letter after it.
bool endsJoining(QChar c)
{
    const QChar::JoiningType joining = c.joiningType();
    return joining == QChar::Joining_None || joining == QChar::Joining_Right;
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
    advances_.assign(0x10000, kUnmeasured);
    runs_.clear();
    widestAscii_ = 0;
    for (char16_t c = u' '; c <= u'~'; ++c)
        widestAscii_ = std::max<qreal>(widestAscii_, aloneAdvance(c));
    shaped_.clear();
    directions_.clear();
    // Released, not only emptied: the rows of a value that was cleared
    // away would otherwise stay held.
    starts_ = std::vector<qsizetype>();
    starts_.reserve(static_cast<std::size_t>(text_.lineFeeds(0, text_.size())) + 1);
    wrapFrom(0, [this](qsizetype start) {
        starts_.push_back(start);
        return true;
    });
}

void MemoLayout::update(const MemoEdit& edit)
{
    shaped_.clear();
    directions_.clear();
    const qsizetype shift = edit.inserted - edit.removed;
    const qsizetype editEnd = edit.position + edit.inserted;
    // The row before the edited one may now take a word of it, or give one
    // to it; a row before that only if wrapping it read as far as the edit.
    auto first = std::upper_bound(starts_.begin(), starts_.end(), edit.position) - 1;
    const qsizetype lineStart = text_.lineStart(edit.position);
    if (*first > lineStart) {
        --first;
        const QStringView line = text_.slice(lineStart, text_.lineEnd(lineStart));
        while (*first > lineStart) {
            qsizetype full = -1;
            nextRowStart(line, *(first - 1) - lineStart, &full);
            // A row that fits to the line's end read as far as the edit.
            if (full >= 0 && lineStart + full + kReadAhead < edit.position)
                break;
            --first;
        }
    }
    const qsizetype from = *first;
    // The old rows after the removed text, at their old positions.
    auto search = std::lower_bound(first + 1, starts_.end(), edit.position + edit.removed);
    if (search == starts_.end()) {
        // Text added at the end (a pick, the log) wraps straight into place.
        starts_.erase(first, starts_.end());
        const auto needed =
            starts_.size() + static_cast<std::size_t>(text_.lineFeeds(from, text_.size())) + 1;
        if (needed > starts_.capacity())
            starts_.reserve(std::max(needed, 2 * starts_.capacity()));
        wrapFrom(from, [this](qsizetype start) {
            starts_.push_back(start);
            return true;
        });
        return;
    }
    // Wraps until a row starts where an old row started in the same text
    // after the edit: from there on the rows are the old ones, moved.
    std::vector<qsizetype> fresh;
    auto old = starts_.end();
    wrapFrom(from, [&](qsizetype start) {
        if (start >= editEnd && !fresh.empty()) {
            search = std::lower_bound(search, starts_.end(), start - shift);
            if (search != starts_.end() && *search == start - shift) {
                old = search;
                return false;
            }
        }
        fresh.push_back(start);
        return true;
    });
    for (auto it = old; it != starts_.end(); ++it)
        *it += shift;
    const auto at = first - starts_.begin();
    const auto replaced = old - first;
    const auto count = static_cast<qsizetype>(fresh.size());
    if (count > replaced)
        starts_.insert(starts_.begin() + at + replaced, count - replaced, 0);
    else
        starts_.erase(starts_.begin() + at + count, starts_.begin() + at + replaced);
    std::copy(fresh.begin(), fresh.end(), starts_.begin() + at);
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
    // A blank a row broke after hangs past the edge: the caret stays before
    // it, as in Qt's boxes.
    return text_.at(end - 1).isSpace() ? end - 1 : end;
}

bool MemoLayout::isRightToLeft(qsizetype position)
{
    // By rows: each row shown asks, and looking for its line's start or end
    // in a MiB line at every row would read the line again and again.
    const qsizetype row = rowAt(position);
    auto known = directions_.constFind(row);
    if (known != directions_.cend())
        return *known;
    qsizetype first = row;
    bool rtl = false;
    for (;; --first) {
        if (first != row) {
            known = directions_.constFind(first);
            if (known != directions_.cend()) {
                rtl = *known;
                break;
            }
        }
        const qsizetype start = starts_[first];
        if (start == 0 || text_.at(start - 1) == u'\n') {
            rtl = lineIsRightToLeft(start);
            break;
        }
    }
    directions_.insert(row, rtl);
    return rtl;
}

bool MemoLayout::lineIsRightToLeft(qsizetype start) const
{
    // The first strong character decides, as QString::isRightToLeft does.
    for (qsizetype at = start; at < text_.size();) {
        const QChar c = text_.at(at);
        if (c == u'\n')
            return false;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text_.size() && text_.at(at + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text_.at(at + 1));
        switch (QChar::direction(code)) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
        at += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return false;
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
        layout->setTextOption(rowOption(rowStart(row)));
        layout->setCacheEnabled(true);
        layout->beginLayout();
        layout->createLine().setLineWidth(width_);
        layout->endLayout();
    }
    return *layout;
}

QTextOption MemoLayout::rowOption(qsizetype position)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop);
    // A row takes its line's direction, as a paragraph of Qt's boxes does:
    // a wrapped Arabic line's rows all start at the right.
    option.setTextDirection(isRightToLeft(position) ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

void MemoLayout::wrapFrom(qsizetype start, const std::function<bool(qsizetype)>& row)
{
    for (qsizetype lineStart = text_.lineStart(start);;) {
        const qsizetype lineEnd = text_.lineEnd(lineStart);
        const QStringView line = text_.slice(lineStart, lineEnd);
        qsizetype at = start - lineStart;
        if (at == 0 && fitsAsPrintableAscii(line)) {
            if (!row(lineStart))
                return;
        } else {
            do {
                if (!row(lineStart + at))
                    return;
                at = nextRowStart(line, at);
            } while (at < line.size());
        }
        if (lineEnd >= text_.size())
            return;
        start = lineStart = lineEnd + 1;
    }
}

qsizetype MemoLayout::nextRowStart(QStringView line, qsizetype rowStart, qsizetype* fullAt)
{
    const qsizetype length = line.size();
    qreal x = 0;
    qsizetype full = -1;  // where the first character that does not fit starts
    for (qsizetype at = rowStart; at < length;) {
        if (at - rowStart >= kMaxRowLength) {
            full = at;
            break;
        }
        const char16_t c = line[at].unicode();
        const float own = aloneAdvance(c);
        if (own >= 0
            && (at + 1 == length || aloneAdvance(line[at + 1].unicode()) >= 0
                || !extendsPrevious(line, at + 1))) {
            const qreal w = c == u'\t' ? kTabStop - std::fmod(x, kTabStop) : own;
            // Blanks may hang past the edge, as in any word wrap.
            if (c != u' ' && c != u'\t' && x + w > width_) {
                full = at;
                break;
            }
            x += w;
            ++at;
            continue;
        }
        const qsizetype end = runEnd(line, at, std::min(length, rowStart + kMaxRowLength));
        const Run run = measured(line.sliced(at, end - at));
        if (x + run.extent > width_) {
            full = fittingPart(line, at, end, width_ - x);
            break;
        }
        x += run.advance;
        at = end;
    }
    if (fullAt)
        *fullAt = full;
    if (full < 0)
        return length;
    const qsizetype opportunity = lastBreak(line, rowStart, full);
    if (opportunity > rowStart)
        return opportunity;
    if (full > rowStart)
        return full;
    // Not even one character fits: it takes the row alone.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme,
                                 line.sliced(rowStart, std::min(length - rowStart, kClusterReach)));
    return rowStart + std::max<qsizetype>(1, clusters.toNextBoundary());
}

qsizetype MemoLayout::runEnd(QStringView line, qsizetype from, qsizetype to) const
{
    const qsizetype length = line.size();
    const qsizetype limit = std::min(to, from + kRunLength);
    // Shaping never reaches from one script to another: a run ends where the
    // script changes (an emoji after an Arabic word), so that runs repeat as
    // words do and each is shaped once.
    // Signs and emoji (of no script) do not shape with one another at all:
    // each cluster of them is a run of its own.
    const QChar::Script script = scriptAt(line, from);
    const bool clusterAlone = script == QChar::Script_Common || script == QChar::Script_Inherited;
    qsizetype at = from + 1;
    while (at < limit && !aloneAt(line, at)
           && (extendsPrevious(line, at) || line[at].isLowSurrogate()
               || (clusterAlone ? inCluster(line, at) : scriptAt(line, at) == script)))
        ++at;
    if (at < limit || at == length)
        return at;
    // A long run is cut where a letter does not join the next, or else at
    // the end of a cluster.
    for (qsizetype cut = at; cut > from + kRunLength / 2; --cut)
        if (endsJoining(line[cut - 1]) && !extendsPrevious(line, cut)
            && !line[cut].isLowSurrogate())
            return cut;
    const qsizetype reach = std::min(length, at + kClusterReach);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line.sliced(from, reach - from));
    clusters.setPosition(at - from);
    const qsizetype boundary = clusters.isAtBoundary() ? at - from : clusters.toPreviousBoundary();
    return boundary > 0 ? from + boundary : at;
}

qsizetype MemoLayout::fittingPart(QStringView line, qsizetype from, qsizetype end, qreal room)
{
    // The run's clusters, and the most of them that fit, each prefix shaped
    // whole: a prefix of a joined word is drawn as that prefix.
    const QStringView run = line.sliced(from, end - from);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, run);
    std::vector<qsizetype> boundaries;
    for (qsizetype b = clusters.toNextBoundary(); b > 0; b = clusters.toNextBoundary())
        boundaries.push_back(b);
    // One cluster (an emoji sequence) either fits whole or not at all.
    boundaries.pop_back();
    qsizetype fits = 0;
    std::size_t low = 0, high = boundaries.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (measured(run.first(boundaries[middle])).extent <= room) {
            fits = boundaries[middle];
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return from + fits;
}

qsizetype MemoLayout::lastBreak(QStringView line, qsizetype rowStart, qsizetype full) const
{
    // No line breaks between two Latin letters or digits (UAX #14, rules
    // LB23, LB25 and LB28): QTextBoundaryFinder, which costs more than the
    // rest of wrapping together, is asked only about the other places.
    const auto latin = [](QChar c) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        return u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7;
    };
    for (qsizetype at = full; at > rowStart;) {
        if (latin(line[at - 1]) && latin(line[at])) {
            --at;
            continue;
        }
        // Nor is the place after blanks before a letter or digit left to it:
        // a line breaks there (LB18) unless the blanks follow an opening
        // bracket (LB14), the one rule before it that could hold there.
        if (line[at - 1] == u' ' && latin(line[at])) {
            qsizetype before = at - 1;
            while (before > rowStart && line[before - 1] == u' ')
                --before;
            if (before > rowStart && line[before - 1].category() != QChar::Punctuation_Open)
                return at;
        }
        // The rules look at a few characters around each place: the slice
        // reaches a little past it, and its first few places, which know
        // nothing of what stands before the slice, are not trusted.
        const qsizetype from = std::max(rowStart, at - kBreakReach);
        const qsizetype to = std::min(line.size(), at + 4);
        // On the stack: this runs for most rows of a binary value.
        unsigned char buffer[(kBreakReach + 8) * 4];
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line.data() + from, to - from, buffer,
                                   sizeof buffer);
        const qsizetype trusted = from == rowStart ? rowStart + 1 : from + 4;
        breaks.setPosition(at - from);
        const qsizetype found = breaks.isAtBoundary() ? at - from : breaks.toPreviousBoundary();
        if (found >= 0 && from + found >= trusted)
            return from + found;
        if (from == rowStart)
            return -1;
        at = trusted - 1;
    }
    return -1;
}

bool MemoLayout::fitsAsPrintableAscii(QStringView line) const
{
    // Most lines of a script or of a value picked in lines are short and
    // plain: they need no character's own advance.
    if (line.size() * widestAscii_ > width_)
        return false;
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

float MemoLayout::lookAt(char16_t c)
{
    advances_[c] = drawnAlone(c)
                       ? static_cast<float>(metrics_->horizontalAdvance(shownChar(QChar(c))))
                       : kShaped;
    return advances_[c];
}

MemoLayout::Run MemoLayout::measured(QStringView run)
{
    // Text repeats its words: a run is shaped once.
    QString key = run.toString();
    auto known = runs_.constFind(key);
    if (known != runs_.cend())
        return *known;
    if (runs_.size() >= kRunsKept)
        runs_.clear();
    const Run measured = shapedWidth(run);
    runs_.insert(std::move(key), measured);
    return measured;
}

MemoLayout::Run MemoLayout::shapedWidth(QStringView run) const
{
    // A row drawn as one line is as wide as its glyphs' advances, and its
    // last glyph's ink may reach past its advance (an Arabic word's last
    // letter, a Thai mark): a row must leave room for it.
    const QString shown = shownText(run);
    QTextLayout layout(shown, font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const qreal advance = metrics_->horizontalAdvance(shown);
    return {advance, std::max(advance, layout.lineAt(0).naturalTextWidth())};
}

}  // namespace text
