/*
 * Chooses the code page of a connection. sessionLocale takes the locale from the environment, and
 * desktopCodePage splits a locale name and finds its language in a fixed table, with a few
 * corrections for script and territory. chooseCodePage ranks a name given outright, the database's
 * default and the session's code page, using the set ids of Charset to reject names that are
 * unknown or hold no text. Nothing is kept between calls.
 */
#include "db/encoding/CodePage.h"

#include <cstdlib>

#include "db/base/Errors.h"
#include "db/encoding/Charset.h"

namespace db {
namespace {

struct LanguageCodePage {
    std::string_view language;  // ISO 639 code, as in the locale's name
    std::string_view codePage;
};

// The ANSI code page that Windows gives each language's desktops, by
// Firebird's name for it; the East Asian ones by the Firebird set nearest
// to the Windows code page (932, 949, 936, 950).
constexpr LanguageCodePage kLanguages[] = {
    {"bs", "WIN1250"},  {"cs", "WIN1250"},   {"dsb", "WIN1250"}, {"hr", "WIN1250"},
    {"hsb", "WIN1250"}, {"hu", "WIN1250"},   {"pl", "WIN1250"},  {"ro", "WIN1250"},
    {"sk", "WIN1250"},  {"sl", "WIN1250"},   {"sq", "WIN1250"},  {"ba", "WIN1251"},
    {"be", "WIN1251"},  {"bg", "WIN1251"},   {"cv", "WIN1251"},  {"kk", "WIN1251"},
    {"ky", "WIN1251"},  {"mk", "WIN1251"},   {"mn", "WIN1251"},  {"ru", "WIN1251"},
    {"sr", "WIN1251"},  {"tg", "WIN1251"},   {"tt", "WIN1251"},  {"uk", "WIN1251"},
    {"af", "WIN1252"},  {"an", "WIN1252"},   {"ast", "WIN1252"}, {"br", "WIN1252"},
    {"ca", "WIN1252"},  {"cy", "WIN1252"},   {"da", "WIN1252"},  {"de", "WIN1252"},
    {"en", "WIN1252"},  {"es", "WIN1252"},   {"eu", "WIN1252"},  {"fi", "WIN1252"},
    {"fil", "WIN1252"}, {"fo", "WIN1252"},   {"fr", "WIN1252"},  {"fy", "WIN1252"},
    {"ga", "WIN1252"},  {"gd", "WIN1252"},   {"gl", "WIN1252"},  {"id", "WIN1252"},
    {"is", "WIN1252"},  {"it", "WIN1252"},   {"kl", "WIN1252"},  {"lb", "WIN1252"},
    {"ms", "WIN1252"},  {"nb", "WIN1252"},   {"nl", "WIN1252"},  {"nn", "WIN1252"},
    {"no", "WIN1252"},  {"oc", "WIN1252"},   {"pt", "WIN1252"},  {"rm", "WIN1252"},
    {"se", "WIN1252"},  {"sv", "WIN1252"},   {"sw", "WIN1252"},  {"tl", "WIN1252"},
    {"wa", "WIN1252"},  {"xh", "WIN1252"},   {"zu", "WIN1252"},  {"el", "WIN1253"},
    {"az", "WIN1254"},  {"tr", "WIN1254"},   {"uz", "WIN1254"},  {"he", "WIN1255"},
    {"yi", "WIN1255"},  {"ar", "WIN1256"},   {"ckb", "WIN1256"}, {"fa", "WIN1256"},
    {"ps", "WIN1256"},  {"sd", "WIN1256"},   {"ug", "WIN1256"},  {"ur", "WIN1256"},
    {"et", "WIN1257"},  {"lt", "WIN1257"},   {"lv", "WIN1257"},  {"vi", "WIN1258"},
    {"th", "TIS620"},   {"ja", "SJIS_0208"}, {"ko", "KSC_5601"}, {"zh", "GBK"},
};

constexpr std::string_view kUtf8 = "UTF8";

struct LocaleName {
    std::string_view language;
    std::string_view territory;
    std::string_view modifier;
};

// language[_territory][.codeset][@modifier]
LocaleName parts(std::string_view locale)
{
    LocaleName name;
    // The modifier is cut off first because it follows the codeset, and the cut at the dot would
    // take it along: sr_RS.UTF-8@latin gives modifier latin, then sr_RS, then language sr and
    // territory RS. The parts are views into the caller's text.
    const std::size_t at = locale.find('@');
    if (at != std::string_view::npos) {
        name.modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    // Without an underscore the position is npos, and substr takes the whole rest.
    name.language = locale.substr(0, underscore);
    if (underscore != std::string_view::npos)
        name.territory = locale.substr(underscore + 1);
    return name;
}

// Where a language's script, and with it the code page, follows the
// modifier or the territory.
std::string_view scriptCodePage(const LocaleName& name, std::string_view byLanguage)
{
    // The table gives sr as WIN1251, so sr_RS@latin is turned to WIN1250 here; the comparisons are
    // case-sensitive.
    if (name.modifier == "latin" && name.language == "sr")
        return "WIN1250";
    if (name.modifier == "cyrillic" && (name.language == "uz" || name.language == "az"))
        return "WIN1251";
    if (name.language == "zh"
        && (name.territory == "TW" || name.territory == "HK" || name.territory == "MO"))
        return "BIG_5";
    return byLanguage;
}

bool holdsText(int charsetId)
{
    // A negative id is characterSetId's answer for an unknown name, so one test covers unknown and
    // textless sets.
    return charsetId >= 0 && charsetId != charset::kNone && charsetId != charset::kOctets;
}

}  // namespace

std::string desktopCodePage(std::string_view locale)
{
    const LocaleName name = parts(locale);
    for (const LanguageCodePage& entry : kLanguages)
        if (entry.language == name.language)
            return std::string(scriptCodePage(name, entry.codePage));
    return std::string(kUtf8);
}

std::string sessionLocale()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset and the next is tried. The value is copied
        // into the returned string, so a later change of the environment does not touch it.
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

std::string codePageRefusal(std::string_view name)
{
    const int id = characterSetId(name);
    if (id < 0)
        return "Unknown character set '" + std::string(name)
               + "': name one as Firebird does, such as WIN1250, ISO8859_2 or UTF8";
    if (!holdsText(id))
        return "Character set " + std::string(characterSetName(id))
               + " holds bytes of no code page: name the one the text is in, such as WIN1250, "
                 "ISO8859_2 or UTF8";
    return {};
}

std::string chooseCodePage(std::string_view named, std::string_view databaseDefault,
                           std::string_view sessionCodePage)
{
    // A name given outright never falls through to the other candidates; a bad one throws, even
    // one of blanks alone, which is not empty but matches no set.
    if (!named.empty()) {
        const std::string refusal = codePageRefusal(named);
        if (!refusal.empty())
            throw EIBClientError(refusal);
        return std::string(characterSetName(characterSetId(named)));
    }
    // With a default of NONE and a session code page of WIN1250, id 0 is passed over and id 51
    // gives WIN1250; an empty or unknown candidate has id -1 and is passed over too.
    for (const std::string_view candidate : {databaseDefault, sessionCodePage})
        if (const int id = characterSetId(candidate); holdsText(id))
            return std::string(characterSetName(id));
    return std::string(kUtf8);
}

}  // namespace db
