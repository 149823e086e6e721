#pragma once
// The text of a memo box: its lines as typed, a line feed between two lines.
// Positions count UTF-16 code units. Every character other than the line
// feed is kept as it stands: a no-break space or a line separator (U+2028)
// is part of its line.
//
// The text is held in pieces with a line feed between two pieces: a big
// value added at the end keeps its own string as a piece of its own instead
// of being copied after the rest, which for a value of tens of MiB costs
// longer than reading it. Lines are found by looking for line feeds around
// a position rather than kept in an index: a value picked in short lines
// would otherwise cost another quarter of its size, and an edit only ever
// needs its own line.

#include <vector>

#include <QString>
#include <QStringView>

namespace text {

// One edit: at position, removed characters gave way to inserted ones.
struct MemoEdit {
    qsizetype position = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
};

// text with every CR LF and every lone CR made a line feed, the line end
// MemoText holds. Works in place when text is not shared.
QString withLineFeeds(QString text);

class MemoText {
public:
    // No text: one empty line.
    MemoText();

    qsizetype size() const { return pieceEnd(pieces_.size() - 1); }
    QChar at(qsizetype position) const;
    // The whole text.
    QString text() const;
    // [from, to), anywhere.
    QString copy(qsizetype from, qsizetype to) const;
    // [from, to) within one line, its line feed left out.
    QStringView slice(qsizetype from, qsizetype to) const;
    // How many line feeds [from, to) holds.
    qsizetype lineFeeds(qsizetype from, qsizetype to) const;

    // Where the line that holds position starts, and where it ends (before
    // its line feed). A line feed belongs to the line it ends.
    qsizetype lineStart(qsizetype position) const;
    qsizetype lineEnd(qsizetype position) const;

    // Where the caret goes from position: past one character (a surrogate
    // pair or a letter with its marks is one), or past a line end.
    qsizetype nextCharacter(qsizetype position) const;
    qsizetype previousCharacter(qsizetype position) const;
    // Past the word at position and the blanks after it, or back to the
    // start of the word before position: Ctrl+Right and Ctrl+Left; a line
    // end is a step of its own. Words are QTextBoundaryFinder's (a Thai word
    // by its dictionary, an ideograph alone), cut at every ASCII sign as in
    // Qt's boxes ('Győr' in quotes is a word between two signs), except that
    // a '$' joins the words beside it (rdb$database is one); a run of signs
    // ("<>", "--") goes at once.
    qsizetype nextWord(qsizetype position) const;
    qsizetype previousWord(qsizetype position) const;
    // The run (a word, signs or blanks) in the line at position, as a double
    // click selects it.
    qsizetype runStart(qsizetype position) const;
    qsizetype runEnd(qsizetype position) const;

    // Replaces everything; text's lines end in a line feed alone.
    void assign(QString text);
    // Replaces [from, to) with text, whose lines end in a line feed alone.
    MemoEdit replace(qsizetype from, qsizetype to, QStringView text);
    // Adds text's lines after the last line (into no text, as its first).
    MemoEdit append(QString text);

private:
    // Where the run that holds position ends, or where the run that ends at
    // position starts, within its line.
    qsizetype runAfter(qsizetype position) const;
    qsizetype runBefore(qsizetype position) const;
    bool isBlank(qsizetype position) const;
    // The piece that holds position, the line feed after it included.
    std::size_t pieceAt(qsizetype position) const;
    qsizetype pieceEnd(std::size_t piece) const { return starts_[piece] + pieces_[piece].size(); }
    // Makes pieces first to last one piece.
    void join(std::size_t first, std::size_t last);

    std::vector<QString> pieces_;
    std::vector<qsizetype> starts_;  // where each piece starts
};

}  // namespace text
