// A client library that cannot be loaded: the window cannot be made, so the
// program shows the fatal box and ends with code 1. The program runs in a
// child, since the library is loaded once per process.

#include <QCoreApplication>
#include <QTest>

#include "ProgramChild.h"
#include "db/client/ClientLibrary.h"

class MissingLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void fatalBoxThenExitCodeOne();
};

void MissingLibraryTest::fatalBoxThenExitCodeOne()
{
    const ProgramRun run =
        runProgramInChild({QStringLiteral("--database"), QStringLiteral("/nonexistent/x.fdb")});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.boxes.size(), 1);
    const CaughtBox& box = run.boxes.constFirst();
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QCOMPARE(box.text,
             QStringLiteral("Exception EIBClientError in module app_missing_library.\n"
                            "InterBase library libfbclient-absent.so.2 not found in the path. "
                            "Please install InterBase to use this functionality."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(run.windowsLeftShown.isEmpty(), qPrintable(run.windowsLeftShown.join(' ')));
}

int main(int argc, char** argv)
{
    if (isProgramChild()) {
        db::ClientLibrary::overrideNameForTesting("libfbclient-absent.so.2");
        return runAsProgramChild(argc, argv);
    }
    QCoreApplication application(argc, argv);
    MissingLibraryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MissingLibraryTest.moc"
