#pragma once
// The checks of a text whose size the user chose against what the program
// can still hold, made before the text is taken in or copied, so that a
// paste of 100 MiB or the run of an editor that holds it is refused in
// words rather than failing half way with std::bad_alloc.

#include <QtGlobal>

#include "text/Memo.h"

namespace ui {

// TMemo's insertion check: false, after the error box has said why, when
// characters of pasted or dropped text do not fit.
bool roomForInsertion(text::Insertion kind, qsizetype characters);

// Throws db::ETooLarge when a statement of characters cannot be copied out
// of the editor, encoded and written to the log.
void checkRoomToRun(qsizetype characters);

}  // namespace ui
