// The types Firebird 4 added, read from a Firebird 4 server through the
// layer and shown as the grid shows them, value by value against Firebird
// 4's own isql-fb, which shows every one of them natively. With a Firebird 4
// client library they come natively; with an older one, as the text the
// server writes when the session binds them so (SessionBinding.h). Run under
// hu_HU.UTF-8 and C.UTF-8.
//
// Needs the suite's server to be a Firebird 4 one: its folder
// (LEKERDEZ_TEST_SERVER_DIR) then names its major version in
// "firebird-major", its data folder as the server names it in "data-path"
// and an isql-fb of its own Firebird in "isql".

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QDate>
#include <QRegularExpression>
#include <QTest>

#include "Components.h"
#include "Process.h"
#include "SessionLocale.h"
#include "TestServer.h"
#include "db/components/Procedures.h"
#include "db/rows/SessionBinding.h"
#include "db/rows/SqlTypes.h"
#include "ui/ValueText.h"

using namespace app;
using namespace ui;

namespace {

// A file that can't be opened gives an empty string, the same as one whose first line is empty, so
// callers test for emptiness and need no separate error path.
std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A caller looks at missing before any other field: the early returns of firebird4Server() leave
// the fields after it partly or wholly unset.
struct Firebird4Server {
    std::string missing;  // why there is none; empty when there is one
    std::string dir, dataPath, isqlProgram, password;
    int port = 0;
};

Firebird4Server firebird4Server()
{
    Firebird4Server s;
    const char* dir = std::getenv("LEKERDEZ_TEST_SERVER_DIR");
    // A variable that is set but empty counts as not set; otherwise the paths below would start at
    // the root folder.
    if (dir == nullptr || *dir == '\0') {
        s.missing = "LEKERDEZ_TEST_SERVER_DIR is not set";
        return s;
    }
    s.dir = dir;
    const std::string major = firstLine(s.dir + "/firebird-major");
    // Emptiness is tested first because std::stoi throws on an empty string. It reads the leading
    // digits only, so "5" and "5.0" both give 5 and pass, while "3" ends in the skip message.
    if (major.empty() || std::stoi(major) < 4) {
        s.missing = "the test server in " + s.dir + " is not Firebird 4 or later (its "
                    + "firebird-major says \"" + major
                    + "\"); a Firebird 4 server is needed: the root server's run";
        return s;
    }
    s.dataPath = firstLine(s.dir + "/data-path");
    s.isqlProgram = s.dir + "/isql";
    s.password = firstLine(s.dir + "/password");
    s.port = std::stoi(firstLine(s.dir + "/port"));
    if (s.dataPath.empty() || !std::filesystem::exists(s.isqlProgram))
        s.missing = s.dir + " lacks data-path or isql";
    return s;
}

// A dialect-3 database on the server, made and read by the server's isql-fb.
class Firebird4Database {
public:
    // The members are initialised in the order they are declared, and name_ is built from file_,
    // so file_ must stay declared before it. With port 3051, data path /srv/data and file f.fdb
    // the name is localhost/3051:/srv/data/f.fdb, a path as the server sees it.
    Firebird4Database(const Firebird4Server& server, const std::string& setupSql)
        : server_(server), file_(testsupport::uniqueName("types") + ".fdb"),
          name_("localhost/" + std::to_string(server.port) + ":" + server.dataPath + "/" + file_)
    {
        // This run gets no database argument, as the database doesn't exist yet: the statement
        // itself creates it and gives the user and password. Only the second run can attach by
        // name.
        runIsql({},
                "create database '" + name_ + "' user 'SYSDBA' password '" + server.password
                    + "' default character set UTF8;\n",
                3);
        runIsql(name_, setupSql, 3);
    }
    ~Firebird4Database()
    {
        // The file is removed through the server's folder as this process sees it, not through the
        // path in name_. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove(server_.dir + "/data/" + file_, ignored);
    }
    // A copy's destructor would delete the database file while the other object still uses it.
    Firebird4Database(const Firebird4Database&) = delete;
    Firebird4Database& operator=(const Firebird4Database&) = delete;

    const std::string& name() const { return name_; }
    std::string runIsql(const std::string& database, const std::string& sql, int dialect) const
    {
        // With -bail isql stops at the first statement that fails, so a broken setup doesn't go on
        // to leave half-filled tables. The password travels in the environment of the child
        // process and not among its arguments.
        std::vector<std::string> argv{
            server_.isqlProgram,    "-q", "-bail", "-user", "SYSDBA", "-sqldialect",
            std::to_string(dialect)};
        if (!database.empty())
            argv.push_back(database);
        return testsupport::runChecked(argv, sql, {"ISC_PASSWORD=" + server_.password});
    }

private:
    Firebird4Server server_;
    std::string file_;
    std::string name_;
};

using Row = std::map<std::string, std::string>;

// isql's "set list on" output: one "NAME value" line per column, a blank
// line between rows.
std::vector<Row> listRows(const std::string& output)
{
    // One open row is there from the start, so rows.back() is valid at every line. "N38
    // -0.0001" adds the key N38 with the value -0.0001 to it; a line without a blank closes it.
    std::vector<Row> rows(1);
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // isql's note that the database speaks another dialect than asked
        if (line.rfind("WARNING:", 0) == 0)
            continue;
        const std::size_t gap = line.find(' ');
        if (gap == std::string::npos) {
            // A new row is opened only when the current one has columns, so leading blank lines
            // and several in a row add no empty rows.
            if (!rows.back().empty())
                rows.emplace_back();
            continue;
        }
        // The padding between name and value is skipped. A name followed by nothing but blanks
        // gets an empty value, which differs from the "<null>" isql prints for a null.
        const std::size_t value = line.find_first_not_of(' ', gap);
        rows.back()[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
    }
    // The row opened after the last blank line is dropped. Output without any column thus gives an
    // empty vector, on which the callers' at(0) throws.
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// Rows 1 to 3 hold the ends of the ranges; the lowest INT128 is written as a subtraction because
// its magnitude without the sign doesn't fit the type. The Budapest times of 29 March lie on both
// sides of the change to summer time, 01:59:59.9999 and 03:00:00, and 02:30 on 25 October occurs
// twice there, so row 4 gives an offset. Row 6 has a timestamp at midnight, which
// serverZonedText() treats apart. Later rows cover negative zero, infinities, NaN and nulls.
const char* const kSetup =
    "create table n (id integer, i128 int128, n38 numeric(38,4), df16 decfloat(16),\n"
    "  df34 decfloat(34), tstz timestamp with time zone, ttz time with time zone);\n"
    "insert into n values (1, 170141183460469231731687303715884105727,\n"
    "  9999999999999999999999999999999999.9999, 1.234567890123456E300,\n"
    "  1234567890123456789012345678901234, timestamp '2026-12-19 10:11:12.3456 "
    "Europe/Budapest',\n"
    "  time '10:11:12 +05:30');\n"
    "insert into n values (2, -170141183460469231731687303715884105727 - 1,\n"
    "  -9999999999999999999999999999999999.9999, 9.999999999999999E384,\n"
    "  9.999999999999999999999999999999999E6144,\n"
    "  timestamp '2026-03-29 01:59:59.9999 Europe/Budapest', time '23:59:59.9999 -03:00');\n"
    "insert into n values (3, 0, -0.0001, 1E-398, 1E-6176,\n"
    "  timestamp '2026-03-29 03:00:00 Europe/Budapest', time '00:00:00 Europe/Budapest');\n"
    "insert into n values (4, -1, 12345678901234567890123456789012.3456, cast('-0' as "
    "decfloat(16)),\n"
    "  cast('-0' as decfloat(34)), timestamp '2026-10-25 02:30:00 +01:00', time '12:00:00 "
    "UTC');\n"
    "insert into n values (5, null, 0, cast('Infinity' as decfloat(16)),\n"
    "  cast('-Infinity' as decfloat(34)), timestamp '2026-06-01 08:00:00 +05:30', null);\n"
    "insert into n values (6, 42, 0.5, cast('NaN' as decfloat(16)), cast('NaN' as "
    "decfloat(34)),\n"
    "  timestamp '2026-01-01 00:00:00 America/Sao_Paulo', time '01:02:03 -11:00');\n"
    "insert into n values (7, 7, 1.0000, 0.000001, 0.0000001, null, null);\n"
    "insert into n values (8, 8, 8, 123E3, 3.141592653589793238462643383279503, null, null);\n"
    "create table b (bi bigint);\n"
    "create table long_names (a_column_name_of_sixty_three_characters_for_whole_titles_000063 "
    "integer);\n"
    "insert into long_names values (63);\n"
    "insert into b values (9223372036854775807);\n"
    "insert into b values (-5);\n"
    "commit;\n";

// isql and the program run this same text, and the order by id lets their rows be paired by index.
const char* const kSelect = "select id, i128, n38, df16, df34, tstz, ttz from n order by id";

// Every expectation that depends on the client library forks here: from version 4 on the values
// come in their own types, below it as text made by the server.
bool nativeClient() { return db::clientLibraryMajorVersion() >= 4; }

// Under a locale with a decimal comma "-0.0001" becomes "-0,0001"; texts without a point, such as
// an infinity, pass unchanged.
QString sessionPoint(const QString& text)
{
    return QString(text).replace(u'.', QLocale().decimalPoint());
}

// isql writes every decimal of the scale; the grid, as for the narrower
// NUMERICs, drops trailing zeros of the fraction.
QString exactText(const std::string& isqlText)
{
    QString text = QString::fromStdString(isqlText);
    // Zeros are cut only behind a point, or the INT128 value 0 would become an empty text.
    // "8.0000" loses its zeros and then the point and gives "8"; "0.5000" gives "0.5".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return sessionPoint(text);
}

// The fraction counts ten-thousandths of a second, so ".3456" is 3456 and ".0001" is 1.
struct ZonedTime {
    QDate date;  // null for a TIME
    int hour = 0, minute = 0, second = 0, fraction = 0;
    QString zone;
};

// "2026-12-19 10:11:12.3456 Europe/Budapest" or "10:11:12.0000 +05:30".
ZonedTime parseZoned(const std::string& isqlText)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:(\d{4})-(\d{2})-(\d{2}) )?(\d{1,2}):(\d{2}):(\d{2})\.(\d{4}) (\S+)$)"));
    const QRegularExpressionMatch m = form.match(QString::fromStdString(isqlText));
    ZonedTime t;
    // Text of another form gives a default value, recognisable by its empty zone.
    if (!m.hasMatch())
        return t;
    if (!m.captured(1).isEmpty())
        t.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    t.hour = m.captured(4).toInt();
    t.minute = m.captured(5).toInt();
    t.second = m.captured(6).toInt();
    t.fraction = m.captured(7).toInt();
    t.zone = m.captured(8);
    return t;
}

// What the grid shows of a zoned value with a native client: the program's
// own TIME or TIMESTAMP text of the same local fields, a blank, the zone.
QString nativeZonedText(const ZonedTime& t)
{
    // The local fields go through cellText() as a plain TIME or TIMESTAMP, so the comparison
    // checks the fields and the zone of a zoned value, not the plain format itself.
    const db::TimeOfDay time{t.hour, t.minute, t.second, t.fraction};
    if (!t.date.isValid())
        return cellText(db::TField("T", db::sqlTypeOf(db::FieldType::Time), 0, 4, 0, 8), time,
                        QLocale())
               + u' ' + t.zone;
    const db::Timestamp ts{{t.date.year(), t.date.month(), t.date.day()}, time};
    return cellText(db::TField("T", db::sqlTypeOf(db::FieldType::Timestamp), 0, 8, 0, 19), ts,
                    QLocale())
           + u' ' + t.zone;
}

// The server's own text of a zoned value in dialect 1, as an older client
// gets it: "19-DEC-2026 1:11:12.3456 Europe/Budapest" (a TIMESTAMP's hour
// unpadded), "01:11:12.0000 +05:30".
QString serverZonedText(const ZonedTime& t)
{
    // The width is a minimum: hour 1 of a TIMESTAMP stays "1", that of a TIME becomes "01", and
    // hour 10 is the same in both.
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(t.hour, t.date.isValid() ? 1 : 2, 10, QLatin1Char('0'))
                             .arg(t.minute, 2, 10, QLatin1Char('0'))
                             .arg(t.second, 2, 10, QLatin1Char('0'))
                             .arg(t.fraction, 4, 10, QLatin1Char('0'));
    // A TIME returns before the midnight rule, so row 3 keeps its "00:00:00.0000", while row 6
    // becomes "01-JAN-2026 America/Sao_Paulo".
    if (!t.date.isValid())
        return time + u' ' + t.zone;
    // Midnight leaves the time out, as a dialect-1 DATE's text does.
    const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.fraction == 0;
    // The month comes from the C locale, since the server's text has English names whatever the
    // session's locale is.
    return QStringLiteral("%1-%2-%3 ")
               .arg(t.date.day(), 2, 10, QLatin1Char('0'))
               .arg(QLocale::c().monthName(t.date.month(), QLocale::ShortFormat).toUpper())
               .arg(t.date.year())
           + (midnight ? QString() : time + u' ') + t.zone;
}

QString expectedText(const std::string& column, const std::string& isqlText)
{
    // Nulls are handled before the types, because isql prints the same "<null>" for each of them
    // and the grid shows an empty cell.
    if (isqlText == "<null>")
        return {};
    const bool native = nativeClient();
    // With an older client the server's text is expected untouched: 8 in N38 is "8.0000" there and
    // "8" with a native one. The DECFLOATs below change only their decimal point and keep their
    // zeros.
    if (column == "I128" || column == "N38")
        return native ? exactText(isqlText) : QString::fromStdString(isqlText);
    if (column == "DF16" || column == "DF34")
        return native ? sessionPoint(QString::fromStdString(isqlText))
                      : QString::fromStdString(isqlText);
    if (column == "TSTZ" || column == "TTZ")
        return native ? nativeZonedText(parseZoned(isqlText))
                      : serverZonedText(parseZoned(isqlText));
    return QString::fromStdString(isqlText);
}

struct Connection {
    testsupport::Components components;
    explicit Connection(const Firebird4Server& server, const std::string& database)
        : components(database, server.password)
    {
        db::connect(components.database, components.transaction);
    }
    // The query returned belongs to this Connection, so it must not be used after the Connection
    // is gone, and another run() replaces its result.
    db::TIBQuery& run(const std::string& sql)
    {
        // An error becomes an exception, so a failing statement ends the test instead of leaving
        // it to compare an empty result.
        const auto error = db::runStatement(components.query, components.transaction, {sql});
        if (error)
            throw std::runtime_error(*error);
        // Moving to the last row fetches the whole result, which the tests rely on when they take
        // fetchedRowCount() as the number of rows.
        components.query.last();
        return components.query;
    }
};

}  // namespace

// One database is made for the whole class and the tests only read from it, so their order doesn't
// matter. Each test opens its own Connection and takes its reference from a separate isql run
// where it needs one.
class NewTypesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        verifySession();
        server_ = firebird4Server();
        // A skip in initTestCase() skips all the tests of the class, so none of them meets a null
        // database_.
        if (!server_.missing.empty())
            QSKIP(qPrintable(QString::fromStdString(server_.missing)));
        database_ = std::make_unique<Firebird4Database>(server_, kSetup);
    }
    // This also runs after a skip, when the pointer is null and the reset does nothing.
    void cleanupTestCase() { database_.reset(); }
    void everyValueAsIsqlShowsIt();
    void numbersAlignRightWithANativeClient();
    void currentTimestampShowsItsZone();
    void sumOfBigintsInDialect1();
    void catalogueQueryListsTheTables();
    void titlesAreWholeNames();

private:
    Firebird4Server server_;
    std::unique_ptr<Firebird4Database> database_;
};

void NewTypesTest::everyValueAsIsqlShowsIt()
{
    const std::vector<Row> expected = listRows(
        database_->runIsql(database_->name(), std::string("set list on;\n") + kSelect + ";\n", 3));
    // The row count is checked first because the rows are then indexed without a bounds check.
    QCOMPARE(expected.size(), std::size_t{8});
    Connection session(server_, database_->name());
    db::TIBQuery& query = session.run(kSelect);
    QCOMPARE(query.fetchedRowCount(), 8);
    const auto& fields = query.fields();
    for (int row = 0; row < 8; ++row) {
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const std::string& name = fields[column].fieldName();
            // The value is looked up by column name, not position; a title that differs from
            // isql's makes at() throw.
            const std::string& isqlText = expected[static_cast<std::size_t>(row)].at(name);
            const QString ours =
                cellText(fields[column], query.value(row, static_cast<int>(column)), QLocale());
            QVERIFY2(ours == expectedText(name, isqlText),
                     qPrintable(
                         QStringLiteral("row %1 %2: ours \"%3\", isql \"%4\", expected \"%5\"")
                             .arg(row + 1)
                             .arg(QString::fromStdString(name), ours,
                                  QString::fromStdString(isqlText), expectedText(name, isqlText))));
        }
    }
}

void NewTypesTest::numbersAlignRightWithANativeClient()
{
    Connection session(server_, database_->name());
    const auto& fields = session.run(kSelect).fields();
    const bool native = nativeClient();
    // An older client receives the wide numbers as text, so only ID counts as numeric there. The
    // zoned types are never numeric.
    const std::map<std::string, bool> right{{"ID", true},     {"I128", native}, {"N38", native},
                                            {"DF16", native}, {"DF34", native}, {"TSTZ", false},
                                            {"TTZ", false}};
    for (const db::TField& field : fields)
        QVERIFY2(field.isNumeric() == right.at(field.fieldName()), field.fieldName().c_str());
}

void NewTypesTest::currentTimestampShowsItsZone()
{
    Connection session(server_, database_->name());
    db::TIBQuery& query = session.run("select current_timestamp from rdb$database");
    QCOMPARE(query.fetchedRowCount(), 1);
    const QString text = cellText(query.fields()[0], query.value(0, 0), QLocale());
    // The server's session zone is the zone of the machine it runs on.
    const std::string isqlText =
        listRows(database_->runIsql(
                     database_->name(),
                     "set list on;\nselect current_timestamp as t from rdb$database;\n", 3))
            .at(0)
            .at("T");
    // The two statements run at different moments, so only the zones can be compared, not the
    // times.
    const QString zone = parseZoned(isqlText).zone;
    // An empty zone means that isql's text was not understood; the comparison below would then say
    // nothing about the zone.
    QVERIFY2(!zone.isEmpty(), isqlText.c_str());
    QVERIFY2(text.endsWith(u' ' + zone), qPrintable(text));
    // The zone alone would satisfy the check above. For the 15 characters of Europe/Budapest the
    // text must have at least 26, which leaves room for a date before it.
    QVERIFY2(text.size() > zone.size() + 10, qPrintable(text));
}

// A SUM over BIGINT is an INT128 in dialect 3; in dialect 1, which the
// program reads in, the server makes it a DOUBLE PRECISION, as isql-fb in
// dialect 1 shows.
void NewTypesTest::sumOfBigintsInDialect1()
{
    Connection session(server_, database_->name());
    db::TIBQuery& query = session.run("select sum(bi) as s from b");
    // isql runs in dialect 1 here, unlike in the other tests, so that both sides get the same type
    // for the sum.
    const std::string isqlText =
        listRows(
            database_->runIsql(database_->name(), "set list on;\nselect sum(bi) as s from b;\n", 1))
            .at(0)
            .at("S");
    const QString ours = cellText(query.fields()[0], query.value(0, 0), QLocale());
    bool ok = false;
    const double value = QLocale().toDouble(ours, &ok);
    QVERIFY2(ok, qPrintable(ours));
    const double reference = std::stod(isqlText);
    // The sum, 9223372036854775802, needs more digits than a double holds and both texts are
    // rounded, so the numbers are compared with a relative tolerance, here about 92 000.
    QVERIFY2(std::abs(value - reference) <= std::abs(reference) * 1e-14,
             qPrintable(ours + u' ' + QString::fromStdString(isqlText)));
}

void NewTypesTest::catalogueQueryListsTheTables()
{
    Connection session(server_, database_->name());
    // Double quotes enclose a string in dialect 1 but an identifier in dialect 3, so the query
    // given to isql below needs single quotes.
    db::TIBQuery& query = session.run("select rdb$relation_name as Tables\nfrom rdb$relations\n"
                                      "where rdb$relation_name not like \"RDB$%\"");
    QStringList ours;
    // The names are CHAR columns padded with blanks, hence the trimming on both sides.
    for (int row = 0; row < query.fetchedRowCount(); ++row)
        ours << cellText(query.fields()[0], query.value(row, 0), QLocale()).trimmed();
    // Neither query has an order by, so both lists are sorted before they are compared.
    ours.sort();
    QStringList theirs;
    for (const Row& row : listRows(database_->runIsql(
             database_->name(),
             "set list on;\nselect rdb$relation_name as t from rdb$relations where "
             "rdb$relation_name not like 'RDB$%';\n",
             3)))
        theirs << QString::fromStdString(row.at("T")).trimmed();
    theirs.sort();
    QCOMPARE(ours, theirs);
    // Two empty lists would be equal too; a table known to exist shows that the query found
    // something.
    QVERIFY(ours.contains(QStringLiteral("N")));
}

// Firebird 4 names run to 63 characters, an XSQLDA holds 31 bytes of them.
void NewTypesTest::titlesAreWholeNames()
{
    // The names are in upper case because the server folds unquoted names so. The column is
    // selected once plainly and once under the alias, so both sources of a title are checked at
    // full length.
    const std::string column = "A_COLUMN_NAME_OF_SIXTY_THREE_CHARACTERS_FOR_WHOLE_TITLES_000063";
    const std::string alias = "AN_ALIAS_OF_SIXTY_THREE_CHARACTERS_GIVEN_IN_THE_SELECT_LIST_063";
    QCOMPARE(column.size(), std::size_t{63});
    QCOMPARE(alias.size(), std::size_t{63});
    Connection session(server_, database_->name());
    db::TIBQuery& query =
        session.run("select " + column + ", " + column + " as " + alias + " from long_names");
    QCOMPARE(query.fields().size(), std::size_t{2});
    QCOMPARE(query.fields()[0].fieldName(), column);
    QCOMPARE(query.fields()[1].fieldName(), alias);
    QCOMPARE(cellText(query.fields()[1], query.value(0, 1), QLocale()), QStringLiteral("63"));
}

LEKERDEZ_SESSION_TEST_MAIN(NewTypesTest)
#include "NewTypesTest.moc"
