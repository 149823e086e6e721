// A client library that cannot be loaded: the window cannot be made, so the
// program shows the fatal box and ends with code 1. Its own executable, since
// the library is loaded once per process.

#include <QApplication>
#include <QTest>

#include "BoxCatcher.h"
#include "app/Application.h"
#include "app/Program.h"
#include "db/ClientLibrary.h"

using namespace app;

class MissingLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void fatalBoxThenExitCodeOne();
};

void MissingLibraryTest::fatalBoxThenExitCodeOne()
{
    db::ClientLibrary::overrideNameForTesting("libfbclient-absent.so.2");
    BoxCatcher catcher;

    const int exitCode =
        runProgram({QStringLiteral("app_missing_library"), QStringLiteral("--database"),
                    QStringLiteral("/nonexistent/x.fdb")},
                   QProcessEnvironment());

    QCOMPARE(exitCode, 1);
    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& box = catcher.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QCOMPARE(box.text,
             QStringLiteral("Exception EIBClientError in module app_missing_library.\n"
                            "InterBase library libfbclient-absent.so.2 not found in the path. "
                            "Please install InterBase to use this functionality."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    for (const QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
}

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    MissingLibraryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MissingLibraryTest.moc"
