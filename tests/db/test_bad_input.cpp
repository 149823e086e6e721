// Input a user can give that the layer must turn into a clear message (or
// handle plainly), never into a crash, a hang or committed work: huge and
// unfinished statements, very wide results, over-long login values, odd
// database names and files that are not (writable) databases.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Components.h"
#include "Expect.h"
#include "Isql.h"
#include "ScratchDatabase.h"
#include "TempDir.h"
#include "db/components/Procedures.h"
#include "db/process/AddressSanitizer.h"

namespace {

using testsupport::Components;
using testsupport::ScratchDatabase;

const std::size_t kMiB = 1024 * 1024;

std::string wideSelect(int columns)
{
    std::string sql = "select 0 as c0";
    for (int i = 1; i < columns; ++i)
        sql += ", " + std::to_string(i) + " as c" + std::to_string(i);
    return sql + " from rdb$database";
}

// A statement typed into the editor: either it runs (and check says what
// must hold), or the run fails with a message containing `message`.
struct StatementCase {
    const char* name;
    std::string sql;
    std::string message;  // empty: the statement runs
    std::function<void(const db::TIBQuery&)> check;
    friend void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }
};

class BadStatement : public testing::TestWithParam<StatementCase> {
protected:
    BadStatement()
        : database_(3, "UTF8", "create table t (s varchar(10)); commit;"), c_(database_.path())
    {
        db::connect(c_.database, c_.transaction);
    }
    ScratchDatabase database_;
    Components c_;
};

TEST_P(BadStatement, RunsOrFailsWithAClearMessageAndCommitsNothing)
{
    const StatementCase& sc = GetParam();
    if (sc.message.empty()) {
        db::runStatement(c_.query, c_.transaction, {sc.sql});
        sc.check(c_.query);
    } else {
        const std::string message = dbtest::messageOf<db::EDatabaseError>(
            [&] { db::runStatement(c_.query, c_.transaction, {sc.sql}); });
        EXPECT_NE(message.find(sc.message), std::string::npos) << message.substr(0, 300);
        EXPECT_LT(message.size(), 1000u) << "the statement itself is not echoed back";
    }
    EXPECT_EQ(db::disconnect(c_.database, c_.transaction, c_.query), std::nullopt);
    EXPECT_NE(database_.isql("select 'rows ' || count(*) from t;").find("rows 0"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStatement,
    testing::Values(
        StatementCase{"MiBOfCommentRuns",
                      "select 1 from rdb$database /*" + std::string(kMiB, 'x') + "*/", "",
                      [](const db::TIBQuery& q) {
                          EXPECT_EQ(q.value(0, 0), db::FieldValue(std::int64_t{1}));
                      }},
        StatementCase{"MiBLiteral",
                      "insert into t values ('" + std::string(kMiB, 'x') + "')",
                      "String literal with 1048576 bytes exceeds the maximum length of 65535 bytes",
                      {}},
        StatementCase{"TenMiBStatement",
                      "select 1 from rdb$database /*" + std::string(10 * kMiB, 'x') + "*/",
                      "Dynamic SQL Error",
                      {}},
        StatementCase{
            "EndsInsideAQuote", "insert into t values ('abc)", "EOF in string detected", {}},
        StatementCase{"EndsInsideAComment",
                      "insert into t values ('abc') /* left open",
                      "EOF in comment detected",
                      {}},
        // The server can stop reading at a NUL (after a name, not after a
        // bracket), and the client library reads a text past 64 KiB up to
        // its first NUL: both ran the insert before it, and it was committed.
        StatementCase{"NulAfterAName",
                      std::string("insert into t select 'a' from rdb$database\0 where 1 = 0", 55),
                      "holds a NUL character (line 1)",
                      {}},
        StatementCase{"NulPast64KiB",
                      "insert into t values ('a') /*" + std::string(70000, 'x') + "*/\r\n"
                          + std::string("\0 and then some words", 21),
                      "holds a NUL character (line 2)",
                      {}},
        StatementCase{"FiveHundredColumns", wideSelect(500), "",
                      [](const db::TIBQuery& q) {
                          ASSERT_EQ(q.fields().size(), 500u);
                          EXPECT_EQ(q.value(0, 499), db::FieldValue(std::int64_t{499}));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Login values longer than a parameter block item can hold are refused by
// the layer, naming the item and never showing the value.
TEST(LongLogin, UserNameOrPasswordOver255BytesIsRefusedWithoutShowingIt)
{
    ScratchDatabase database(1, "WIN1250");
    const std::string longValue(300, 'P');
    for (const std::vector<std::string>& params :
         {std::vector<std::string>{"user_name=" + longValue},
          {"user_name=SYSDBA", "password=" + longValue}}) {
        Components c(database.path());
        c.database.Params = params;
        const std::string message =
            dbtest::messageOf<db::EIBClientError>([&] { db::connect(c.database, c.transaction); });
        EXPECT_NE(message.find("longer than 255 bytes"), std::string::npos) << message;
        EXPECT_EQ(message.find(longValue.substr(0, 20)), std::string::npos) << message;
        EXPECT_FALSE(c.database.connected());
    }
}

// The embedded engine opens the file of exactly that name: spaces and
// non-ASCII letters in the folder and the file name. The client library
// maps the name to the file system through the locale's character set, as
// the program has it from Qt; under the bare C locale such a name fails
// with "Cannot transliterate character between character sets".
TEST(DatabaseName, WithSpacesAndHungarianLettersOpensThatFile)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    testsupport::TempDir dir;
    const std::string folder = dir.file("mappa árvíztűrő");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/tükörfúrógép adatbázis.fdb";
    testsupport::createDatabase(path, 3, "UTF8");
    Components c(path);
    db::connect(c.database, c.transaction);
    db::runStatement(c.query, c.transaction, {"select mon$database_name from mon$database"});
    const db::FieldValue name = c.query.value(0, 0);
    ASSERT_TRUE(std::holds_alternative<std::string>(name));
    EXPECT_EQ(std::get<std::string>(name).substr(0, path.size()), path);
    db::disconnect(c.database, c.transaction, c.query);
}

// Files that cannot serve as the database: the client library's message,
// and the connection stays closed. Firebird checks a file's mode bits
// itself, so a 0444 file is refused even to root.
struct FileCase {
    const char* name;
    std::function<std::string(testsupport::TempDir&)> make;  // returns the path
    std::string message;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

std::string readOnlyDatabase(testsupport::TempDir& dir)
{
    const std::string path = dir.file("read-only.fdb");
    testsupport::createDatabase(path, 3, "UTF8");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read
                                           | std::filesystem::perms::group_read
                                           | std::filesystem::perms::others_read);
    return path;
}

class DatabaseFile : public testing::TestWithParam<FileCase> {};

TEST_P(DatabaseFile, IsRefusedWithTheLibrarysMessage)
{
    testsupport::TempDir dir;
    const std::string path = GetParam().make(dir);
    Components c(path);
    const db::EIBInterBaseError e =
        dbtest::interBaseErrorOf([&] { db::connect(c.database, c.transaction); });
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_FALSE(c.database.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseFile,
    testing::Values(FileCase{"NotADatabase",
                             [](testsupport::TempDir& dir) {
                                 const std::string path = dir.file("notes.txt");
                                 std::ofstream(path) << std::string(16384, 'n');
                                 return path;
                             },
                             "is not a valid database"},
                    FileCase{"ReadOnly0444", readOnlyDatabase,
                             "no permission for read-write access to database"}),
    [](const auto& info) { return std::string(info.param.name); });

// The peak resident size since the last reset (VmHWM), in bytes.
std::size_t peakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// A statement over the server's 10 MiB is refused with the server's own
// message before it is copied, scanned, encoded and sent: a 100 MB
// statement raised the peak memory from 520 MB to 1,975 MB before the
// server refused it. The message is the one isql-fb prints for the same
// text, without its "-" prefixes and final ".".
TEST(LongStatement, IsRefusedWithTheServersMessageBeforeItIsSent)
{
    ScratchDatabase database(3, "UTF8", "create table t (s varchar(10)); commit;");
    const std::string sql = "select 1 from rdb$database /*" + std::string(11 * kMiB, 'x') + "*/";
    // isql-fb fails the statement and exits with 1, which the fixture's
    // helper takes for a broken setup: it runs here on a file of its own.
    testsupport::TempDir dir;
    const std::string input = dir.file("long.sql");
    std::ofstream(input) << sql << ";\n";
    std::string printed;
    if (FILE* out = ::popen(
            ("LANG=C.UTF-8 isql-fb -q '" + database.path() + "' -i '" + input + "' 2>&1").c_str(),
            "r")) {
        char buf[4096];
        for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, out)) > 0;)
            printed.append(buf, got);
        ::pclose(out);
    }
    std::string server;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.rfind("Statement failed", 0) != 0
            && line.rfind("After line", 0) != 0) {
            if (line.front() == '-')
                line.erase(0, 1);
            if (line.back() == '.')
                line.pop_back();
            server += (server.empty() ? "" : "\r\n") + line;
        }
    ASSERT_NE(server.find("SQL statement is too long"), std::string::npos) << server;

    Components c(database.path());
    db::connect(c.database, c.transaction);
    const std::vector<std::string> statement{sql};
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM
    const std::size_t before = peakResident();
    const db::EIBInterBaseError error =
        dbtest::interBaseErrorOf([&] { db::runStatement(c.query, c.transaction, statement); });
    const std::size_t grown = peakResident() - before;
    EXPECT_EQ(std::string(error.what()), server);
    EXPECT_EQ(error.sqlCode(), -902);
    // The query keeps the text it was given. AddressSanitizer maps a byte of
    // shadow memory for every eight the program touches.
    std::size_t allowed = sql.size();
#ifdef LEKERDEZ_ADDRESS_SANITIZER
    allowed += sql.size() / 8;
#endif
    EXPECT_LT(grown, allowed) << "the peak grew by " << grown << " bytes";
    EXPECT_TRUE(c.transaction.inTransaction());
    EXPECT_EQ(db::disconnect(c.database, c.transaction, c.query), std::nullopt);
}

}  // namespace
