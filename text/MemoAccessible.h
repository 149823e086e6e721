#pragma once
// What assistive technology (a screen reader, through AT-SPI on Linux)
// reads of a TMemo and may do with it: Qt's text interface over the box's
// text, caret, selection, rows and character boxes; for a box that is not
// read-only also Qt's editable text interface, whose edits are undone like
// the user's. The role is an editable text (AT-SPI "text") with the states
// multi-line, selectable text, and read-only or editable. The name is Qt's
// for any widget: the accessible name, else the title of the group box
// around it.
//
// The answers are those Qt gives for a QPlainTextEdit holding the same text
// (QAccessibleTextWidget): offsets count UTF-16 code units, a line end is
// one character "\n", an offset out of range means the caret (the text
// between two such offsets is the selection), a character is a grapheme
// cluster, words, sentences and paragraphs are
// Qt's own (the same boundary code is asked), and a line is a row as the
// box shows it. Where ours differ:
//  - the text is the text as it stands: a no-break space and U+2028 stay
//    what they are in the value (QPlainTextEdit's value makes them a blank
//    and a line end), and U+2029 is a character of its line, as the box
//    holds it;
//  - a word or a sentence is looked for within kMemoReach characters either
//    side of the offset, so that a line of a MiB is not gone through for
//    every question; a longer one is cut there;
//  - characterRect is where the character is drawn, and offsetAtPoint the
//    character under the point (QPlainTextEdit measures every line's rows
//    from the top of the view, as if each were the first, and answers -1
//    for every point);
//  - attributes name the font as drawn, its family and its size in points
//    (QPlainTextEdit's name the first family asked for, and -1pt for a font
//    sized in pixels, as the window's is), over the whole line;
//  - the caret set from outside stays out of a surrogate pair;
//  - a read-only box offers no edits (QPlainTextEdit's interface edits it).
//
// The box tells Qt's accessibility of every edit (text inserted, removed or
// replaced), of every caret move and, while it has the focus, of every
// change of the selection, as QPlainTextEdit does. An edit's event says
// what the edit did (QPlainTextEdit's paste says its whole line was
// replaced) and carries the text it removed (QPlainTextEdit's carries
// blanks), at most kMemoToldText characters of each side, so that a picked
// value of tens of MiB is not copied for it.

#include <QAccessibleWidget>

namespace text {

class TMemo;

inline constexpr qsizetype kMemoReach = 4096;
inline constexpr qsizetype kMemoToldText = 64 * 1024;

// Makes Qt's accessibility answer with TMemoAccessible for every TMemo;
// once per process, further calls do nothing.
void installMemoAccessibility();

class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface: nothing changes in a read-only box.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TMemo* memo() const;
    // offset, or the caret for an offset out of range.
    qsizetype place(int offset) const;
    // The span of boundaryType around position (a valid one).
    std::pair<qsizetype, qsizetype> span(qsizetype position,
                                         QAccessible::TextBoundaryType boundaryType) const;
    std::pair<qsizetype, qsizetype> rowSpan(qsizetype position) const;
    std::pair<qsizetype, qsizetype> spanInLine(qsizetype position,
                                               QAccessible::TextBoundaryType boundaryType) const;
    QString answer(std::pair<qsizetype, qsizetype> found, int* startOffset, int* endOffset) const;
    void edit(int startOffset, int endOffset, const QString& text);
};

}  // namespace text
