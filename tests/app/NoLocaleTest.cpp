// A program started with no locale at all (LC_ALL=POSIX, as from a service
// or a script) opens a database whose path holds Hungarian letters.

#include <clocale>
#include <filesystem>

#include <QPlainTextEdit>
#include <QTest>

#include "BoxCatcher.h"
#include "Isql.h"
#include "SessionLocale.h"
#include "TempDir.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace ui;

class NoLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensAPathWithHungarianLetters_data();
    void opensAPathWithHungarianLetters();
};

void NoLocaleTest::initTestCase()
{
    QCOMPARE(qEnvironmentVariable("LC_ALL"), QStringLiteral("POSIX"));
    // The session's own categories stay as they are.
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_TIME, nullptr)), QStringLiteral("C"));
}

void NoLocaleTest::opensAPathWithHungarianLetters_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("file name") << "" << QStringLiteral("árvíztűrő tükörfúrógép.fdb");
    QTest::newRow("folder name") << QStringLiteral("Őriszentpéter") << "database.gdb";
    QTest::newRow("both, capitals") << QStringLiteral("ÁRVÍZ") << QStringLiteral("TŰRŐ.FDB");
}

// Under the C or POSIX locale the client library took the name for ASCII
// and refused it: "Cannot transliterate character between character sets".
void NoLocaleTest::opensAPathWithHungarianLetters()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    testsupport::TempDir dir;
    // isql-fb, started under the same POSIX locale, can neither make the
    // file there nor send Hungarian text: the database is made under a plain
    // name and then moved, and the window writes the text.
    const std::string plain = dir.file("plain.fdb");
    testsupport::createDatabase(plain, 1, "WIN1250");
    testsupport::isql(plain, "create table t (nev varchar(20));");
    // A name in UTF-8, whatever the locale says.
    auto utf8Path = [](const QString& name) {
        const QByteArray bytes = name.toUtf8();
        return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
    };
    const std::filesystem::path target =
        std::filesystem::path(dir.path()) / utf8Path(folder) / utf8Path(file);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::rename(plain, target);

    db::ConnectionSettings settings;
    settings.databaseName = target.string();
    settings.userName = "SYSDBA";
    BoxCatcher catcher;
    std::unique_ptr<TForm1> form = openWindow(settings);
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join(u'|')));
    run(*form, QStringLiteral("insert into t values ('Győr')"));
    run(*form, QStringLiteral("select nev, mon$database_name as name from t, mon$database"));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.texts().join(u'|')));
    form->Memo2->clear();
    form->DBGrid1DblClick();
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("Győr"));
    QCOMPARE(form->DataSource1->index(0, 1).data().toString().trimmed(),
             QString::fromStdString(target.string()));
    form->close();
}

LEKERDEZ_SESSION_TEST_MAIN(NoLocaleTest)
#include "NoLocaleTest.moc"
