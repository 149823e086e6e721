// Text typed here, through the real components to Firebird and back, in
// databases of default character set NONE, WIN1250, ISO8859_2 and UTF8, on
// the embedded engine and on the loopback server, with the code page chosen
// by default in the session (the test runs under hu_HU.UTF-8 and C.UTF-8)
// and named by the setting. isql-fb is the witness: the server itself says
// which bytes each text has in each code page, writes the legacy rows, and
// reads back what the components stored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "Components.h"
#include "Isql.h"
#include "ScratchDatabase.h"
#include "ServerDatabase.h"
#include "db/base/Errors.h"
#include "db/components/Procedures.h"

namespace {

using testsupport::Components;

struct Text {
    const char* name;
    std::string utf8;
};
const Text kTexts[] = {
    {"Hungarian", "Őrült Űrhajós: árvíztűrő tükörfúrógép, őű"},
    {"CzechPolish", "Příliš žluťoučký kůň; Zażółć gęślą jaźń"},
    {"NotInWin1250", "Øresund Ø"},
};
constexpr int kTextCount = 3;
const char* const kCodePages[] = {"WIN1250", "ISO8859_2", "UTF8"};

bool hungarianSession()
{
    const char* lang = std::getenv("LANG");
    return lang != nullptr && std::string(lang).rfind("hu_HU", 0) == 0;
}

// isql-fb's "set list on" output: one map of column to value per row.
std::vector<std::map<std::string, std::string>> listedRows(const std::string& output)
{
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream lines(output);
    std::string line;
    bool inRow = false;
    while (std::getline(lines, line)) {
        const std::size_t gap = line.find(' ');
        if (line.empty() || gap == std::string::npos) {
            inRow = false;
            continue;
        }
        if (!inRow)
            rows.emplace_back();
        inRow = true;
        rows.back()[line.substr(0, gap)] = line.substr(line.find_first_not_of(' ', gap));
    }
    return rows;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The server's bytes (hex) of each text in each code page; none where the
// code page cannot hold the text.
class ServerBytes {
public:
    ServerBytes()
    {
        testsupport::ScratchDatabase witness(1, "NONE");
        std::string sql =
            "set list on;\nset term ^;\n"
            "execute block returns (k integer, p varchar(20), h varchar(400) character set "
            "octets) as\nbegin\n";
        for (int k = 0; k < kTextCount; ++k)
            for (const char* codePage : kCodePages)
                sql += "  k = " + std::to_string(k) + "; p = '" + codePage + "';\n"
                       + "  begin h = cast(cast(" + quoted(kTexts[k].utf8)
                       + " as varchar(100) character set " + codePage
                       + ") as varchar(400) character set octets); when any do h = null; end\n"
                       + "  suspend;\n";
        sql += "end^\nset term ;^\n";
        for (const auto& row : listedRows(witness.isql(sql, "UTF8"))) {
            std::optional<std::string> hex;
            if (row.at("H") != "<null>")
                hex = row.at("H");
            bytes_[{std::stoi(row.at("K")), row.at("P")}] = hex;
        }
    }
    std::optional<std::string> of(int text, const std::string& codePage) const
    {
        return bytes_.at({text, codePage});
    }

private:
    std::map<std::pair<int, std::string>, std::optional<std::string>> bytes_;
};

const ServerBytes& serverBytes()
{
    static const ServerBytes bytes;
    return bytes;
}

// A database of one default character set on one site, with a table t of a
// NONE column n and a column d of the default set, legacy rows 100 + k of
// the code page 1250 bytes of each text as isql-fb writes them, and a
// selectable procedure that hands its NONE input back as its NONE output.
class Site {
public:
    virtual ~Site() = default;
    virtual std::string name() const = 0;
    virtual std::string password() const = 0;
    virtual std::string isql(const std::string& sql) const = 0;

    static std::string setupSql()
    {
        std::string sql = "create table t (id integer, n varchar(100) character set none,"
                          " d varchar(100));\n"
                          "set term ^;\n"
                          "create procedure echo (i varchar(100) character set none)"
                          " returns (o varchar(100) character set none) as"
                          " begin o = i; suspend; end^\n"
                          "set term ;^\ncommit;\n";
        for (int k = 0; k < kTextCount; ++k)
            if (serverBytes().of(k, "WIN1250"))
                sql += "insert into t (id, n) values (" + std::to_string(100 + k) + ", cast(cast("
                       + quoted(kTexts[k].utf8)
                       + " as varchar(100) character set win1250) as varchar(100) character set "
                         "octets));\n";
        return sql + "commit;\n";
    }
};

class EmbeddedSite : public Site {
public:
    explicit EmbeddedSite(const std::string& charset) : database_(1, charset)
    {
        database_.isql(setupSql(), "UTF8");
    }
    std::string name() const override { return database_.path(); }
    std::string password() const override { return {}; }
    std::string isql(const std::string& sql) const override { return database_.isql(sql, "UTF8"); }

private:
    testsupport::ScratchDatabase database_;
};

class ServerSite : public Site {
public:
    explicit ServerSite(const std::string& charset)
        : server_(testsupport::sharedServer()), database_(server_, 1, charset)
    {
        isql(setupSql());
    }
    std::string name() const override { return database_.name(); }
    std::string password() const override { return server_.password; }
    std::string isql(const std::string& sql) const override
    {
        return testsupport::isql(database_.name(), sql, server_.login(), "UTF8");
    }

private:
    testsupport::ServerInfo server_;
    testsupport::ServerDatabase database_;
};

struct RoundTrip {
    bool server;
    const char* databaseCharset;
    const char* named;  // the setting; the session's default when empty
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << (c.server ? "server " : "embedded ") << c.databaseCharset << " "
        << (*c.named ? c.named : "default");
}

std::string expectedCodePage(const RoundTrip& c)
{
    if (*c.named)
        return c.named;
    if (std::string(c.databaseCharset) != "NONE")
        return c.databaseCharset;
    return hungarianSession() ? "WIN1250" : "UTF8";
}

std::string firstValue(db::TIBQuery& query, db::TIBTransaction& transaction, const std::string& sql)
{
    db::runStatement(query, transaction, {sql});
    EXPECT_EQ(query.fetchedRowCount(), 1) << sql;
    const db::FieldValue value = query.value(0, 0);
    if (const auto* blob = std::get_if<db::BlobId>(&value))
        return query.blobContent(0, *blob);
    return std::get<std::string>(value);
}

std::vector<std::int64_t> ids(db::TIBQuery& query, db::TIBTransaction& transaction,
                              const std::string& sql)
{
    db::runStatement(query, transaction, {sql});
    query.last();
    std::vector<std::int64_t> found;
    for (int row = 0; row < query.fetchedRowCount(); ++row)
        found.push_back(std::get<std::int64_t>(query.value(row, 0)));
    return found;
}

// The ASCII characters of a text, in order.
std::string asciiOf(const std::string& utf8)
{
    std::string ascii;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) < 0x80)
            ascii += c;
    return ascii;
}

class TextRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(TextRoundTrip, TypedTextStoredReadAndFoundAsTyped)
{
    const RoundTrip& c = GetParam();
    const std::unique_ptr<Site> site =
        c.server ? std::unique_ptr<Site>(new ServerSite(c.databaseCharset))
                 : std::unique_ptr<Site>(new EmbeddedSite(c.databaseCharset));
    const std::string codePage = expectedCodePage(c);
    const bool declaredColumnInCodePage =
        std::string(c.databaseCharset) == "NONE" || codePage == c.databaseCharset;
    std::vector<int> stored;
    {
        Components components(site->name(), site->password(), c.named);
        db::TIBQuery& q = components.query;
        db::TIBTransaction& t = components.transaction;
        db::connect(components.database, t);
        ASSERT_EQ(components.database.codePage(), codePage);
        for (int k = 0; k < kTextCount; ++k) {
            const std::string& text = kTexts[k].utf8;
            SCOPED_TRACE(kTexts[k].name);
            const std::optional<std::string> bytes = serverBytes().of(k, codePage);
            const std::string insert =
                "insert into t (id, n" + std::string(declaredColumnInCodePage ? ", d" : "")
                + ") values (" + std::to_string(k) + ", " + quoted(text)
                + (declaredColumnInCodePage ? ", " + quoted(text) : "") + ")";
            if (!bytes) {
                // Refused before it is sent, naming the character.
                for (const std::string& sql :
                     {"select " + quoted(text) + " from rdb$database", insert}) {
                    try {
                        db::runStatement(q, t, {sql});
                        ADD_FAILURE() << "sent: " << sql;
                    } catch (const db::EIBClientError& e) {
                        EXPECT_EQ(std::string(e.what()),
                                  "Character \"Ø\" (U+00D8) cannot be represented in character "
                                  "set "
                                      + codePage);
                    }
                }
                continue;
            }
            EXPECT_EQ(firstValue(q, t, "select " + quoted(text) + " from rdb$database"), text);
            EXPECT_EQ(firstValue(q, t, "select " + quoted(text) + " || '' from rdb$database"),
                      text);
            EXPECT_EQ(firstValue(q, t, "select o from echo(" + quoted(text) + ")"), text);
            EXPECT_EQ(firstValue(q, t,
                                 "select cast(" + quoted(text)
                                     + " as blob sub_type text character set none) from "
                                       "rdb$database"),
                      text);
            db::runStatement(q, t, {insert});
            stored.push_back(k);

            // Picked and run again: it finds its row, and the legacy row
            // when that holds the same bytes.
            const std::string picked =
                firstValue(q, t, "select n from t where id = " + std::to_string(k));
            EXPECT_EQ(picked, text);
            const std::optional<std::string> legacy = serverBytes().of(k, "WIN1250");
            std::vector<std::int64_t> expected{k};
            if (legacy == bytes)
                expected.push_back(100 + k);
            EXPECT_EQ(ids(q, t,
                          "select id from t where n = " + quoted(picked) + " and id in ("
                              + std::to_string(k) + ", " + std::to_string(100 + k)
                              + ") order by id"),
                      expected);
            if (declaredColumnInCodePage) {
                EXPECT_EQ(ids(q, t, "select id from t where d = " + quoted(picked)),
                          std::vector<std::int64_t>{k});
            }

            // The code page 1250 bytes that isql-fb wrote into the NONE
            // column, as this connection reads them.
            if (!legacy)
                continue;
            const std::string read =
                firstValue(q, t, "select n from t where id = " + std::to_string(100 + k));
            if (legacy == bytes) {
                EXPECT_EQ(read, text);
            } else if (codePage == "UTF8") {
                EXPECT_NE(read.find("\xef\xbf\xbd"), std::string::npos) << read;
                EXPECT_EQ(asciiOf(read), asciiOf(text)) << read;
            }
        }
        db::disconnect(components.database, t, q);
    }

    // What the other programs read: the NONE column's bytes are the text's
    // in the code page, which read in it are the text; the declared column
    // holds the text itself. A refused text left no row.
    const auto rows = listedRows(site->isql(
        "set list on;\nselect id, cast(n as varchar(100) character set octets) hn,"
        " cast(cast(n as varchar(100) character set octets) as varchar(100) character set "
        + codePage + ") tn, d from t where id < 100 order by id;\n"));
    ASSERT_EQ(rows.size(), stored.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int k = stored[i];
        SCOPED_TRACE(kTexts[k].name);
        EXPECT_EQ(rows[i].at("ID"), std::to_string(k));
        EXPECT_EQ(rows[i].at("HN"), *serverBytes().of(k, codePage));
        EXPECT_EQ(rows[i].at("TN"), kTexts[k].utf8);
        if (std::string(c.databaseCharset) != "NONE") {
            EXPECT_EQ(rows[i].at("D"), declaredColumnInCodePage ? kTexts[k].utf8 : "<null>");
        }
    }
}

// The named code page differs from what the rule would choose, except for
// the NONE database in a Hungarian session, where WIN1250 is both.
std::vector<RoundTrip> roundTrips()
{
    const std::pair<const char*, const char*> databases[] = {
        {"NONE", "WIN1250"}, {"WIN1250", "UTF8"}, {"ISO8859_2", "WIN1250"}, {"UTF8", "ISO8859_2"}};
    std::vector<RoundTrip> cases;
    for (bool server : {false, true})
        for (const auto& [charset, named] : databases)
            for (const char* setting : {"", named})
                cases.push_back({server, charset, setting});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRoundTrip, testing::ValuesIn(roundTrips()),
                         [](const auto& info) {
                             const RoundTrip& c = info.param;
                             return std::string(c.server ? "Server" : "Embedded") + "_"
                                    + c.databaseCharset + "_"
                                    + (*c.named ? std::string("Named") + c.named : "Default");
                         });

// A setting that names no code page is refused before anything is attached.
TEST(CodePageSetting, NoCodePageIsRefusedBeforeAttaching)
{
    testsupport::ScratchDatabase database(1, "WIN1250");
    Components components(database.path(), {}, "LATIN2");
    try {
        components.database.open();
        ADD_FAILURE() << "attached";
    } catch (const db::EIBClientError& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown character set 'LATIN2'"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(components.database.connected());
}

}  // namespace
