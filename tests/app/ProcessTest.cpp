// The program as a process: options it refuses or answers end it before any
// window, with the right exit code, and the password shows up in no output.

#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kMarker = QStringLiteral("Pw-marker-0815");
const QString kFile = QStringLiteral("@FILE");

// A database that cannot be opened: if a window were made, its error box
// would wait for a click and the process would not end.
const QString kUnreachable = QStringLiteral("/nonexistent/folder/x.fdb");

}  // namespace

class ProcessTest : public QObject {
    Q_OBJECT
private slots:
    void endsBeforeAnyWindow_data();
    void endsBeforeAnyWindow();
};

void ProcessTest::endsBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("fileMode");  // 0: no password file is made
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outPattern");
    QTest::addColumn<QString>("errPattern");   // "": only Qt's warnings may be there
    QTest::addColumn<bool>("withoutDisplay");  // no window system to reach

    const QStringList db{QStringLiteral("--database"), kUnreachable};
    // A refusal with a display waits in the error box for the user; without
    // one it must not end in Qt's abort (code 134) before the program's own
    // message. These rows run without a display: the message alone, code 2.
    const QString tryHelp = QStringLiteral("\\nTry '--help' for more information\\.\\n$");
    QTest::newRow("unknown option") << db + QStringList{"--bogus"} << 0 << 2 << "^$"
                                    << "^lekerdez: Unknown option 'bogus'\\." + tryHelp << true;
    QTest::newRow("missing value")
        << QStringList{"--user", "u", "--database"} << 0 << 2 << "^$"
        << "^lekerdez: Missing value after '--database'\\." + tryHelp << true;
    QTest::newRow("password on the command line")
        << db + QStringList{"--password", kMarker} << 0 << 2 << "^$"
        << "^lekerdez: Unknown option 'password'\\." + tryHelp << true;
    QTest::newRow("help") << db + QStringList{"--help"} << 0 << 0 << "--password-file <file>"
                          << "" << false;
    QTest::newRow("help without a display")
        << db + QStringList{"--help"} << 0 << 0 << "--password-file <file>"
        << "" << true;
    QTest::newRow("help after an option of Qt's, without a display")
        << QStringList{"-style", "fusion", "--help"} << 0 << 0 << "--password-file <file>"
        << "" << true;
    QTest::newRow("version") << db + QStringList{"--version"} << 0 << 0
                             << "^lekerdez \\d+\\.\\d+\\.\\d+\\n$"
                             << "" << false;
    QTest::newRow("version without a display")
        << QStringList{"--version"} << 0 << 0 << "^lekerdez \\d+\\.\\d+\\.\\d+\\n$"
        << "" << true;
    QTest::newRow("group-readable password file")
        << db + QStringList{"--password-file", kFile} << 0640 << 2 << "^$"
        << "^lekerdez: The password file .* can be read by other users.*chmod 600 \"[^\\n]*\"\\n$"
        << true;
    QTest::newRow("missing password file")
        << db + QStringList{"--password-file", kFile + ".absent"} << 0 << 2 << "^$"
        << "^lekerdez: Cannot read the password file .*\\.absent\": [^\\n]+\\.\\n$" << true;
}

void ProcessTest::endsBeforeAnyWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("password"));
    if (fileMode != 0) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kMarker.toUtf8() + '\n');
        out.close();
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
    }
    arguments.replaceInStrings(kFile, file);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_PASSWORD"), kMarker);
    QFETCH(bool, withoutDisplay);
    if (withoutDisplay) {
        // The X11 platform with no server to reach ends any program that
        // makes a GUI application object.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("LEKERDEZ_BINARY_DIR") + QStringLiteral("/lekerdez"),
                  arguments);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QVERIFY2(program.waitForFinished(20000), "the program did not end by itself");
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QTEST(program.exitCode(), "exitCode");
    QFETCH(QString, outPattern);
    QFETCH(QString, errPattern);
    QVERIFY2(QRegularExpression(outPattern).match(out).hasMatch(), qPrintable(out));
    QVERIFY2(QRegularExpression(errPattern).match(err).hasMatch(), qPrintable(err));
    QVERIFY2(!out.contains(kMarker) && !err.contains(kMarker), "the password was printed");
}

QTEST_GUILESS_MAIN(ProcessTest)
#include "ProcessTest.moc"
