/*
 * Adjusts two categories of the C locale in place, LC_NUMERIC in every case and LC_CTYPE when its
 * codeset is not UTF-8.
 */
#include "ProcessLocale.h"

#include <clocale>
#include <string>

#include <langinfo.h>
#include <strings.h>

namespace app {

namespace {

bool characterTypeIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

}  // namespace

void settleProcessLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    if (characterTypeIsUtf8())
        return;
    // "hu_HU.ISO-8859-2" or "de_DE@euro" becomes "hu_HU.UTF-8" or "de_DE.UTF-8".
    std::string name = std::setlocale(LC_CTYPE, nullptr);
    // With neither "." nor "@" the whole name stays: "C" gives "C.UTF-8".
    name = name.substr(0, name.find_first_of(".@")) + ".UTF-8";
    if (!std::setlocale(LC_CTYPE, name.c_str()))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace app
