#pragma once
// The text of a memo box: its lines as typed, held as one string with a line
// feed between two lines, and the position where each line starts.
// Positions count UTF-16 code units. Every character other than the line
// feed is kept as it stands: a no-break space or a line separator (U+2028)
// is part of its line.

#include <vector>

#include <QString>
#include <QStringView>

// What one edit changed: the lines from firstLine, which held removedBreaks
// line feeds before the edit, now hold insertedBreaks; what followed them
// moved by shift positions.
struct MemoEdit {
    qsizetype firstLine = 0;
    qsizetype removedBreaks = 0;
    qsizetype insertedBreaks = 0;
    qsizetype shift = 0;
};

// text with every CR LF and every lone CR made a line feed, the line ends
// MemoText holds.
QString withLineFeeds(QString text);

class MemoText {
public:
    // One empty line.
    MemoText();

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }
    QChar at(qsizetype position) const { return text_.at(position); }
    QStringView slice(qsizetype from, qsizetype to) const
    {
        return QStringView(text_).sliced(from, to - from);
    }

    // Always at least one.
    qsizetype lineCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype lineStart(qsizetype line) const { return starts_[line]; }
    // Where line ends, before its line feed.
    qsizetype lineEnd(qsizetype line) const
    {
        return line + 1 < lineCount() ? starts_[line + 1] - 1 : size();
    }
    // The line that holds position; a line feed belongs to the line it ends.
    qsizetype lineAt(qsizetype position) const;

    // Where the caret goes from position: past one character (a surrogate
    // pair or a letter with its marks is one), or past a line end.
    qsizetype nextCharacter(qsizetype position) const;
    qsizetype previousCharacter(qsizetype position) const;
    // To the start of the next word, or of this or the previous one; a word
    // is a run of letters, digits, '_' and '$', or of other signs.
    qsizetype nextWord(qsizetype position) const;
    qsizetype previousWord(qsizetype position) const;
    // The run of one kind (word, signs or blanks) in the line at position,
    // as a double click selects it.
    qsizetype runStart(qsizetype position) const;
    qsizetype runEnd(qsizetype position) const;

    // Replaces everything; text's lines end in a line feed alone.
    void assign(QString text);
    // Replaces [from, to) with text, whose lines end in a line feed alone.
    MemoEdit replace(qsizetype from, qsizetype to, QStringView text);
    // Adds text's lines after the last line; an empty text takes them as
    // its first.
    MemoEdit append(QStringView text);

private:
    void indexLines(qsizetype fromLine, qsizetype from, qsizetype to);

    QString text_;
    std::vector<qsizetype> starts_;
};
