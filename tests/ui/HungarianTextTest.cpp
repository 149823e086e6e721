// Hungarian text (ő, ű, á) through the window, in a database whose default
// character set is WIN1250 and in one whose default is UTF8: picked from the
// grid unchanged, found by a where clause, and inserted so that isql-fb, with
// the matching character set, reads back the same letters.

// Mouse events go through the window, as the window system delivers them: the
// two presses of a double click arrive as press, release, press, double
// click, release.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "BoxCatcher.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace ui;

class HungarianTextTest : public QObject {
    Q_OBJECT
private slots:
    void throughTheWindow_data()
    {
        // isql-fb prints the bytes of its -ch character set.
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("inserted");
        QTest::newRow("WIN1250") << "WIN1250" << QByteArray("\xF5s f\xFBz \xE1lma");
        QTest::newRow("UTF8") << "UTF8" << QStringLiteral("ős fűz álma").toUtf8();
    }
    void throughTheWindow()
    {
        QFETCH(QString, charset);
        QFETCH(QByteArray, inserted);
        const std::string set = charset.toStdString();
        testsupport::ScratchDatabase database(1, set,
                                              "create table hu (id integer, name varchar(30));");
        // isql-fb's line editor drops bytes that are not UTF-8 from its input,
        // so the seed row goes in over a UTF8 connection, which the server
        // turns into the column's character set.
        database.isql("insert into hu values (1, 'tőr űr ág');\ncommit;", "UTF8");

        std::unique_ptr<TForm1> form = openWindow(database.settings());
        BoxCatcher catcher;
        run(*form, QStringLiteral("select name from hu where name = 'tőr űr ág'"));
        QCOMPARE(form->DataSource1->rowCount(), 1);
        form->Memo2->setPlainText(QStringLiteral("x"));
        QTest::mouseDClick(form->DBGrid1->viewport(), Qt::LeftButton, {},
                           cellCenter(*form->DBGrid1, 0, 0));
        QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("x\ntőr űr ág"));

        run(*form, QStringLiteral("insert into hu values (2, 'ős fűz álma')"));
        run(*form, QStringLiteral("select 1 from rdb$database"));
        QVERIFY(catcher.boxes().isEmpty());
        form.reset();
        const std::string shown = database.isql("select name from hu where id = 2;", set);
        QVERIFY2(shown.find(inserted.toStdString()) != std::string::npos, shown.c_str());
    }
};

QTEST_MAIN(HungarianTextTest)
#include "HungarianTextTest.moc"
