#pragma once
// Where the lines of a memo box wrap at its width. The box shows each line
// as one or more rows: a line breaks after the last blank or tab that fits,
// and a word longer than a row breaks where the row is full.
//
// Widths are the sum of each character's advance in the box's font, looked
// up once per character, with kerning off so that a row drawn whole is no
// wider than its characters together. That keeps wrapping linear in the
// text's length; Qt's own line breaking searches a word with no break
// opportunity again for every row it fills, which freezes the window on a
// pasted hex literal or a picked binary blob. Only the rows on screen are
// shaped, each as one line of its own.

#include <memory>
#include <vector>

#include <QFont>
#include <QHash>
#include <QTextLayout>

#include "MemoText.h"

class QFontMetricsF;

class MemoLayout {
public:
    // Rows of text (not owned; it must outlive the layout), none until
    // layOut is called.
    explicit MemoLayout(const MemoText& text);
    ~MemoLayout();

    // Wraps the whole text anew in font (its kerning turned off) for rows of
    // width pixels.
    void layOut(const QFont& font, qreal width);
    // Follows one edit of the text: only the lines it touched wrap again.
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
    // The last position a caret can take on row: its end, or where the line
    // wraps, before the row's last character (mostly the blank it broke at),
    // so that the caret stays on the row.
    qsizetype rowLastPosition(qsizetype row) const;

    // row shaped as one line at x 0. The reference holds until the next
    // layOut, update or shaped.
    const QTextLayout& shaped(qsizetype row);

private:
    // Rows of the lines in [from, to), which starts a line and ends one.
    void wrapLines(qsizetype from, qsizetype to, std::vector<qsizetype>& rows);
    // Rows of line, which starts at from.
    void wrapLine(qsizetype from, QStringView line, std::vector<qsizetype>& rows);
    bool fitsAsPrintableAscii(QStringView line) const;
    // The advance of a character not measured yet, now remembered.
    qreal measure(char16_t c);
    qreal pairAdvance(char32_t code);

    const MemoText& text_;
    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
    qreal width_ = 0;
    std::vector<qsizetype> starts_;
    std::vector<float> bmpAdvances_;  // -1 until measured
    qreal widestAscii_ = 0;
    QHash<char32_t, qreal> otherAdvances_;
    QHash<qsizetype, std::shared_ptr<QTextLayout>> shaped_;
};

// The text a row is drawn with: the row's characters, each in its place, the
// line and paragraph separators (U+2028, U+2029) shown as blanks instead of
// breaking the drawn line.
QString shownText(QStringView row);
