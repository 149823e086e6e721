// The rule that chooses a connection's code page: the one named, else the
// database's default character set, else the desktop code page of the
// session's language.

#include <gtest/gtest.h>

#include <string>

#include "db/base/Errors.h"
#include "db/encoding/CodePage.h"

namespace {

// Runs tables of inputs through four functions: the one that maps a locale to a code page, the one
// that reads the locale from the environment, the one that picks a connection's code page, and the
// one that words a refusal. No database is needed, since the picking function is handed its three
// candidates as plain text. Only the session locale test touches shared state: it changes the
// process's environment variables and does not put them back. The last test ties two of the
// functions together by requiring the thrown message to equal the refusal text.
TEST(CodePage, DesktopCodePageOfTheSessionsLanguage)
{
    // The encoding suffix does not count: hu_HU.ISO-8859-2 still gives WIN1250. A modifier can:
    // sr_RS is Cyrillic and gives WIN1251, while sr_RS@latin gives WIN1250. Text with no language
    // the mapping knows, such as huHU without its underscore, falls back to UTF8.
    const std::pair<const char*, const char*> cases[] = {
        {"hu_HU.UTF-8", "WIN1250"},
        {"hu_HU", "WIN1250"},
        {"hu_HU.ISO-8859-2", "WIN1250"},
        {"cs_CZ.UTF-8", "WIN1250"},
        {"pl_PL.UTF-8", "WIN1250"},
        {"sk_SK.UTF-8", "WIN1250"},
        {"sl_SI.UTF-8", "WIN1250"},
        {"hr_HR.UTF-8", "WIN1250"},
        {"ro_RO.UTF-8", "WIN1250"},
        {"de_DE.UTF-8", "WIN1252"},
        {"de_AT@euro", "WIN1252"},
        {"en_US.UTF-8", "WIN1252"},
        {"fr_FR.UTF-8", "WIN1252"},
        {"fi_FI.UTF-8", "WIN1252"},
        {"ru_RU.UTF-8", "WIN1251"},
        {"uk_UA.UTF-8", "WIN1251"},
        {"bg_BG.UTF-8", "WIN1251"},
        {"sr_RS.UTF-8", "WIN1251"},
        {"sr_RS@latin", "WIN1250"},
        {"el_GR.UTF-8", "WIN1253"},
        {"tr_TR.UTF-8", "WIN1254"},
        {"he_IL.UTF-8", "WIN1255"},
        {"ar_EG.UTF-8", "WIN1256"},
        {"et_EE.UTF-8", "WIN1257"},
        {"lt_LT.UTF-8", "WIN1257"},
        {"vi_VN.UTF-8", "WIN1258"},
        {"th_TH.UTF-8", "TIS620"},
        {"ja_JP.UTF-8", "SJIS_0208"},
        {"ko_KR.UTF-8", "KSC_5601"},
        {"zh_CN.UTF-8", "GBK"},
        {"zh_TW.UTF-8", "BIG_5"},
        {"C.UTF-8", "UTF8"},
        {"C", "UTF8"},
        {"POSIX", "UTF8"},
        {"", "UTF8"},
        {"eo.UTF-8", "UTF8"},
        {"huHU", "UTF8"},
    };
    for (const auto& [locale, codePage] : cases)
        EXPECT_EQ(db::desktopCodePage(locale), codePage) << locale;
}

// The variables in the order the C library reads them for the character
// type.
TEST(CodePage, SessionLocaleIsTheCharacterTypesLocale)
{
    // A null pointer means the variable is unset and "" means it is set but empty, two states the
    // environment keeps apart.
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        const char* locale;
    };
    // An empty variable counts as unset: with LC_ALL and LC_CTYPE both "", the answer comes from
    // LANG, de_DE.UTF-8. With all three unset the result is an empty string, not a null or an
    // error.
    const Case cases[] = {
        {nullptr, nullptr, "hu_HU.UTF-8", "hu_HU.UTF-8"},
        {nullptr, "pl_PL.UTF-8", "hu_HU.UTF-8", "pl_PL.UTF-8"},
        {"C.UTF-8", "pl_PL.UTF-8", "hu_HU.UTF-8", "C.UTF-8"},
        {"", "", "de_DE.UTF-8", "de_DE.UTF-8"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // All three variables are set or removed for every row, so neither the previous row nor
        // the machine's own locale can leak into the result.
        const std::pair<const char*, const char*> variables[] = {
            {"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}};
        for (const auto& [name, value] : variables) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        EXPECT_EQ(db::sessionLocale(), c.locale);
    }
}

TEST(CodePage, ChosenByTheRule)
{
    // The session field is already a code page, not a locale; an empty field means that source has
    // nothing to offer.
    struct Case {
        const char* named;
        const char* databaseDefault;
        const char* session;
        const char* chosen;
    };
    // The result is in upper case whatever the spelling given: win1250 comes back as WIN1250.
    const Case cases[] = {
        {"", "WIN1250", "UTF8", "WIN1250"},             // the database's own
        {"", "ISO8859_2", "WIN1250", "ISO8859_2"},      // ... over the session's
        {"", "UTF8", "WIN1250", "UTF8"},                //
        {"", "NONE", "WIN1250", "WIN1250"},             // a NONE database: the session's
        {"", "NONE", "UTF8", "UTF8"},                   //
        {"", "OCTETS", "WIN1252", "WIN1252"},           // bytes of no code page either
        {"", "", "WIN1250", "WIN1250"},                 // none read
        {"", "NONE", "", "UTF8"},                       // no session code page
        {"win1250", "UTF8", "UTF8", "WIN1250"},         // named: over everything
        {"ISO8859_2", "NONE", "WIN1250", "ISO8859_2"},  //
        {"utf8", "WIN1250", "WIN1250", "UTF8"},         //
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::chooseCodePage(c.named, c.databaseDefault, c.session), c.chosen)
            << c.named << " / " << c.databaseDefault << " / " << c.session;
}

TEST(CodePage, ANameThatIsNoCodePageIsRefused)
{
    EXPECT_EQ(db::codePageRefusal("WIN1250"), "");
    EXPECT_EQ(db::codePageRefusal("dos852"), "");
    EXPECT_EQ(db::codePageRefusal("UTF-8"),
              "Unknown character set 'UTF-8': name one as Firebird does, such as WIN1250, "
              "ISO8859_2 or UTF8");
    // An empty name is refused here, although chooseCodePage takes an empty name to mean that none
    // was given and moves on to the database's default.
    EXPECT_EQ(db::codePageRefusal(""),
              "Unknown character set '': name one as Firebird does, such as WIN1250, "
              "ISO8859_2 or UTF8");
    EXPECT_EQ(db::codePageRefusal("none"),
              "Character set NONE holds bytes of no code page: name the one the text is in, "
              "such as WIN1250, ISO8859_2 or UTF8");
    EXPECT_NE(db::codePageRefusal("OCTETS").find("OCTETS holds bytes of no code page"),
              std::string::npos);
    // The default and the session's code page are both usable here, so a fallback would succeed
    // quietly. A bad name must throw instead of being passed over.
    for (const char* named : {"LATIN2", "NONE", "OCTETS"}) {
        try {
            db::chooseCodePage(named, "WIN1250", "WIN1250");
            ADD_FAILURE() << named << " was taken";
        } catch (const db::EIBClientError& e) {
            EXPECT_EQ(e.what(), db::codePageRefusal(named));
        }
    }
}

}  // namespace
