// Connection settings from the command line, the environment and a password
// file: every case gives either the settings or a message, never the password.

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/Settings.h"

using namespace app;

namespace {

// Put into arguments, variables and password files so that a leak can be searched for: parses()
// looks for this exact text in the result of every row.
const QString kMarker = QStringLiteral("Pw-marker-4711");
// Replaced as a substring, so "@FILE.absent" becomes the real path plus ".absent". Arguments and
// expected message parts both go through the replacement and so name the same file.
const QString kFile = QStringLiteral("@FILE");  // the test's password file in arguments

using Action = CommandLine::Action;

}  // namespace

// Lets QTest store an Action in a data column and hand it back to QFETCH. It has to stand at
// global scope and before the first addColumn<Action>.
Q_DECLARE_METATYPE(Action)

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void charsetOption_data();
    void charsetOption();
    void helpListsTheOptions_data();
    void helpListsTheOptions();

private:
    // One folder serves all rows of parses(), so what a row leaves behind is still there when the
    // next one starts. It is deleted with the test object.
    QTemporaryDir dir_;
};

// Values are streamed in the order of the columns, and a plain literal is stored as a QString.
// Fail rows leave database, user and password as "", since parses() returns before comparing them.
void SettingsTest::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("fileContent");  // null: no file is made
    // Written in octal and given to chmod as it is; rows that make no file put 0, which is not
    // read.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("messageParts");  // for Fail: each is in the message

    // Default-constructed, hence null and not just empty: an empty but non-null array would make
    // parses() create an empty password file.
    const QByteArray none;
    const QByteArray marker = kMarker.toUtf8();
    const QStringList noEnv;
    const QStringList ok;
    // Two blanks in front, one behind, one inside and accented letters: trimming, splitting or a
    // lossy conversion would each change the name and fail the row.
    const QString unchangedName = QStringLiteral("  localhost/3051:/tmp/Árvíz tükör.fdb ");

    QTest::newRow("defaults") << QStringList{} << noEnv << none << 0 << Action::Run
                              << "database.gdb"
                              << "sysdba"
                              << "" << ok;
    QTest::newRow("user and password from the environment")
        << QStringList{} << QStringList{"ISC_USER=alice", "ISC_PASSWORD=" + kMarker} << none << 0
        << Action::Run << "database.gdb"
        << "alice" << kMarker << ok;
    // A variable that is set but empty counts as not set, so the user is "sysdba" and not "".
    QTest::newRow("empty ISC_USER falls back")
        << QStringList{} << QStringList{"ISC_USER="} << none << 0 << Action::Run << "database.gdb"
        << "sysdba"
        << "" << ok;
    QTest::newRow("--user beats ISC_USER")
        << QStringList{"--user", "BOB"} << QStringList{"ISC_USER=alice"} << none << 0 << Action::Run
        << "database.gdb"
        << "BOB"
        << "" << ok;
    QTest::newRow("database name passed unchanged")
        << QStringList{"--database", unchangedName} << noEnv << none << 0 << Action::Run
        << unchangedName << "sysdba"
        << "" << ok;
    QTest::newRow("--database=value")
        << QStringList{"--database=/tmp/a.fdb"} << noEnv << none << 0 << Action::Run << "/tmp/a.fdb"
        << "sysdba"
        << "" << ok;
    QTest::newRow("password file: first line only")
        << QStringList{"--password-file", kFile} << noEnv << marker + "\nsecond line\n"
        << 0600 << Action::Run << "database.gdb"
        << "sysdba" << kMarker << ok;
    // Both characters of the line end must go; a CR left behind would become the last character of
    // the password.
    QTest::newRow("password file: CR LF line end")
        << QStringList{"--password-file", kFile} << noEnv << marker + "\r\n"
        << 0600 << Action::Run << "database.gdb"
        << "sysdba" << kMarker << ok;
    // Covers two edges at once: the line may end with the file, and a file its owner cannot write
    // is still accepted.
    QTest::newRow("password file: no line end, owner read only")
        << QStringList{"--password-file", kFile} << noEnv << marker << 0400 << Action::Run
        << "database.gdb"
        << "sysdba" << kMarker << ok;
    // Only the line end is cut off: " a b \n" gives " a b ", because blanks can belong to a
    // password.
    QTest::newRow("password file: blanks kept")
        << QStringList{"--password-file", kFile} << noEnv << QByteArray(" a b \n") << 0600
        << Action::Run << "database.gdb"
        << "sysdba"
        << " a b " << ok;
    QTest::newRow("password file beats ISC_PASSWORD")
        << QStringList{"--password-file", kFile} << QStringList{"ISC_PASSWORD=other"} << marker
        << 0600 << Action::Run << "database.gdb"
        << "sysdba" << kMarker << ok;
    // The message must also give the mode found, in octal with its leading zero.
    QTest::newRow("password file readable by the group")
        << QStringList{"--password-file", kFile} << noEnv << marker << 0640 << Action::Fail << ""
        << ""
        << "" << QStringList{kFile, "chmod 600", "0640"};
    QTest::newRow("password file readable by others")
        << QStringList{"--password-file", kFile} << noEnv << marker << 0604 << Action::Fail << ""
        << ""
        << "" << QStringList{kFile, "chmod 600"};
    // Write permission for the group is enough for a refusal, even though nobody but the owner can
    // read the file.
    QTest::newRow("password file writable by the group")
        << QStringList{"--password-file", kFile} << noEnv << marker << 0620 << Action::Fail << ""
        << ""
        << "" << QStringList{kFile, "chmod 600"};
    QTest::newRow("password file missing") << QStringList{"--password-file", kFile + ".absent"}
                                           << noEnv << none << 0 << Action::Fail << ""
                                           << ""
                                           << "" << QStringList{kFile + ".absent", "No such file"};
    // QTemporaryDir makes its folder for the owner alone, so the permissions give no ground for a
    // refusal and the kind of file has to be what is reported.
    QTest::newRow("password file is a folder")
        << QStringList{"--password-file", dir_.path()} << noEnv << none << 0 << Action::Fail << ""
        << ""
        << "" << QStringList{dir_.path(), "not a regular file"};
    // The message may name the option but not repeat its value: the marker is in the argument
    // here, and parses() fails if it turns up in the text.
    QTest::newRow("no option takes the password")
        << QStringList{"--password=" + kMarker} << noEnv << none << 0 << Action::Fail << ""
        << ""
        << "" << QStringList{"Unknown option 'password'"};
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QStringList{"ISC_PASSWORD=" + kMarker} << none << 0
        << Action::Fail << ""
        << ""
        << "" << QStringList{"Unknown option 'bogus'", "--help"};
    QTest::newRow("missing value")
        << QStringList{"--database"} << noEnv << none << 0 << Action::Fail << ""
        << ""
        << "" << QStringList{"Missing value after '--database'"};
    // Qt's application object takes these for itself; they are not the
    // program's to refuse, nor its own options' values to drop.
    QTest::newRow("Qt's options are left to Qt")
        << QStringList{"-style",    "fusion",   "--database",
                       "a.fdb",     "-reverse", "-platform=offscreen",
                       "--session", "s1",       "-qwindowtitle",
                       "T"}
        << noEnv << none << 0 << Action::Run << "a.fdb"
        << "sysdba"
        << "" << ok;
    // The word after an option that takes a value is that value, even when Qt has an option of the
    // same spelling: "-style" becomes the database and "-reverse" the user.
    QTest::newRow("a value that looks like Qt's option")
        << QStringList{"--database", "-style", "--user", "-reverse"} << noEnv << none << 0
        << Action::Run << "-style"
        << "-reverse"
        << "" << ok;
    QTest::newRow("unknown single-dash option")
        << QStringList{"-bogus"} << noEnv << none << 0 << Action::Fail << ""
        << ""
        << "" << QStringList{"Unknown option"};
    QTest::newRow("positional argument")
        << QStringList{"--user", "u", "x.fdb"} << noEnv << none << 0 << Action::Fail << ""
        << ""
        << "" << QStringList{"Unexpected argument 'x.fdb'"};
}

// Prepares the file and the environment of one row, calls parseCommandLine() and checks the action
// and the message. Only a Run row goes on to the settings, whose expected columns QTEST fetches by
// name.
void SettingsTest::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, fileContent);
    QFETCH(int, fileMode);
    QFETCH(Action, action);
    QFETCH(QStringList, messageParts);

    QVERIFY(dir_.isValid());
    const QString file = dir_.filePath(QStringLiteral("password"));
    // The 0400 row leaves a file that an ordinary user cannot open for writing again. Removing it
    // needs rights on the folder only, and it also keeps an old file out of rows that make none.
    QFile::remove(file);
    if (!fileContent.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fileContent);
        out.close();
        // Set by chmod after creation because the umask does not touch it: under umask 022, a file
        // created with 0620 would end up as 0600 and be no test of the refusal.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
    }
    arguments.replaceInStrings(kFile, file);
    // Stands for the program's own name, which comes first in an argument list, ahead of the real
    // arguments.
    arguments.prepend(QStringLiteral("lekerdez"));
    QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
    env.clear();
    // Splits at the first '=' only: "X=a=b" gives the name X and the value "a=b", and "ISC_USER="
    // gives an empty value.
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    const CommandLine result = parseCommandLine(arguments, env);

    QCOMPARE(result.action, action);
    QVERIFY2(!result.text.contains(kMarker), qPrintable(result.text));
    // A copy, not a reference, because replace() changes the string in place.
    for (QString part : messageParts)
        QVERIFY2(result.text.contains(part.replace(kFile, file)), qPrintable(result.text));
    if (action != Action::Run)
        return;
    QVERIFY(result.text.isEmpty());
    // fromStdString() reads UTF-8, so the accented row also fixes the encoding in which the
    // settings hold the name.
    QTEST(QString::fromStdString(result.settings.databaseName), "database");
    QTEST(QString::fromStdString(result.settings.userName), "user");
    QTEST(QString::fromStdString(result.settings.password), "password");
}

void SettingsTest::charsetOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("charset");           // for Run: the setting
    QTest::addColumn<QStringList>("messageParts");  // for Fail: each is in the message

    const QStringList ok;
    QTest::newRow("not given: chosen when connecting") << QStringList{} << Action::Run << "" << ok;
    QTest::newRow("Firebird's name")
        << QStringList{"--charset", "WIN1250"} << Action::Run << "WIN1250" << ok;
    // The setting keeps the spelling typed; it is not turned into capitals.
    QTest::newRow("in any letter case")
        << QStringList{"--charset=iso8859_2"} << Action::Run << "iso8859_2" << ok;
    QTest::newRow("a value that looks like Qt's option is the option's")
        << QStringList{"--charset", "UTF8", "--user", "-style"} << Action::Run << "UTF8" << ok;
    QTest::newRow("not Firebird's name")
        << QStringList{"--charset", "UTF-8"} << Action::Fail << ""
        << QStringList{"--charset", "Unknown character set 'UTF-8'", "WIN1250", "UTF8"};
    // Given but empty is an error, unlike the first row, where the option is absent and the
    // setting stays empty.
    QTest::newRow("empty") << QStringList{"--charset="} << Action::Fail << ""
                           << QStringList{"Unknown character set ''"};
    // Typed in small letters but expected in capitals: the search in the message is
    // case-sensitive, so an echo of the typed word would not do.
    QTest::newRow("NONE is no code page") << QStringList{"--charset", "none"} << Action::Fail << ""
                                          << QStringList{"--charset", "NONE", "no code page"};
    QTest::newRow("nor is OCTETS") << QStringList{"--charset", "OCTETS"} << Action::Fail << ""
                                   << QStringList{"OCTETS", "no code page"};
    QTest::newRow("missing value") << QStringList{"--charset"} << Action::Fail << ""
                                   << QStringList{"Missing value after '--charset'"};
}

// Needs neither file nor variables, so the environment is empty. The charset column is compared
// for Run rows only.
void SettingsTest::charsetOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, messageParts);
    arguments.prepend(QStringLiteral("lekerdez"));
    const CommandLine result = parseCommandLine(arguments, QProcessEnvironment());
    QCOMPARE(result.action, action);
    for (const QString& part : messageParts)
        QVERIFY2(result.text.contains(part), qPrintable(result.text));
    if (action == Action::Run)
        QTEST(QString::fromStdString(result.settings.characterSet), "charset");
}

void SettingsTest::helpListsTheOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help") << "--help";
    // Comes with Qt's help option; unhandled, it would start the program.
    QTest::newRow("--help-all") << "--help-all";
}

void SettingsTest::helpListsTheOptions()
{
    QFETCH(QString, option);
    const CommandLine result = parseCommandLine({QStringLiteral("lekerdez"), option}, {});
    QCOMPARE(result.action, Action::Print);
    for (const char* listed : {"--database <name>", "--user <name>", "--password-file <file>",
                               "--charset <name>", "--help", "--version", "ISC_PASSWORD"})
        QVERIFY2(result.text.contains(QLatin1String(listed)), listed);
    // The blank at the end matters: "--password-file" goes on with a hyphen and does not match,
    // while an option "--password <value>" would.
    QVERIFY(!result.text.contains(QLatin1String("--password ")));
}

// No application object is created, so parseCommandLine() has to work from its two parameters
// without one.
QTEST_APPLESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
