#pragma once
// The C library's locale, which the whole process shares: the window, the
// client library and the embedded engine inside it.

namespace app {

// Call right after the application object has set the C library's locale
// from the session. Numbers go back to the "C" form: the embedded engine
// writes doubles as text through the C library, and under a decimal comma a
// cast to VARCHAR would give (and store) "1,5" where the server gives "1.5".
// The character type becomes UTF-8 when the session's is not (C or POSIX,
// as for a program started by a service or a script): Qt hands file names
// over in UTF-8, and the client library converts a database's file name from
// the character type's encoding, so an ASCII one cannot hold "á". The
// session's own language is kept where it has a UTF-8 form.
void settleProcessLocale();

}  // namespace app
