// The application title derived from the executable's path.

#include <QTest>

#include "app/Application.h"

using namespace app;

// Qt Test calls each private slot as a test, except that derivesTitle_data only supplies the rows:
// derivesTitle then runs once per row.
class TitleTest : public QObject {
    Q_OBJECT
private slots:
    void derivesTitle_data();
    void derivesTitle();
};

void TitleTest::derivesTitle_data()
{
    // Both column names and types must match the QFETCH calls in derivesTitle, which look them up
    // at run time.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << "/work/main/build/lekerdez"
                                << "lekerdez";
    // The cut leaves "QUERY"; Q stays and "UERY" is lowered.
    QTest::newRow("cut at the first dot, rest lowered") << "QUERY.TOOL.EXE"
                                                        << "Query";
    QTest::newRow("folder dropped") << "/a/b/X.y"
                                    << "X";
    // The folder has to go before the cut: cutting first would leave "/opt/tool" and the title
    // "tool".
    QTest::newRow("dot in a folder is not a cut") << "/opt/tool.d/PrOgRaM"
                                                  << "Program";
    QTest::newRow("first character kept as is") << "/bin/lEKERDEZ"
                                                << "lekerdez";
    QTest::newRow("one character") << "/bin/Q"
                                   << "Q";
    QTest::newRow("non-ASCII letters lowered") << "/bin/ÁRVÍZTŰRŐ.exe"
                                               << "Árvíztűrő";
    QTest::newRow("empty path") << ""
                                << "";
    QTest::newRow("folder only") << "/usr/bin/"
                                 << "";
    // The first dot is at position 0, so nothing is left.
    QTest::newRow("name starts with a dot") << "/home/u/.Hidden"
                                            << "";
    QTest::newRow("name ends with a dot") << "RUN."
                                          << "Run";
}

void TitleTest::derivesTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TitleTest)
#include "TitleTest.moc"
