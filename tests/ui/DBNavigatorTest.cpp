// The navigator: its four buttons, their enable rules and their moves, on a
// real embedded database.

#include <QTest>

#include "BoxCatcher.h"
#include "QueryFixture.h"
#include "ShownControl.h"
#include "WindowKit.h"
#include "ui/DBNavigator.h"

using namespace ui;

class DBNavigatorTest : public QObject {
    Q_OBJECT
private slots:
    void fourEqualButtonsThatTakeNoFocus();
    void enableRulesFollowTheResult();
    void buttonsMoveTheQuery();
    void lastRowHeldAtTheMemoryBudgetEndsTheWayForward();
};

namespace {

using Kind = TDBNavigator::Kind;

// The navigator on the fixture's query; it takes no focus.
struct Shown : ShownControl<TDBNavigator> {
    TDBNavigator& nav = control;
    explicit Shown(db::TIBQuery& query) : ShownControl(query, {468, 25}, false) {}
};

}  // namespace

void DBNavigatorTest::fourEqualButtonsThatTakeNoFocus()
{
    TDBNavigator nav;
    nav.resize(468, 25);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    QCOMPARE(nav.focusPolicy(), Qt::NoFocus);
    int left = 0;
    // A screen reader's names for the arrows; still no hint shows.
    const std::pair<Kind, QString> named[] = {{Kind::First, QStringLiteral("Első")},
                                              {Kind::Prior, QStringLiteral("Előző")},
                                              {Kind::Next, QStringLiteral("Következő")},
                                              {Kind::Last, QStringLiteral("Utolsó")}};
    for (const auto& [k, name] : named) {
        QAbstractButton* b = nav.button(k);
        QCOMPARE(b->geometry(), QRect(left, 0, 117, 25));
        left += 117;
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->toolTip().isEmpty());
        QVERIFY(b->whatsThis().isEmpty());
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->accessibleName(), name);
        QVERIFY(!b->icon().isNull());
        const bool repeats = k == Kind::Prior || k == Kind::Next;
        QCOMPARE(b->autoRepeat(), repeats);
        if (repeats) {
            QCOMPARE(b->autoRepeatDelay(), 400);
            QCOMPARE(b->autoRepeatInterval(), 100);
        }
    }
    QCOMPARE(enabledButtons(nav), QStringLiteral("----"));
}

void DBNavigatorTest::enableRulesFollowTheResult()
{
    QueryFixture f("create table t (a integer);");
    TDataSource source;
    source.setDataSet(&f.query);
    TDBNavigator nav;
    nav.setDataSource(&source);
    QCOMPARE(enabledButtons(nav), QStringLiteral("----"));  // closed

    f.run("select a from t");
    QCOMPARE(enabledButtons(nav), QStringLiteral("----"));  // empty
    f.run("insert into t values (1)");
    QCOMPARE(enabledButtons(nav), QStringLiteral("----"));  // no fields

    // Moved as the grid and the navigator move it.
    auto next = [&] { source.move(&db::TIBQuery::next); };
    f.run(numbered(3) + "select n from r");
    QCOMPARE(enabledButtons(nav), QStringLiteral("--NL"));  // first row
    next();
    QCOMPARE(enabledButtons(nav), QStringLiteral("FPNL"));  // middle
    next();
    // On the third row the end is not known until a fetch reports it.
    QCOMPARE(enabledButtons(nav), QStringLiteral("FPNL"));
    next();
    QCOMPARE(f.query.recNo(), 2);
    QCOMPARE(enabledButtons(nav), QStringLiteral("FP--"));  // last row
    f.query.first();
    QCOMPARE(enabledButtons(nav), QStringLiteral("--NL"));

    f.query.close();
    QCOMPARE(enabledButtons(nav), QStringLiteral("----"));
}

void DBNavigatorTest::buttonsMoveTheQuery()
{
    QueryFixture f;
    Shown s(f.query);
    f.run(numbered(50) + "select n from r");

    QTest::mouseClick(s.nav.button(Kind::Next), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 1);
    QTest::mouseClick(s.nav.button(Kind::Last), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 49);
    QVERIFY(f.query.allFetched());
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("FP--"));
    QTest::mouseClick(s.nav.button(Kind::Prior), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 48);
    QTest::mouseClick(s.nav.button(Kind::First), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 0);
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("--NL"));

    // Held down, next repeats after its delay.
    QTest::mousePress(s.nav.button(Kind::Next), Qt::LeftButton);
    QTest::qWait(750);
    QTest::mouseRelease(s.nav.button(Kind::Next), Qt::LeftButton);
    QVERIFY2(f.query.recNo() >= 3, qPrintable(QString::number(f.query.recNo())));
}

// Next on the last row fetched, when the next block would pass the memory
// budget: the box, and the row stays; the rows held are now the end, so
// Next and Last go off, and First, Prior and Last walk the rows held
// without a box.
void DBNavigatorTest::lastRowHeldAtTheMemoryBudgetEndsTheWayForward()
{
    QueryFixture f;
    Shown s(f.query);
    f.budgetForTwoBlocks(wideRows(), TDataSource::kViewBytesPerRow);
    f.run(wideRows());
    s.source.setCurrentRow(1999);
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("FPNL"));

    BoxCatcher boxes;
    QTest::mouseClick(s.nav.button(Kind::Next), Qt::LeftButton);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("2000 rows are held"),
             qPrintable(boxes.texts().first()));
    QCOMPARE(f.query.recNo(), 1999);
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("FP--"));

    QTest::mouseClick(s.nav.button(Kind::Prior), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 1998);
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("FPNL"));
    QTest::mouseClick(s.nav.button(Kind::First), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 0);
    QTest::mouseClick(s.nav.button(Kind::Last), Qt::LeftButton);
    QCOMPARE(f.query.recNo(), 1999);
    QCOMPARE(enabledButtons(s.nav), QStringLiteral("FP--"));
    QCOMPARE(boxes.texts().size(), 1);
}

QTEST_MAIN(DBNavigatorTest)
#include "DBNavigatorTest.moc"
