// The sentence that refuses a value or a text too large for the room, and
// where it starts refusing: exact texts for given rooms.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/process/MemoryRoom.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct Case {
    std::uint64_t size;
    std::uint64_t bytesPerUnit;
    std::uint64_t room;
    std::optional<std::string> refusal;  // none: it fits
};

std::optional<std::string> refusalOf(const Case& c)
{
    try {
        db::checkFits("The value of column MEMO", c.size, c.bytesPerUnit, c.room, "do less");
        return std::nullopt;
    } catch (const db::ETooLarge& error) {
        return error.what();
    }
}

TEST(MemoryRoom, RefusesInWordsWhatDoesNotFit)
{
    const Case cases[] = {
        {500 * kMiB, 10, 1500 * kMiB,
         "The value of column MEMO is 500 MiB, more than the 150 MiB the program can still "
         "hold; do less"},
        // The size is rounded up, the room down: a byte over is not "0 MiB".
        {kMiB + 1, 1, kMiB,
         "The value of column MEMO is 2 MiB, more than the 1 MiB the "
         "program can still hold; do less"},
        {1, 6, 5,
         "The value of column MEMO is 1 MiB, more than the 0 MiB the program can "
         "still hold; do less"},
        {150 * kMiB, 10, 1500 * kMiB, std::nullopt},
        {0, 10, 0, std::nullopt},
        {UINT64_MAX / 16, 10, UINT64_MAX, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c), c.refusal)
            << c.size << " of " << c.bytesPerUnit << " in " << c.room;
}

TEST(MemoryRoom, MeasuresARoomBelowTheMachinesMemory)
{
    // MemAvailable always applies on Linux, so the room is never unlimited.
    EXPECT_LT(db::roomToHold(), UINT64_MAX);
}

}  // namespace
