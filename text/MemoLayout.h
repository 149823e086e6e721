#pragma once
// Where the lines of a memo box wrap at its width. The box shows each line
// as one or more rows: a line breaks at the last place that fits where
// QTextBoundaryFinder allows a line break (after blanks, after a hyphen,
// between two ideographs...), blanks hanging past the edge, and a word longer
// than a row breaks where the row is full, never inside a character with its
// marks (a grapheme cluster) or a surrogate pair.
//
// A row is as wide as it is drawn. Characters that are drawn the same
// whatever stands beside them (Latin, Greek, Cyrillic, CJK, digits and
// signs: see drawnAlone) are measured one by one, each advance looked up
// once, with kerning off so that the sum is the drawn width; runs of the
// others (marks, emoji sequences, Arabic, Hebrew, the Indic scripts, Thai)
// are shaped as a whole, in pieces of bounded length, each measured once.
// That keeps wrapping linear in the text's length; Qt's own line breaking
// searches a word with no break opportunity again for every row it fills,
// which freezes the window on a pasted hex literal or a picked binary blob.
// Only the rows on screen are shaped for drawing, each as one line of its
// own in its line's direction (that of the line's first strong character,
// as in Qt's boxes).

#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include "MemoText.h"

class QFontMetricsF;

namespace text {

class MemoLayout {
public:
    // Rows of text (not owned; it must outlive the layout), none until
    // layOut is called.
    explicit MemoLayout(const MemoText& text);
    ~MemoLayout();

    // Wraps the whole text anew in font (its kerning turned off) for rows of
    // width pixels.
    void layOut(const QFont& font, qreal width);
    // Follows one edit of the text: the rows from the one before the edit
    // wrap again until a row starts where it started before (a key typed in
    // a MiB line wraps a few rows, not the line).
    void update(const MemoEdit& edit);

    const QFont& font() const { return font_; }

    qsizetype rowCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype rowStart(qsizetype row) const { return starts_[row]; }
    // Where row ends: before its line's line feed, or where the next row of
    // the same line starts.
    qsizetype rowEnd(qsizetype row) const;
    // Whether row is the last row of its line.
    bool endsLine(qsizetype row) const;
    // The row that shows position; where a line wraps, the position shows at
    // the start of the next row.
    qsizetype rowAt(qsizetype position) const;
    // Where End takes the caret on row: its end, or, where the line wraps
    // after a blank, before that blank. The end of a row that wraps is also
    // the next row's start: the view shows the caret there at the row's end.
    qsizetype rowLastPosition(qsizetype row) const;

    // row shaped as one line at x 0. The reference holds until the next
    // layOut, update or shaped.
    const QTextLayout& shaped(qsizetype row);
    // How a row that starts at position is shaped: no wrapping, Qt's tab
    // stops, the direction of its line.
    QTextOption rowOption(qsizetype position);
    // Whether the line that holds position reads from right to left.
    bool isRightToLeft(qsizetype position);

private:
    // Calls row with the start of each row from start, which starts a row,
    // until it returns false or the text ends.
    void wrapFrom(qsizetype start, const std::function<bool(qsizetype)>& row);
    // Where the row of line that starts at rowStart ends, and the next row
    // starts; line's length when the rest of it fits. fullAt, if given,
    // gets where the first character that did not fit starts, or -1.
    qsizetype nextRowStart(QStringView line, qsizetype rowStart, qsizetype* fullAt = nullptr);
    // The end of the run of characters shaped together that starts at from,
    // at most to unless a cluster crosses it.
    qsizetype runEnd(QStringView line, qsizetype from, qsizetype to) const;
    // The end of the most clusters of the run [from, end) that fit in room.
    qsizetype fittingPart(QStringView line, qsizetype from, qsizetype end, qreal room);
    // The last place in (rowStart, full] where the line may break, or -1.
    qsizetype lastBreak(QStringView line, qsizetype rowStart, qsizetype full) const;
    bool fitsAsPrintableAscii(QStringView line) const;
    bool lineIsRightToLeft(qsizetype start) const;
    // c's advance when it is drawn alone (see drawnAlone), or -2. One
    // look-up for the characters of most text.
    float aloneAdvance(char16_t c)
    {
        const float known = advances_[c];
        return known != kUnmeasured ? known : lookAt(c);
    }
    float lookAt(char16_t c);
    static constexpr float kUnmeasured = -1;
    // How far a run of characters shaped together moves the next one on,
    // and how far its ink reaches when it ends a row.
    struct Run {
        qreal advance;
        qreal extent;
    };
    Run measured(QStringView run);
    Run shapedWidth(QStringView run) const;

    const MemoText& text_;
    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
    qreal width_ = 0;
    std::vector<qsizetype> starts_;
    std::vector<float> advances_;  // -1 until looked at
    qreal widestAscii_ = 0;
    QHash<QString, Run> runs_;
    QHash<qsizetype, std::shared_ptr<QTextLayout>> shaped_;
    QHash<qsizetype, bool> directions_;  // by row
};

// The text a row is drawn with: the row's characters, each in its place, the
// line and paragraph separators (U+2028, U+2029) shown as blanks instead of
// breaking the drawn line.
QString shownText(QStringView row);

}  // namespace text
