// A value or a text larger than the memory the program can still hold,
// under a limit a fixed room above what the process maps (the same shortage
// on every machine): a double click on a 50 MiB text blob, a paste of
// 80 MiB of text and the run of a 41 MiB statement are refused with a box that says what was too large and
// what the user can do, the editor stays as it was, and Kilép still commits
// what was run before.

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>

#include "BoxCatcher.h"
#include "MemoryCeiling.h"
#include "ScratchDatabase.h"
#include "WindowKit.h"
#include "ui/Unit1.h"

using namespace text;
using namespace ui;

namespace {

// Under the ceiling the program can hold less than 512 MiB less its
// reserve of 128 MiB, which is less than a pick of 50 MiB, a paste of
// 80 MiB or a run of 41 MiB costs, and far more than the window needs to
// show its box.
constexpr std::uint64_t kRoom = std::uint64_t{512} << 20;

// The single box caught; its text must match pattern whole, the room it
// names (the first number after "more than the") below size MiB and within
// the ceiling's room for what each MiB costs (bytesPerUnit).
void verifyRefusal(const BoxCatcher& catcher, const QString& pattern, int size, int bytesPerUnit)
{
    QCOMPARE(catcher.boxes().size(), 1);
    const QString text = catcher.boxes().front().text;
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const int room = match.captured(1).toInt();
    QVERIFY2(room < size, qPrintable(text));
    QVERIFY2(room <= int(kRoom >> 20) / bytesPerUnit, qPrintable(text));
}

}  // namespace

class LimitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        database_ = std::make_unique<testsupport::ScratchDatabase>(
            3, "UTF8", std::string(kFiftyMiBBlob) + "create table done (n integer);\n");
        form_ = openWindow(database_->settings());
        run(*form_, QStringLiteral("insert into done values (1)"));
        run(*form_, QStringLiteral("select id, memo from big"));
        QCOMPARE(form_->DataSource1->rowCount(), 1);
    }

    void pickOfTooLargeBlob()
    {
        const QString before = form_->Memo2->toPlainText();
        BoxCatcher catcher;
        {
            const MemoryCeiling ceiling(kRoom);
            QVERIFY(ceiling.holds());
            doubleClickCell(*form_->DBGrid1, 0, 1);
        }
        verifyRefusal(catcher,
                      "The value of column MEMO is 50 MiB, more than the (\\d+) MiB the program "
                      "can still hold; select a part of it in the statement \\(SUBSTRING\\), or "
                      "give the program more memory\\.",
                      50, 10);
        QCOMPARE(form_->Memo2->toPlainText(), before);
    }

    void pasteOfTooLargeText()
    {
        const QString before = form_->Memo2->toPlainText();
        const qsizetype caret = form_->Memo2->cursorPosition();
        form_->Memo2->setFocus();
        QGuiApplication::clipboard()->setText(QString(80 << 20, u'x'));
        BoxCatcher catcher;
        {
            const MemoryCeiling ceiling(kRoom);
            QVERIFY(ceiling.holds());
            QTest::keyClick(form_->Memo2, Qt::Key_V, Qt::ControlModifier);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        verifyRefusal(catcher,
                      "The pasted text is 80 MiB, more than the (\\d+) MiB the program can still "
                      "hold; take in a shorter text, or give the program more memory\\.",
                      80, 6);
        QCOMPARE(form_->Memo2->toPlainText(), before);
        QCOMPARE(form_->Memo2->cursorPosition(), caret);
    }

    void runOfTooLargeStatement()
    {
        const QString statement = QStringLiteral("select 1 from rdb$database where '")
                                  + QString(40 << 20, u'x') + QStringLiteral("' = ''");
        form_->Memo2->setPlainText(statement);
        BoxCatcher catcher;
        {
            const MemoryCeiling ceiling(kRoom);
            QVERIFY(ceiling.holds());
            QTest::mouseClick(form_->Button3, Qt::LeftButton);
        }
        verifyRefusal(catcher,
                      "The statement is 41 MiB, more than the (\\d+) MiB the program can still "
                      "hold; run a shorter statement, or give the program more memory\\.",
                      41, 18);
        QCOMPARE(form_->Memo2->toPlainText(), statement);
        QCOMPARE(form_->DataSource1->rowCount(), 1);
        form_->Memo2->clear();
    }

    // Last: Kilép commits the insert run before the refusals.
    void kilepCommits()
    {
        QVERIFY(closedByKilep(*form_));
        form_.reset();
        const std::string counted = database_->isql("select 'rows=' || count(*) from done;");
        QVERIFY2(counted.find("rows=1") != std::string::npos, counted.c_str());
    }

private:
    std::unique_ptr<testsupport::ScratchDatabase> database_;
    std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(LimitsTest)
#include "LimitsTest.moc"
