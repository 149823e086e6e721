#pragma once
// The undo and redo history of a memo box. A step replaces `length`
// characters at `position` with `text`; undoing a step gives the step that
// redoes it. A step that only inserted keeps no text: what it inserted is
// still in the box, so picking a value of tens of MiB costs the history
// nothing.

#include <optional>
#include <vector>

#include <QString>

namespace text {

struct MemoStep {
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;
};

class MemoHistory {
public:
    // Records the step that undoes an edit, and forgets what could be
    // redone. A typed step joins the typed step before it when the two
    // touch and neither was sealed: a word typed or erased key by key is
    // undone at once.
    void record(MemoStep undo, bool typed);
    // The next edit starts a step of its own (the caret moved in between).
    void seal() { joinable_ = false; }
    void clear();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step to apply for an undo; the caller hands back its inverse.
    std::optional<MemoStep> takeUndo();
    std::optional<MemoStep> takeRedo();
    void pushRedo(MemoStep step);
    void pushUndo(MemoStep step);

private:
    static bool join(MemoStep& earlier, const MemoStep& later);

    std::vector<MemoStep> undo_;
    std::vector<MemoStep> redo_;
    bool joinable_ = false;
};

}  // namespace text
