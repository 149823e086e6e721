// The application object: its title, and the last catch in notify() for a
// failure that escapes event handling.

#include <QTest>

#include "BoxCatcher.h"
#include "app/Application.h"
#include "db/base/Errors.h"

using namespace app;

namespace {

// Qt leaves the numbers from QEvent::User up to applications; the two must differ, as event()
// tells them apart by type alone.
const QEvent::Type kThrow = QEvent::Type(QEvent::User + 1);
const QEvent::Type kCount = QEvent::Type(QEvent::User + 2);
// It ends without a full stop on purpose of the checks below, which expect the box to show it with
// one added.
const QString kMessage = QStringLiteral(
    "Unable to complete network request to host \"x\".\r\nError writing data to the connection");

// Throws from its event handler as a handler without guarded() would.
class Failing : public QObject {
public:
    int handled = 0;

protected:
    bool event(QEvent* event) override
    {
        // Thrown out of event(), the error passes through Qt's delivery up to notify().
        if (event->type() == kThrow)
            throw db::EIBInterBaseError(kMessage.toStdString(), -902, 335544721);
        if (event->type() == kCount) {
            ++handled;
            return true;
        }
        return QObject::event(event);
    }
};

}  // namespace

class BackstopTest : public QObject {
    Q_OBJECT
private slots:
    void titleComesFromTheExecutable();
    void escapedFailureIsShownAndTheLoopGoesOn();
    void sentEventFailureReturnsToTheSender();
};

void BackstopTest::titleComesFromTheExecutable()
{
    // The executable is app_backstop: its title is its own name.
    QCOMPARE(QApplication::applicationName(), QStringLiteral("app_backstop"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("app_backstop"));
}

void BackstopTest::escapedFailureIsShownAndTheLoopGoesOn()
{
    BoxCatcher catcher;
    Failing target;
    // The event queue owns posted events and deletes them, hence new. Events of equal priority
    // arrive in the order posted, so once kCount is handled, kThrow has been delivered and the
    // loop has outlived it.
    QCoreApplication::postEvent(&target, new QEvent(kThrow));
    QCoreApplication::postEvent(&target, new QEvent(kCount));
    QTRY_COMPARE(target.handled, 1);

    QCOMPARE(catcher.boxes().size(), 1);
    const CaughtBox& box = catcher.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("app_backstop"));
    QCOMPARE(box.text, kMessage + '.');
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.modality, Qt::ApplicationModal);
}

void BackstopTest::sentEventFailureReturnsToTheSender()
{
    BoxCatcher catcher;
    Failing target;
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The sender gets a plain false back instead of the exception.
    QEvent event(kThrow);
    QVERIFY(!QCoreApplication::sendEvent(&target, &event));
    QCOMPARE(catcher.boxes().size(), 1);
    QCOMPARE(catcher.boxes().constFirst().text, kMessage + '.');
}

// Written out instead of using a QTest main macro, because the tests need TApplication as the
// application object. It is created first and so outlives the test object.
int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    BackstopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "BackstopTest.moc"
