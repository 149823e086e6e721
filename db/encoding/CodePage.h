#pragma once
// The code page of a connection: the one character set in which the text of
// character set NONE (columns, literals, expressions, procedure outputs,
// text blobs) is read, and in which statements are sent. NONE says nothing
// of its bytes; a database made by a Windows program holds them in the code
// page of that desktop, so one code page for the whole connection reads them
// right and writes them as those programs do, with no guess per value.

#include <string>
#include <string_view>

namespace db {

// The code page of the Windows desktops of the locale's language, as
// Firebird names it: WIN1250 for Hungarian, Czech, Polish and the other
// Central European languages, WIN1251 for the Cyrillic ones, WIN1252 for the
// Western European ones, and so on; "UTF8" for a locale of no such language
// (C, C.UTF-8, POSIX, an empty name). locale is a POSIX locale name
// ("hu_HU.UTF-8", "sr_RS@latin").
std::string desktopCodePage(std::string_view locale);

// The locale that names the session's character type: LC_ALL, else
// LC_CTYPE, else LANG, the first that is set and not empty; empty when none
// is. Reads the environment: call it where nothing else may change it.
std::string sessionLocale();

// Empty when name is Firebird's name of a character set that holds text
// (WIN1250, ISO8859_2, UTF8, ...; in any letter case); else a message that
// says why it cannot be a code page (unknown, or NONE or OCTETS, which hold
// bytes of no code page).
std::string codePageRefusal(std::string_view name);

// Firebird's own spelling of the code page: named when not empty (throws
// EIBClientError with codePageRefusal's message when it cannot be one),
// else the database's default character set when that can be one, else
// sessionCodePage when that can be one, else UTF8.
std::string chooseCodePage(std::string_view named, std::string_view databaseDefault,
                           std::string_view sessionCodePage);

}  // namespace db
