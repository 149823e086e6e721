// The window's start: a successful connect, and a connect that fails (no
// server, a wrong password, a file of an older on-disk structure), after
// which the window is still made and ends cleanly; the password never shows.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include "BoxCatcher.h"
#include "Process.h"
#include "ScratchDatabase.h"
#include "TestServer.h"
#include "WindowKit.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

using namespace ui;

class FormStartTest : public QObject {
    Q_OBJECT
private slots:
    void successfulStart()
    {
        testsupport::ScratchDatabase database(1, "NONE", "create table t1 (id integer);");
        BoxCatcher catcher;
        std::unique_ptr<TForm1> form = openWindow(database.settings());
        QVERIFY(catcher.boxes().isEmpty());
        QCOMPARE(Form1, form.get());
        QCOMPARE(form->Memo2->toPlainText(), catalogueText());
        QCOMPARE(form->Memo1->toPlainText(), QString());
        QVERIFY(form->IBDatabase1->connected());
        QVERIFY(form->IBTransaction1->inTransaction());
        QVERIFY(!form->IBQuery1->active());
        QCOMPARE(shapeOf(*form->DataSource1), emptyShape());
        QCOMPARE(form->DBGrid1->horizontalHeader()->count(), 1);
        QCOMPARE(enabledButtons(*form->DBNavigator2), QStringLiteral("----"));
        form.reset();
        QCOMPARE(Form1, nullptr);
    }

    // The box comes first, while the window is being made; the window then
    // shows an empty editor, and Kilép ends it without a further error.
    void unreachableServer()
    {
        db::ConnectionSettings settings;
        settings.databaseName = "localhost/1:/nowhere.fdb";
        settings.userName = "SYSDBA";
        BoxCatcher catcher;
        auto form = std::make_unique<TForm1>(settings);
        QCOMPARE(catcher.boxes().size(), 1);
        QVERIFY(!form->isVisible());
        const CaughtBox box = catcher.boxes().first();
        QVERIFY2(box.text.startsWith(
                     QStringLiteral("Unable to complete network request to host \"localhost\"")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QApplication::applicationDisplayName());

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->Memo2->toPlainText(), QString());
        QVERIFY(!form->IBDatabase1->connected());
        QCOMPARE(shapeOf(*form->DataSource1), emptyShape());
        QCOMPARE(form->DBGrid1->horizontalHeader()->count(), 1);
        QCOMPARE(enabledButtons(*form->DBNavigator2), QStringLiteral("----"));

        QVERIFY(closedByKilep(*form));
        QCOMPARE(catcher.boxes().size(), 1);
    }

    // A file of the on-disk structure before the engine's own, as Debian 13's
    // Firebird 4 finds a file made by Firebird 3: the box gives the engine's
    // message as isql-fb shows it, naming both structures. The file is one
    // the engine made, its header's major version (a 16-bit word after the
    // 16-byte page header and the page size) lowered by one.
    void olderOnDiskStructure()
    {
        testsupport::ScratchDatabase database(1, "NONE");
        QFile file(QString::fromStdString(database.path()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(18));
        const QByteArray word = file.read(2);
        QCOMPARE(word.size(), 2);
        const int version =
            static_cast<unsigned char>(word[0]) | static_cast<unsigned char>(word[1]) << 8;
        const int firebirdFlag = 0x8000;
        QVERIFY2(version & firebirdFlag, qPrintable(QString::number(version, 16)));
        const int major = version & ~firebirdFlag;
        const int older = (major - 1) | firebirdFlag;
        QByteArray lowered(2, '\0');
        lowered[0] = static_cast<char>(older & 0xFF);
        lowered[1] = static_cast<char>(older >> 8);
        QVERIFY(file.seek(18));
        QCOMPARE(file.write(lowered), qint64{2});
        file.close();

        const testsupport::ProcessResult isql = testsupport::runProcess(
            {"isql-fb", "-q", "-user", "SYSDBA", database.path()}, "quit;\n");
        const QString said = QString::fromStdString(isql.err);
        const QString start = QStringLiteral("unsupported on-disk structure for file %1; found %2.")
                                  .arg(QString::fromStdString(database.path()))
                                  .arg(major - 1);
        const qsizetype at = said.indexOf(start);
        QVERIFY2(at >= 0, qPrintable(said));
        const QString expected = said.mid(at).section(u'\n', 0, 0);
        QVERIFY2(expected.contains(QStringLiteral(", support %1.").arg(major)), qPrintable(said));

        BoxCatcher catcher;
        auto form = std::make_unique<TForm1>(database.settings());
        QCOMPARE(catcher.boxes().size(), 1);
        const QString text = catcher.boxes().first().text;
        QVERIFY2(text.startsWith(expected), qPrintable(text));
        QVERIFY(!form->IBDatabase1->connected());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(closedByKilep(*form));
        QCOMPARE(catcher.boxes().size(), 1);
    }

    // The password is a secret even when the server refuses it.
    void wrongPasswordNeverShown()
    {
        const std::string marker = "Marker-pw-7Q4z";
        db::ConnectionSettings settings;
        settings.databaseName = testsupport::sharedServer().databaseName("never-created.fdb");
        settings.userName = "SYSDBA";
        settings.password = marker;
        BoxCatcher catcher;
        auto form = std::make_unique<TForm1>(settings);
        QCOMPARE(catcher.boxes().size(), 1);
        const QString text = catcher.boxes().first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Your user name and password are not defined")),
                 qPrintable(text));
        QVERIFY(!text.contains(QString::fromStdString(marker)));
        QVERIFY(!form->Memo1->toPlainText().contains(QString::fromStdString(marker)));
        QVERIFY(!form->Memo2->toPlainText().contains(QString::fromStdString(marker)));
        QVERIFY(!form->windowTitle().contains(QString::fromStdString(marker)));
    }
};

QTEST_MAIN(FormStartTest)
#include "FormStartTest.moc"
