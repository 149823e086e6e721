#pragma once
// Whether a value or a text whose size the user chose fits in what the
// program can still hold, checked before it is read or copied: a blob of
// 500 MiB or a paste of 100 MiB must be refused in words, not fail half
// way with std::bad_alloc. The room is measured as the fetch measures it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace db {

// A value or a text too large for the memory left; what() is the sentence
// the user sees.
class ETooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the program can still hold now: the smallest room under the limits
// that apply, less what is kept for the rest of the program, as this
// build's allocator can keep it. UINT64_MAX when no limit is known.
std::uint64_t roomToHold();

// Throws ETooLarge when size units, each costing bytesPerUnit bytes while
// they are taken in, do not fit in room:
// "<what> is S MiB, more than the R MiB the program can still hold; <remedy>"
// with S the size rounded up and R the room in units, rounded down.
void checkFits(const std::string& what, std::uint64_t size, std::uint64_t bytesPerUnit,
               std::uint64_t room, const std::string& remedy);

}  // namespace db
