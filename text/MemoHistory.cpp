#include "MemoHistory.h"

namespace text {

void MemoHistory::record(MemoStep undo, bool typed)
{
    redo_.clear();
    if (!(typed && joinable_ && !undo_.empty() && join(undo_.back(), undo)))
        undo_.push_back(std::move(undo));
    joinable_ = typed;
}

void MemoHistory::clear()
{
    undo_.clear();
    redo_.clear();
    joinable_ = false;
}

namespace {
std::optional<MemoStep> takeLast(std::vector<MemoStep>& steps)
{
    if (steps.empty())
        return std::nullopt;
    MemoStep step = std::move(steps.back());
    steps.pop_back();
    return step;
}
}  // namespace

std::optional<MemoStep> MemoHistory::takeUndo()
{
    joinable_ = false;
    return takeLast(undo_);
}

std::optional<MemoStep> MemoHistory::takeRedo()
{
    joinable_ = false;
    return takeLast(redo_);
}

void MemoHistory::pushRedo(MemoStep step) { redo_.push_back(std::move(step)); }

void MemoHistory::pushUndo(MemoStep step) { undo_.push_back(std::move(step)); }

bool MemoHistory::join(MemoStep& earlier, const MemoStep& later)
{
    // Undoing typed characters takes them out again (and puts back what the
    // first of them replaced).
    if (later.text.isEmpty() && earlier.length > 0
        && later.position == earlier.position + earlier.length) {
        earlier.length += later.length;
        return true;
    }
    if (earlier.length != 0 || later.length != 0)
        return false;
    // Undoing erased characters puts them back: Backspace erases before the
    // earlier ones, Delete where they were.
    if (later.position + later.text.size() == earlier.position) {
        earlier.text.prepend(later.text);
        earlier.position = later.position;
        return true;
    }
    if (later.position == earlier.position) {
        earlier.text.append(later.text);
        return true;
    }
    return false;
}

}  // namespace text
