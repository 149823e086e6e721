#pragma once
// The tests of value text, of the grid and of picking run in a process of
// their own under the session a user has: LANG=hu_HU.UTF-8, or LANG=C.UTF-8
// (CTest registers each of them under both). Their application object is
// the program's own, so the C library's locale is set up as in a run.

#include <clocale>

#include <QLocale>
#include <QString>
#include <QTest>

#include "app/Application.h"

// Which of the two sessions the process runs under.
enum class Session { Hungarian, C };

inline Session sessionUnderTest()
{
    return QLocale().name() == QLatin1String("hu_HU") ? Session::Hungarian : Session::C;
}

// The expected text for the session, each written out by hand.
inline QString forSession(const QString& inHungarian, const QString& inC)
{
    return sessionUnderTest() == Session::Hungarian ? inHungarian : inC;
}

// A table of cells by session: the columns column, inHungarian and inC
// (addSessionColumns), and one row of them a case (sessionRow), the two
// texts written out by hand.
inline void addSessionColumns()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("inHungarian");
    QTest::addColumn<QString>("inC");
}

inline void sessionRow(const char* name, int column, const char* inHungarian, const char* inC)
{
    QTest::newRow(name) << column << QString::fromUtf8(inHungarian) << QString::fromUtf8(inC);
}

// Fails unless the session is one of the two and the C library really took
// it: a locale that is not installed leaves the C library in "C" silently,
// and the Hungarian run would then not see what a Hungarian user sees.
inline void verifySession()
{
    const QString lang = qEnvironmentVariable("LANG");
    QVERIFY2(lang == QLatin1String("hu_HU.UTF-8") || lang == QLatin1String("C.UTF-8"),
             qPrintable(QStringLiteral("LANG=%1").arg(lang)));
    QCOMPARE(QLocale().name(),
             lang.startsWith(QLatin1String("hu")) ? QStringLiteral("hu_HU") : QStringLiteral("C"));
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_TIME, nullptr)), lang);
}

// QTEST_MAIN with the program's application object.
#define LEKERDEZ_SESSION_TEST_MAIN(TestObject)                                                     \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(app::TApplication))
