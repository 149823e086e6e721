// The embedded engine's lock folder: a private one only for a user who
// cannot use the engine's own, only where the engine opens each database
// file exclusively, and only in folders that no one else can tamper with.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/EmbeddedLockFolder.h"
#include "app/FirebirdConf.h"

using namespace app;

// Lets the enum travel through the QVariants of QTest's data columns. The macro specialises a Qt
// template and so has to stand outside any other namespace.
Q_DECLARE_METATYPE(FileSharing)

namespace {

// How a test prepares a folder that the choice may use.
enum class Folder {
    Unset,          // no such variable
    Private,        // this user's, mode 0700
    Missing,        // named, not there
    OthersWrite,    // this user's, mode 0777
    Link,           // a symbolic link to a private folder
    Relative,       // a relative name
    LockFolderOpen  // private, with lekerdez/firebird-lock there at mode 0777
};

// A failed open, a write error (-1) and a short write all give false. An existing file is
// replaced.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// lstat describes a symbolic link itself, not its target. The mask drops the file type and keeps
// the permission bits with setuid, setgid and sticky; -1 for a missing path equals no real mode,
// so a comparison with 0700 fails.
int modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return status.st_mode & 07777;
}

// The mode is set by chmod after the folder is made, because a umask would narrow it: under 022 a
// folder asked for as 0777 would come out as 0755 and not be open to others at all. Missing
// parents are made too, but only the last folder gets the mode.
bool makeFolder(const QString& path, int mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The value for LockFolderPlaces, with the folder made as asked.
std::string prepare(Folder kind, const QString& path)
{
    switch (kind) {
    // An empty string stands for a variable that is not set.
    case Folder::Unset:
        return {};
    case Folder::Private:
        makeFolder(path, 0700);
        break;
    // The path is returned, but nothing is made there.
    case Folder::Missing:
        break;
    case Folder::OthersWrite:
        makeFolder(path, 0777);
        break;
    // The target is private and would pass by itself, so the link is the only reason to refuse the
    // folder.
    case Folder::Link:
        makeFolder(path + QStringLiteral(".target"), 0700);
        QFile::link(path + QStringLiteral(".target"), path);
        break;
    case Folder::Relative:
        return "relative/folder";
    // Only the innermost folder is open; both above it are private, so the row tests the lock
    // folder's own mode.
    case Folder::LockFolderOpen:
        makeFolder(path, 0700);
        makeFolder(path + QStringLiteral("/lekerdez"), 0700);
        makeFolder(path + QStringLiteral("/lekerdez/firebird-lock"), 0777);
        break;
    }
    return path.toStdString();
}

}  // namespace

// Folder lives in the unnamed namespace, so this has to come after that namespace is closed.
Q_DECLARE_METATYPE(Folder)

class LockFolderTest : public QObject {
    Q_OBJECT
private slots:
    void readsServerMode_data();
    void readsServerMode();
    void choosesFolder_data();
    void choosesFolder();
};

// Exclusive is expected only where the configuration surely leads to it; what cannot be followed
// to the end gives Unknown.
void LockFolderTest::readsServerMode_data()
{
    QTest::addColumn<QByteArray>("conf");  // null: no file
    QTest::addColumn<QByteArray>("more");  // more.conf beside it; null: none
    QTest::addColumn<FileSharing>("sharing");
    const QByteArray none;
    QTest::newRow("no file") << QByteArray() << none << FileSharing::Exclusive;
    QTest::newRow("Debian's: the setting commented out")
        << QByteArray("#ServerMode = Super\nUdfAccess = None\n") << none << FileSharing::Exclusive;
    QTest::newRow("Super") << QByteArray("ServerMode = Super\n") << none << FileSharing::Exclusive;
    // Neither the setting's name nor its value depends on case, and the last line needs no line
    // end.
    QTest::newRow("other case, no blanks")
        << QByteArray("servermode=threadeddedicated") << none << FileSharing::Exclusive;
    QTest::newRow("Classic") << QByteArray("ServerMode = Classic\n") << none << FileSharing::Shared;
    // Leading blanks, a tab before the sign and a trailing comment must not become part of the
    // name or value.
    QTest::newRow("comment after the value")
        << QByteArray("  ServerMode\t= SuperClassic  # shared\n") << none << FileSharing::Shared;
    // Both the quotes and the carriage return of a Windows line end have to be stripped.
    QTest::newRow("quoted") << QByteArray("ServerMode = \"ThreadedShared\"\r\n") << none
                            << FileSharing::Shared;
    QTest::newRow("MultiProcess") << QByteArray("ServerMode = MultiProcess\n") << none
                                  << FileSharing::Shared;
    QTest::newRow("the last one counts: shared")
        << QByteArray("ServerMode = Super\nServerMode = Classic\n") << none << FileSharing::Shared;
    QTest::newRow("the last one counts: exclusive")
        << QByteArray("ServerMode = Classic\nServerMode = Super\n") << none
        << FileSharing::Exclusive;
    // A match by the beginning of the name, or a search for the value alone, would answer Shared
    // here.
    QTest::newRow("another setting's value")
        << QByteArray("ServerModeX = Classic\nUdfAccess = Classic\n") << none
        << FileSharing::Exclusive;
    // A file that cannot be read might set anything, so the default is not assumed.
    QTest::newRow("includes a file that is not there")
        << QByteArray("include /etc/firebird/nowhere/more.conf\n") << none << FileSharing::Unknown;
    QTest::newRow("a value Firebird does not know")
        << QByteArray("ServerMode = Turbo\n") << none << FileSharing::Unknown;
    // Debian 13's firebird.conf ends with "include service-port.conf".
    QTest::newRow("includes a file without the setting")
        << QByteArray("ServerMode = Classic\nServerMode = Super\ninclude more.conf\n")
        << QByteArray("RemoteServicePort = 3050\n") << FileSharing::Exclusive;
    // An include takes effect where it stands: Super is read first, then Classic from more.conf,
    // and the last one wins. The next row turns the order round and gets Exclusive.
    QTest::newRow("the included file sets it")
        << QByteArray("ServerMode = Super\ninclude more.conf\n")
        << QByteArray("ServerMode = Classic\n") << FileSharing::Shared;
    QTest::newRow("a setting after the include counts")
        << QByteArray("include more.conf\nServerMode = Super\n")
        << QByteArray("ServerMode = Classic\n") << FileSharing::Exclusive;
    // more.conf names itself, so following includes without a limit would never end.
    QTest::newRow("an include of an include")
        << QByteArray("include more.conf\n") << QByteArray("include more.conf\n")
        << FileSharing::Unknown;
    // The pattern gives Unknown even though the more.conf beside it says Super.
    QTest::newRow("an include pattern")
        << QByteArray("include $(dir_conf)/*.conf\n") << QByteArray("ServerMode = Super\n")
        << FileSharing::Unknown;
}

void LockFolderTest::readsServerMode()
{
    QFETCH(QByteArray, conf);
    QFETCH(QByteArray, more);
    // Each data row runs with a new folder, so no file of an earlier row can be included by
    // mistake.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("firebird.conf"));
    // isNull, not isEmpty: an empty file would be another case than no file.
    if (!conf.isNull())
        QVERIFY(writeFile(path, conf));
    if (!more.isNull())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("more.conf")), more));
    // Compares with the value the current row holds in its sharing column.
    QTEST(fileSharing(path.toStdString()), "sharing");
}

void LockFolderTest::choosesFolder_data()
{
    QTest::addColumn<bool>("lockVariableSet");
    QTest::addColumn<bool>("engineFolderUsable");
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<Folder>("runtime");
    QTest::addColumn<Folder>("cache");
    QTest::addColumn<QString>("chosen");  // "runtime", "cache" or "": none

    // The setting that allows a private folder, so that a row using it can be refused only for the
    // condition it varies.
    const QByteArray super("ServerMode = Super\n");
    QTest::newRow("in the runtime folder")
        << false << false << super << Folder::Private << Folder::Private << "runtime";
    // Differs from the first row in the variable alone, which is enough to choose nothing.
    QTest::newRow("FIREBIRD_LOCK is used as it is")
        << true << false << super << Folder::Private << Folder::Private << "";
    QTest::newRow("the engine's own folder can be used")
        << false << true << super << Folder::Private << Folder::Private << "";
    // A missing cache folder is made, while the next row shows that a missing runtime folder is
    // not: it is passed over for the cache folder.
    QTest::newRow("no runtime folder: the cache folder, made")
        << false << false << super << Folder::Unset << Folder::Missing << "cache";
    QTest::newRow("runtime folder named but missing")
        << false << false << super << Folder::Missing << Folder::Private << "cache";
    QTest::newRow("runtime folder others may write")
        << false << false << super << Folder::OthersWrite << Folder::Private << "cache";
    QTest::newRow("runtime folder is a link")
        << false << false << super << Folder::Link << Folder::Private << "cache";
    QTest::newRow("relative runtime folder")
        << false << false << super << Folder::Relative << Folder::Private << "cache";
    // The cache folder is the last choice, so with it refused there is no private folder at all.
    QTest::newRow("cache folder others may write")
        << false << false << super << Folder::Unset << Folder::OthersWrite << "";
    QTest::newRow("neither folder")
        << false << false << super << Folder::Unset << Folder::Unset << "";
    QTest::newRow("a lock folder open to others is made private")
        << false << false << super << Folder::LockFolderOpen << Folder::Private << "runtime";
    // Processes that share a file must share one lock folder: a private one
    // would let two of them write the same file unaware of each other.
    QTest::newRow("the engine shares files (Classic)")
        << false << false << QByteArray("ServerMode = Classic\n") << Folder::Private
        << Folder::Private << "";
    QTest::newRow("the engine shares files (SuperClassic)")
        << false << false << QByteArray("ServerMode = SuperClassic\n") << Folder::Private
        << Folder::Private << "";
    // choosesFolder writes no more.conf, so the include leads nowhere and the sharing is Unknown,
    // which has to rule out a private folder just as Shared does.
    QTest::newRow("configuration not understood")
        << false << false << QByteArray("include more.conf\n") << Folder::Private << Folder::Private
        << "";
}

void LockFolderTest::choosesFolder()
{
    QFETCH(bool, lockVariableSet);
    QFETCH(bool, engineFolderUsable);
    QFETCH(QByteArray, conf);
    QFETCH(Folder, runtime);
    QFETCH(Folder, cache);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();

    LockFolderPlaces places;
    // The folder named here is never made: the variable counts by being set.
    places.lockVariable = lockVariableSet ? (root + QStringLiteral("/given")).toStdString() : "";
    // Even root cannot make a folder in one that does not exist.
    places.engineFolder = engineFolderUsable
                              ? root.toStdString()
                              : (root + QStringLiteral("/absent/firebird")).toStdString();
    places.firebirdConf = (root + QStringLiteral("/firebird.conf")).toStdString();
    QVERIFY(writeFile(QString::fromStdString(places.firebirdConf), conf));
    // Folders are prepared under the root before the choice is made, since their modes and kinds
    // are what it goes by.
    places.runtimeFolder = prepare(runtime, root + QStringLiteral("/run"));
    places.cacheFolder = prepare(cache, root + QStringLiteral("/cache"));

    const std::optional<std::string> folder = privateLockFolder(places);

    const QString runtimeLock = root + QStringLiteral("/run/lekerdez/firebird-lock");
    const QString cacheLock = root + QStringLiteral("/cache/lekerdez/firebird-lock");
    if (chosen.isEmpty()) {
        // On failure the message names the folder that was chosen against expectation.
        QVERIFY2(!folder, folder ? folder->c_str() : "");
        // A refusal must leave nothing behind. LockFolderOpen is exempt, as prepare itself makes
        // the lock folder there.
        QVERIFY(runtime == Folder::LockFolderOpen || !QFile::exists(runtimeLock));
        QVERIFY(!QFile::exists(cacheLock));
        return;
    }
    const QString expected = chosen == QLatin1String("runtime") ? runtimeLock : cacheLock;
    QVERIFY(folder);
    QCOMPARE(QString::fromStdString(*folder), expected);
    // For the row with the lock folder at 0777 this shows that the mode was narrowed, not just
    // that the folder was accepted.
    QCOMPARE(modeOf(expected), 0700);
    // The section from 0 to -2 drops the last part of the path, which leaves the lekerdez folder;
    // it has to be private as well, or others could replace the lock folder inside it.
    QCOMPARE(modeOf(expected.section(QLatin1Char('/'), 0, -2)), 0700);
    // A runtime folder passed over must not be left with a lock folder in it. exists follows
    // links, so one made in the target of the linked folder would be found too.
    if (chosen == QLatin1String("cache"))
        QVERIFY(!QFile::exists(runtimeLock));
}

// No application object is created: the tests work on files only and need no event loop.
QTEST_APPLESS_MAIN(LockFolderTest)
#include "LockFolderTest.moc"
