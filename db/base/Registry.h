#pragma once
// The objects that have made themselves known to a component (its queries,
// its transactions, its listeners): each once, in the order they came. The
// component walks a copy, so that one of them may leave while it is told.

#include <algorithm>
#include <vector>

namespace db {

template <class T>
class Registry {
public:
    void add(T* member)
    {
        if (std::find(members_.begin(), members_.end(), member) == members_.end())
            members_.push_back(member);
    }
    void remove(T* member) { std::erase(members_, member); }
    void clear() { members_.clear(); }
    // A copy of the members, to walk while they may come and go.
    std::vector<T*> members() const { return members_; }

private:
    std::vector<T*> members_;
};

}  // namespace db
