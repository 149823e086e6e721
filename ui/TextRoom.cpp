#include "TextRoom.h"

#include "db/rows/RoomToHold.h"
#include "ui/ErrorBox.h"

namespace ui {
namespace {

// What a run takes per character of the statement: the editor's text
// copied out and split into lines (two bytes each), the lines in UTF-8 and
// the statement joined from them (up to three bytes each), the lines joined
// again for the log, and the log's insertion of them.
constexpr std::uint64_t kRunBytesPerCharacter = 2 + 2 + 3 + 3 + 2 + text::kMemoBytesPerCharacter;

}  // namespace

bool roomForInsertion(text::Insertion kind, qsizetype characters)
{
    return guarded([&] {
        db::checkRoomToHold(kind == text::Insertion::Paste ? "The pasted text" : "The dropped text",
                            static_cast<std::uint64_t>(characters), text::kMemoBytesPerCharacter,
                            "take in a shorter text, or give the program more memory");
    });
}

void checkRoomToRun(qsizetype characters)
{
    db::checkRoomToHold("The statement", static_cast<std::uint64_t>(characters),
                        kRunBytesPerCharacter,
                        "run a shorter statement, or give the program more memory");
}

}  // namespace ui
