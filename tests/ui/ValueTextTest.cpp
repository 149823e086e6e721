// Value text by type, under the session the process runs in (hu_HU.UTF-8 or
// C.UTF-8) and in locales given explicitly.

#include <clocale>
#include <string>

#include <QTest>

#include "QueryFixture.h"
#include "SessionLocale.h"
#include "db/rows/SqlTypes.h"
#include "ui/ValueText.h"

using namespace app;
using namespace ui;

// Lets a whole FieldValue, whichever alternative it holds, travel inside the QVariant of the
// table's value column and come out again with value<db::FieldValue>(). The FieldType below is a
// column type of its own.
Q_DECLARE_METATYPE(db::FieldValue)
Q_DECLARE_METATYPE(db::FieldType)

class ValueTextTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before the other slots and skips them all when it fails, so the texts are
    // not compared under a session other than the two they were written for.
    void initTestCase() { verifySession(); }
    // QTest pairs this with cellTextByType by the _data suffix, and runs that slot once for each
    // row added here.
    void cellTextByType_data();
    void cellTextByType();
    void digitsIgnoreTheCLibrarysLocale();
    void formatsFollowTheLocaleGiven();
    void pickTextReadsWholeBlobs();
};

namespace {

// Spelled out rather than QLocale(), which follows the session: texts compared under kC are the
// same in both runs.
const QLocale kC = QLocale::c();

// Takes the C text before the Hungarian one, the reverse of forSession. The stream order has to
// match the order of the addColumn calls in cellTextByType_data.
void row(const char* name, db::FieldType type, const db::FieldValue& value, const QString& c,
         const QString& hu)
{
    QTest::newRow(name) << type << QVariant::fromValue(value) << c << hu;
}

// The value is v times ten to the power of scale: scaled(123450, -2) stands for 1234.50.
db::ScaledInt scaled(std::int64_t v, int scale) { return db::ScaledInt{v, scale}; }

}  // namespace

void ValueTextTest::cellTextByType_data()
{
    using T = db::FieldType;
    QTest::addColumn<db::FieldType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("inC");
    QTest::addColumn<QString>("inHungarian");

    // std::monostate is how a NULL arrives. It gives an empty text whatever the field's type is,
    // also for the memo in the last row, which then shows no placeholder.
    row("NULL", T::Integer, std::monostate{}, "", "");
    row("NULL text", T::VarChar, std::monostate{}, "", "");
    row("CHAR keeps its padding", T::Char, std::string("ab   "), "ab   ", "ab   ");
    // The length 6 is needed: without it std::string would stop at the NUL in the literal and the
    // row would no longer test the cut.
    row("CHAR cut at NUL", T::Char, std::string("ab\0cd ", 6), "ab", "ab");
    row("VARCHAR as stored", T::VarChar, std::string(" Árvíztűrő "), " Árvíztűrő ", " Árvíztűrő ");
    row("VARCHAR cut at NUL", T::VarChar, std::string("x\0y", 3), "x", "x");
    row("SMALLINT negative", T::SmallInt, std::int64_t{-32768}, "-32768", "-32768");
    // The largest int64. Both texts are bare digits, so the locale's thousands separators must not
    // get in.
    row("BIGINT, no grouping", T::BigInt, std::int64_t{9223372036854775807}, "9223372036854775807",
        "9223372036854775807");
    // Down to scale -4 the digits come out exactly, less the trailing zeros: 123450 at -2 is
    // 1234.50 and shows as 1234.5, while 500 at -2 loses its separator too and shows as 5.
    row("numeric scale -2", T::Numeric, scaled(123450, -2), "1234.5", "1234,5");
    row("numeric whole amount", T::Numeric, scaled(500, -2), "5", "5");
    row("numeric negative small", T::Numeric, scaled(-5, -4), "-0.0005", "-0,0005");
    row("numeric scale -1", T::Numeric, scaled(-12, -1), "-1.2", "-1,2");
    // The smallest int64 has no positive counterpart, so code that negates it first would
    // overflow. Its 19 digits also exceed what a double holds, so a detour through double would
    // show here.
    row("numeric at int64 minimum", T::Numeric, scaled(INT64_MIN, -4), "-922337203685477.5808",
        "-922337203685477,5808");
    // From scale -5 on the value is shown as a DOUBLE is, with at most 15 significant digits and
    // an exponent when it is small: 15 at -8 is 0.00000015 and shows as 1.5E-7.
    row("numeric scale -6 is general", T::Numeric, scaled(1234567, -6), "1.234567", "1,234567");
    row("numeric scale -8 small", T::Numeric, scaled(15, -8), "1.5E-7", "1,5E-7");
    row("INTEGER", T::Integer, std::int64_t{2147483647}, "2147483647", "2147483647");
    row("numeric scale -3", T::Numeric, scaled(-1234567, -3), "-1234.567", "-1234,567");
    row("numeric scale -4 whole", T::Numeric, scaled(70000, -4), "7", "7");
    row("numeric scale -5 is general", T::Numeric, scaled(-123456, -5), "-1.23456", "-1,23456");
    // The stored value is 123456789.012345678. Fifteen significant digits leave six after the
    // separator, and the last of them rounds up from 5 to 6.
    row("numeric scale -9, 64-bit", T::Numeric, scaled(123456789012345678, -9), "123456789.012346",
        "123456789,012346");
    row("double", T::Double, 0.1, "0.1", "0,1");
    row("double 123.45", T::Double, 123.45, "123.45", "123,45");
    row("dialect-1 NUMERIC(15,2) amount", T::Double, 1234567890123.45, "1234567890123.45",
        "1234567890123,45");
    row("double negative amount", T::Double, -0.2, "-0.2", "-0,2");
    row("double largest", T::Double, 1.7976931348623157e308, "1.79769313486232E308",
        "1,79769313486232E308");
    // Rounded to 15 digits the mantissa is 2.22507385850720; its trailing zero is dropped, which
    // leaves 14 digits.
    row("double smallest normal", T::Double, 2.2250738585072014e-308, "2.2250738585072E-308",
        "2,2250738585072E-308");
    // Below 0.00001 the text changes to an exponent; 0.00001 itself, in the row "double smallest
    // fixed", is still written out.
    row("double smaller than fixed", T::Double, -0.000001234, "-1.234E-6", "-1,234E-6");
    row("double 15 digits", T::Double, 1.0 / 3.0, "0.333333333333333", "0,333333333333333");
    row("double rounds at 15 digits", T::Double, 2.0 / 3.0, "0.666666666666667",
        "0,666666666666667");
    row("double whole", T::Double, 1234567.0, "1234567", "1234567");
    // Fifteen digits before the separator are still written out; the larger 1E20 and -1.25E16 in
    // the next rows take an exponent.
    row("double largest fixed", T::Double, 123456789012345.0, "123456789012345", "123456789012345");
    row("double scientific large", T::Double, 1e20, "1E20", "1E20");
    row("double scientific mantissa", T::Double, -1.25e16, "-1.25E16", "-1,25E16");
    row("double smallest fixed", T::Double, 0.00001, "0.00001", "0,00001");
    row("double zero", T::Double, 0.0, "0", "0");
    // The nearest float to 3.14159 is about 3.14159011840820 once widened to double, and those
    // digits are shown. Formatting at float precision would give 3.14159 and fail.
    row("float widened", T::Float, double(3.14159f), "3.1415901184082", "3,1415901184082");
    row("float 0.2 widened", T::Float, double(0.2f), "0.200000002980232", "0,200000002980232");
    row("date", T::Date, db::Date{2024, 3, 5}, "5 Mar 2024", "2024. 03. 05.");
    // The fourth number is a fraction of a second and does not appear in the text. Hungarian
    // writes the hour without a leading zero.
    row("time, no zone", T::Time, db::TimeOfDay{7, 8, 9, 1234}, "07:08:09", "7:08:09");
    // The empty braces are a time of 0:00:00 with no fraction, in which case the date stands
    // alone.
    row("timestamp at midnight", T::Timestamp, db::Timestamp{{1999, 12, 31}, {}}, "31 Dec 1999",
        "1999. 12. 31.");
    row("timestamp with time", T::Timestamp, db::Timestamp{{2001, 1, 2}, {13, 0, 5, 9999}},
        "2 Jan 2001 13:00:05", "2001. 01. 02. 13:00:05");
    // The fraction counts when midnight is looked for: a single unit of it makes the time appear,
    // although the text then reads 0:00:00.
    row("timestamp, only a fraction past midnight", T::Timestamp,
        db::Timestamp{{2001, 1, 2}, {0, 0, 0, 1}}, "2 Jan 2001 00:00:00", "2001. 01. 02. 0:00:00");
    row("boolean true", T::Boolean, true, "True", "True");
    row("boolean false", T::Boolean, false, "False", "False");
    // The ids belong to no stored blob. cellText gets just a field, a value and a locale, so the
    // placeholder must come from the type alone.
    row("memo placeholder", T::Memo, db::BlobId{1, 2}, "(MEMO)", "(MEMO)");
    row("blob placeholder", T::Blob, db::BlobId{1, 2}, "(BLOB)", "(BLOB)");
    row("NULL memo", T::Memo, std::monostate{}, "", "");
}

void ValueTextTest::cellTextByType()
{
    QFETCH(db::FieldType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, inC);
    QFETCH(QString, inHungarian);
    // Between the rows the field differs in nothing but its type. The scale of a NUMERIC travels
    // in its ScaledInt, so one shape of field serves all the cases.
    const db::TField field("F", db::sqlTypeOf(type), 0, 10, 0, 10);
    const auto v = value.value<db::FieldValue>();
    // QLocale() is the session's locale, and forSession picks the matching expected text; each run
    // therefore checks one of the two text columns.
    QCOMPARE(cellText(field, v, QLocale()), forSession(inHungarian, inC));
}

// The digits of a DOUBLE came from printf, which takes its decimal separator
// from the C library's locale: under a decimal comma 123.45 showed as
// "1,2,345". Whatever that locale is, only the QLocale given counts.
void ValueTextTest::digitsIgnoreTheCLibrarysLocale()
{
    // Copied into a string because setlocale returns a pointer to storage that the next call may
    // overwrite.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Returns null when the locale is not installed, which fails the test instead of letting it
    // pass under an unchanged locale. It needs hu_HU.UTF-8 in the C.UTF-8 run too.
    QVERIFY(std::setlocale(LC_NUMERIC, "hu_HU.UTF-8"));
    const db::TField field("F", db::sqlTypeOf(db::FieldType::Double), 0, 8, 0, 18);
    const QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    // All the texts are made before the first comparison: a failing QCOMPARE returns at once, and
    // would leave the changed locale behind for the slots that follow.
    const QString texts[] = {cellText(field, 123.45, hu), cellText(field, 123.45, kC),
                             cellText(field, -1.5e-7, hu), cellText(field, 2.5e20, kC)};
    std::setlocale(LC_NUMERIC, saved.c_str());
    QCOMPARE(texts[0], QStringLiteral("123,45"));
    QCOMPARE(texts[1], QStringLiteral("123.45"));
    QCOMPARE(texts[2], QStringLiteral("-1,5E-7"));
    QCOMPARE(texts[3], QStringLiteral("2.5E20"));
}

// The formats are cached; a cache that kept the first locale it saw would
// format the second locale's values with the first one's separators.
void ValueTextTest::formatsFollowTheLocaleGiven()
{
    // One field serves both locales, so nothing but the locale argument differs between the paired
    // calls.
    const db::TField field("F", db::sqlTypeOf(db::FieldType::Double), 0, 8, 0, 18);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(cellText(field, 2.5, german), QStringLiteral("2,5"));
    QCOMPARE(cellText(field, 2.5, us), QStringLiteral("2.5"));
    QCOMPARE(cellText(field, db::Date{2024, 3, 5}, german), QStringLiteral("05.03.24"));
    QCOMPARE(cellText(field, db::Date{2024, 3, 5}, us), QStringLiteral("3/5/24"));
    // en_US's long time holds an AM/PM marker besides its zone.
    QCOMPARE(cellText(field, db::TimeOfDay{15, 4, 5, 0}, us), QStringLiteral("3:04:05 PM"));
}

// The grid shows placeholders; picking reads the blob's whole content.
void ValueTextTest::pickTextReadsWholeBlobs()
{
    // The first row has content in all three columns, the second is NULL throughout. The CHAR(6)
    // value 'ab' is stored with four blanks of padding.
    QueryFixture f("create table t (c char(6), memo blob sub_type text, bin blob sub_type binary);"
                   "insert into t values ('ab', 'Árvíztűrő tükörfúrógép', x'00FF41');"
                   "insert into t values (null, null, null);");
    // A memo longer than one segment comes back whole.
    f.run("update t set memo = memo || lpad('', 30000, 'x') || lpad('', 30000, 'x') || lpad('', "
          "10000, 'x')"
          " where c = 'ab'");
    // "nulls last" fixes the order the checks rely on: row 0 is 'ab' and row 1 is the NULL row.
    f.run("select c, memo, bin from t order by c nulls last");
    // Going to the last row brings both rows in, so the picks below can name either by its number.
    f.query.last();
    QCOMPARE(pickText(f.query, 0, 0, kC), QStringLiteral("ab    "));
    // The three lpad calls add 30000 + 30000 + 10000 = 70000 letters after the original text.
    QCOMPARE(pickText(f.query, 0, 1, kC),
             QStringLiteral("Árvíztűrő tükörfúrógép") + QString(70000, u'x'));
    // The literal is split because a hex escape takes every hex digit after it, and would swallow
    // the A. The length 3 keeps the leading NUL. Each byte of the binary blob becomes the Latin-1
    // character of the same number.
    QCOMPARE(pickText(f.query, 0, 2, kC), QString::fromLatin1("\0\xFF"
                                                              "A",
                                                              3));
    // A NULL and the row number -1, which a data source reports when there is no current row, both
    // give an empty text.
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(pickText(f.query, 1, column, kC), QString());
        QCOMPARE(pickText(f.query, -1, column, kC), QString());
    }

    // Regression: text of two-byte characters was held with a character
    // reserved for every byte, twice its length; a blob of tens of MiB
    // picked into the editor kept all of it.
    f.run("update t set memo = lpad(cast('' as blob sub_type text character set utf8), 30000, "
          "'é'), bin = lpad('', 30000, x'E9') where c = 'ab'");
    f.run("select memo, bin from t where c = 'ab'");
    // Both columns must give the same 30000 characters: the memo from 60000 bytes of UTF-8, the
    // binary blob from 30000 bytes of E9.
    for (int column = 0; column < 2; ++column) {
        const QString text = pickText(f.query, 0, column, kC);
        QCOMPARE(text, QString(30000, QChar(0xE9)));
        // For 30000 characters up to 3750 may be spare. A reservation of one character per byte
        // would leave 30000 spare in the memo's text and fail.
        QVERIFY2(text.capacity() - text.size() <= text.size() / 8,
                 qPrintable(QString::number(text.capacity())));
    }
}

LEKERDEZ_SESSION_TEST_MAIN(ValueTextTest)
#include "ValueTextTest.moc"
