// The error box: the final-period rule, the real QMessageBox it shows, and
// guarded(), the one catch every handler goes through.

#include <new>
#include <stdexcept>

#include <QApplication>
#include <QTest>

#include "BoxCatcher.h"
#include "ui/ErrorBox.h"

using namespace ui;

// Checks how a failure becomes text in a message box. withFinalPeriod is tried alone on a table of
// endings, then showErrorBox is checked to apply it in a real box, and guarded to turn an
// exception from its callable into such a box and a false result. The box tests create a
// BoxCatcher first, which records the boxes that appear during the call.
class ErrorBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; the box test below expects this name as the title.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Lekerdez")); }

    // The expected results follow the last character's code: one above '.' (46) gets a period,
    // while '.' itself and lower ones are left alone. So ':' (58) and '?' (63) gain one, and '!'
    // (33) and ')' (41) don't.
    void finalPeriod_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letter") << "Empty SQL Statement"
                                << "Empty SQL Statement.";
        QTest::newRow("digit") << "code 335544472"
                               << "code 335544472.";
        QTest::newRow("colon") << "Reason:"
                               << "Reason:.";
        QTest::newRow("question") << "Why?"
                                  << "Why?.";
        // The nearest case above the limit: '/' is 47.
        QTest::newRow("slash sorts after dot") << "a/b/"
                                               << "a/b/.";
        // Letters beyond ASCII count as well; a check for a to z would miss this one.
        QTest::newRow("non-ASCII letter") << QStringLiteral("tűrő") << QStringLiteral("tűrő.");
        QTest::newRow("period") << "Done."
                                << "Done.";
        QTest::newRow("blank") << "Done "
                               << "Done ";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("parenthesis") << "(a)"
                                     << "(a)";
        QTest::newRow("comma") << "a,"
                               << "a,";
        // The nearest case below the limit: '-' is 45.
        QTest::newRow("dash") << "a-"
                              << "a-";
        QTest::newRow("double quote") << "host \"localhost\""
                                      << "host \"localhost\"";
        QTest::newRow("single quote") << "'x'"
                                      << "'x'";
        // The last character is the line feed (10), so the letter before the break isn't looked
        // at.
        QTest::newRow("line break") << "line\r\n"
                                    << "line\r\n";
    }
    void finalPeriod()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFinalPeriod(message), shown);
    }

    void boxIsARealCriticalMessageBox()
    {
        BoxCatcher catcher;
        showErrorBox(QStringLiteral("Table unknown\r\nNOSUCHTABLE"));
        QCOMPARE(catcher.boxes().size(), 1);
        const CaughtBox& box = catcher.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Lekerdez"));
        // The line break inside the message is kept, and the period goes only at the very end.
        QCOMPARE(box.text, QStringLiteral("Table unknown\r\nNOSUCHTABLE."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QCOMPARE(box.buttonCount, 1);
    }

    void guardedShowsTheFailureAndStopsIt()
    {
        BoxCatcher catcher;
        // If the exception got past guarded, it would leave this test function too.
        const bool ran = guarded([] { throw std::runtime_error("Transaction is not active"); });
        QVERIFY(!ran);
        QCOMPARE(catcher.texts(), QStringList{"Transaction is not active."});
    }

    // std::bad_alloc's own message, "std::bad_alloc", names no cause.
    void guardedSaysInWordsThatMemoryRanOut()
    {
        BoxCatcher catcher;
        QVERIFY(!guarded([] { throw std::bad_alloc(); }));
        // bad_array_new_length derives from bad_alloc, so it must get the same sentence and not
        // its own what().
        QVERIFY(!guarded([] { throw std::bad_array_new_length(); }));
        const QString sentence = QStringLiteral(
            "The program ran out of memory, so the last action was not done; work with smaller "
            "values or texts, or give the program more memory.");
        // The sentence already ends in a period, so the box adds no second one.
        QCOMPARE(catcher.texts(), (QStringList{sentence, sentence}));
    }

    void guardedRunsAHandlerThatSucceedsWithoutABox()
    {
        BoxCatcher catcher;
        int calls = 0;
        // True means the callable ran to its end; the count shows it ran exactly once.
        QVERIFY(guarded([&] { ++calls; }));
        QCOMPARE(calls, 1);
        QVERIFY(catcher.boxes().isEmpty());
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
