// The order book operations on a real database; the PCs come from a hub that is never
// started. Run under scripts/netns-run like every hub test.

#include "desk/orders.h"

#include "db/database.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;
using enum net::TClientState;

namespace {

using lanora::test::s;

// Exercises OrderBook against a database of each test engine, with a ManualClock that moves only
// when a test advances it and a hub client list whose PCs the book updates. Each test books lines
// through AddOrder or UpsertOrderByDesc, then checks the book's own answers (unpaid totals,
// listings, moves, payments, cancellations) against raw queries on the Orders and Cafe tables and
// against each PC's Cafeteria amount. Members are built in declaration order, so the clock and
// home exist before the database and the database before the book. SetUp opens the database only
// after all of them are built. The last test puts two branch-named books on one database to show
// their lines never mix.
class OrdersTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    // The clock starts at a fixed day and time. Tests compare DDate with that day's encoded date
    // and DTime with clock.now(), and advanceSeconds(86400) moves to the next day.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(14, 30, 0)};
    test::TempHome home;
    // Declared after home because member initialisers run in declaration order and the database is
    // created inside the temporary home.
    db::Database db{lanora::test::testDatabase(GetParam(), home)};
    server::TVornClass hub{clock, home.home()};
    // The cashier name lands in each line's DCashier. The hub's client list lets the book push an
    // owner's unpaid total into the matching PC's Cafeteria amount; the branch test passes nullptr
    // instead.
    OrderBook book{db, clock, s("ann"), &hub.VornClients()};

    void SetUp() override { db.open(); }

    // Adds a running client under the given host. The user defaults to empty; a non-empty user
    // lets the book find the PC by user name as well as by host, as the MarkPaid test shows.
    sessions::TVornClient& pc(const char* host, const char* user = "") {
        sessions::TVornClient* c = hub.VornClients().Add(s(host));
        c->setStatus(csRunning);
        c->setUser(s(user));
        return *c;
    }
    // Goes through toCurrency so totals compare as integer currency units rather than doubles that
    // could differ below a cent.
    qint64 total(const char* owner) { return toCurrency(book.UnpaidTotal(s(owner))); }
};

// Runs every TEST_P of this fixture once per database engine.
LANORA_ON_BOTH_ENGINES(OrdersTest);

TEST_P(OrdersTest, AddOrderBooksAnUnpaidLineAndUpdatesTheOwnersPc) {
    sessions::TVornClient& pc1 = pc("PC1");
    // The fourth argument is the line's amount, not a unit price: Cake at 5.00 with quantity 2
    // adds 5.00, so the total is 1.50 + 5.00 = 6.50.
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::ClientOrder, 5.00, 2);
    book.AddOrder(QString(), s("Lost"), ordertype::DeskOrder, 9.00, 1); // no owner: nothing

    EXPECT_EQ(total("PC1"), toCurrency(6.50));
    // PC1's Cafeteria follows its unpaid total because the owner name equals the host.
    EXPECT_EQ(toCurrency(pc1.Cafeteria()), toCurrency(6.50));
    // Ordering by DID returns lines in booking order, so rows[1] is Cake and the ownerless line is
    // absent.
    const auto rows = db.rows(s("select * from Orders order by DID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value(s("DItem")).toString(), s("Cake"));
    EXPECT_EQ(rows[1].value(s("DQty")).toInt(), 2);
    EXPECT_FALSE(rows[1].value(s("DPayed")).toBool());
    EXPECT_EQ(rows[1].value(s("DCashier")).toString(), s("ann"));
    // DDate holds only the day, while DTime holds the full clock value of the booking.
    EXPECT_EQ(rows[1].value(s("DDate")).toDouble(), platform::encodeDate(2026, 5, 9));
    EXPECT_DOUBLE_EQ(rows[1].value(s("DTime")).toDouble(), clock.now());

    // A transferred session's price is an order too, but the PC is not told here.
    book.AddOrder(s("PC1"), s("PC2"), ordertype::Transfer, 3.00, 1);
    // The Transfer line raises the book's total to 9.50 while the PC's Cafeteria stays at 6.50.
    EXPECT_EQ(total("PC1"), toCurrency(9.50));
    EXPECT_EQ(toCurrency(pc1.Cafeteria()), toCurrency(6.50));
}

TEST_P(OrdersTest, UnpaidOrdersListOnlyTheOwnersOpenLines) {
    book.AddOrder(s("joe"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("joe"), s("Cake"), ordertype::DeskOrder, 5.00, 2);
    book.AddOrder(s("ann"), s("Coffee"), ordertype::DeskOrder, 2.00, 1);
    book.AddOrder(s("joe"), s("Old"), ordertype::DeskOrder, 1.00, 1);
    // Marks Old paid directly in the table, with the boolean bound as a parameter so each engine
    // stores it in its own way.
    db.exec(s("update Orders set DPayed = :P where DItem = 'Old'"), {{s("P"), true}});

    // Cake comes before Tea although Tea was booked first, so the list is sorted by item. Ann's
    // line and the paid Old line are left out.
    const QList<UnpaidOrder> lines = book.UnpaidOrders(s("joe"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].item, s("Cake"));
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(toCurrency(lines[0].total), toCurrency(5.00));
    EXPECT_EQ(lines[1].item, s("Tea"));
    // An owner with no lines yields an empty list and a zero total rather than an error.
    EXPECT_TRUE(book.UnpaidOrders(s("nobody")).isEmpty());
    EXPECT_EQ(total("nobody"), 0);
}

TEST_P(OrdersTest, MoveOrdersTakesOnlyUnpaidLinesAndUpdatesBothPcs) {
    sessions::TVornClient& pc1 = pc("PC1");
    sessions::TVornClient& pc2 = pc("PC2");
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Paid"), ordertype::DeskOrder, 4.00, 1);
    // Settles Tea and Paid before Cake is booked, so only Cake is still open when the move runs.
    book.MarkPaid(s("PC1"));
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 2.50, 1);
    book.AddOrder(s("PC2"), s("Soda"), ordertype::DeskOrder, 1.00, 1);

    // Returns the number of lines moved, here only Cake. That leaves PC2 with 1.00 + 2.50 = 3.50
    // and PC1 with nothing.
    EXPECT_EQ(book.MoveOrders(s("PC1"), s("PC2")), 1);
    EXPECT_EQ(total("PC1"), 0);
    EXPECT_EQ(total("PC2"), toCurrency(3.50));
    EXPECT_EQ(pc1.Cafeteria(), 0);
    EXPECT_EQ(toCurrency(pc2.Cafeteria()), toCurrency(3.50));
    // The paid lines stay with their owner for the reports.
    EXPECT_EQ(db.scalar(s("select count(*) from Orders where DUser = 'PC1'"))->toInt(), 2);
}

TEST_P(OrdersTest, MarkPaidSettlesTheOwnersLinesOnly) {
    // PC3 is logged in as joe, so orders booked under the owner joe reach this PC even though its
    // host differs.
    sessions::TVornClient& member = pc("PC3", "joe");
    book.AddOrder(s("joe"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 2.50, 1);
    EXPECT_EQ(toCurrency(member.Cafeteria()), toCurrency(1.50)); // found by its user

    // One day later, so the DDate check below shows that paying rewrites the line's date to the
    // payment day.
    clock.advanceSeconds(86400);
    EXPECT_EQ(book.MarkPaid(s("joe")), 1);
    // A second call finds no unpaid lines, returns 0 and changes nothing.
    EXPECT_EQ(book.MarkPaid(s("joe")), 0);
    EXPECT_EQ(total("joe"), 0);
    EXPECT_EQ(total("PC1"), toCurrency(2.50));
    EXPECT_EQ(member.Cafeteria(), 0);
    EXPECT_EQ(db.scalar(s("select DDate from Orders where DUser = 'joe'"))->toDouble(),
              platform::encodeDate(2026, 5, 10));
}

TEST_P(OrdersTest, OwnerNamesAreValuesNotSql) {
    // The quote characters would make a spliced WHERE clause match every row. The checks below
    // show that only this owner's 2.50 line is summed and paid, while PC1's 1.50 stays open.
    const QString owner = s("x' or '1'='1");
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(owner, s("Cake"), ordertype::DeskOrder, 2.50, 1);
    EXPECT_EQ(toCurrency(book.UnpaidTotal(owner)), toCurrency(2.50));
    EXPECT_EQ(book.MarkPaid(owner), 1);
    EXPECT_EQ(total("PC1"), toCurrency(1.50));
}

TEST_P(OrdersTest, AKeyedLineGrowsWhileUnpaidAndAPaidOneIsNeverTouched) {
    // The key is an opaque string stored in DDesc; calls with the same owner and key work on one
    // line.
    const QString job = s("LaserJet|17|2026-05-09T14:30:00");
    // Here the price is per unit and multiplied by the quantity: 0.10 × 5 = 0.50. The quantity
    // only grows, so 2 then 5 leaves 5.
    book.UpsertOrderByDesc(s("PC1"), s("Print"), 0.10, 2, job);
    book.UpsertOrderByDesc(s("PC1"), s("Print"), 0.10, 5, job);
    book.UpsertOrderByDesc(s("PC1"), s("Print"), 0.10, 4, job); // fewer: nothing
    QList<OrderLine> lines = book.OwnerOrders(s("PC1"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].quantity, 5);
    EXPECT_EQ(toCurrency(lines[0].total), toCurrency(0.50));
    // A line booked by key carries the Print type, which UnpaidOwners lists apart.
    EXPECT_EQ(lines[0].type, ordertype::Print);

    book.MarkPaid(s("PC1"));
    // After payment, the same key neither changes the paid line nor opens a new one, so the single
    // row below still has quantity 5 and cost 0.50.
    book.UpsertOrderByDesc(s("PC1"), s("Print"), 0.10, 9, job);
    const auto rows = db.rows(s("select DQty, DCost, DPayed from Orders"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toInt(), 5);
    // DCost is stored as an integer in currency units, so it is compared directly with toCurrency.
    EXPECT_EQ(rows[0].value(1).toLongLong(), toCurrency(0.50));
    EXPECT_TRUE(rows[0].value(2).toBool());
    EXPECT_EQ(total("PC1"), 0);

    // A key longer than the old 20 characters is kept whole.
    book.UpsertOrderByDesc(s("PC2"), s("Print"), 0.10, 1, job + s("|again"));
    // DDesc returns the key whole.
    EXPECT_EQ(db.scalar(s("select DDesc from Orders where DUser = 'PC2'"))->toString(),
              job + s("|again"));
}

TEST_P(OrdersTest, OwnersAreListedInBookingOrderWithPrintLinesApart) {
    book.AddOrder(s("joe"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.UpsertOrderByDesc(s("PC1"), s("Print"), 0.10, 2, s("job-1"));
    book.AddOrder(s("PC1"), s("Cake"), ordertype::ClientOrder, 2.50, 1);
    book.AddOrder(s("joe"), s("Cola"), ordertype::ClientOrder, 2.00, 1);
    book.AddOrder(s("old"), s("Cola"), ordertype::DeskOrder, 2.00, 1);
    book.MarkPaid(s("old"));

    // Joe's Tea and Cola collapse into one entry typed by the first line booked, DeskOrder. PC1's
    // print line gets an entry of its own, ahead of its ClientOrder line. The owner old drops out
    // once paid, giving three entries in order of first booking.
    const QList<OrderOwner> owners = book.UnpaidOwners();
    ASSERT_EQ(owners.size(), 3);
    EXPECT_EQ(owners[0].owner, s("joe"));
    EXPECT_EQ(owners[0].type, ordertype::DeskOrder);
    EXPECT_EQ(owners[1].owner, s("PC1"));
    EXPECT_EQ(owners[1].type, ordertype::Print);
    EXPECT_EQ(owners[2].owner, s("PC1"));
    EXPECT_EQ(owners[2].type, ordertype::ClientOrder);
}

TEST_P(OrdersTest, CancelAndDeleteTakeOnlyUnpaidLines) {
    sessions::TVornClient& pc1 = pc("PC1");
    book.AddOrder(s("PC1"), s("Old"), ordertype::DeskOrder, 4.00, 1);
    book.MarkPaid(s("PC1"));
    // Keeps the paid line's day and id to check later that deletions neither reach it nor re-date
    // it.
    const double paidOn = db.scalar(s("select DDate from Orders"))->toDouble();
    const qint64 paidId = db.scalar(s("select DID from Orders"))->toLongLong();
    clock.advanceSeconds(86400);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 2.50, 1);
    // Only the two open lines come back, sorted by item, so open[0] is Cake.
    const QList<OrderLine> open = book.OwnerOrders(s("PC1"));
    ASSERT_EQ(open.size(), 2);

    // A paid line cannot be deleted: the call reports false and leaves it in place.
    EXPECT_FALSE(book.DeleteOrderLine(paidId));
    EXPECT_TRUE(book.DeleteOrderLine(open[0].id)); // Cake, by item
    // Removing Cake (2.50) leaves PC1's Cafeteria at Tea's 1.50.
    EXPECT_EQ(toCurrency(pc1.Cafeteria()), toCurrency(1.50));
    // Cancels the one remaining unpaid line and reports the count.
    EXPECT_EQ(book.CancelOwnerOrders(s("PC1")), 1);
    EXPECT_EQ(pc1.Cafeteria(), 0);
    const auto rows = db.rows(s("select DItem, DDate from Orders"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), s("Old"));
    // The paid row keeps its original day although the clock has moved on.
    EXPECT_EQ(rows[0].value(1).toDouble(), paidOn);
}

TEST_P(OrdersTest, MarkPaidCountsTheStockOfTheLinesItMarksOnce) {
    // Catalogue stock before payment: Tea 4, Cake 1.
    db.exec(s("insert into Cafe (DItemName, DQty) values ('Tea', 4), ('Cake', 1)"));
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 3.00, 3);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 5.00, 2);
    book.AddOrder(s("PC1"), s("Free text"), ordertype::DeskOrder, 1.00, 1);
    book.AddOrder(s("PC2"), s("Tea"), ordertype::DeskOrder, 1.00, 1);
    const auto stock = [&](const char* item) {
        return db.scalar(s("select DQty from Cafe where DItemName = :N"), {{s("N"), s(item)}})
            ->toInt();
    };
    // Reports the three PC1 lines marked and lowers stock by their quantities. Tea goes 4 − 3 = 1,
    // with PC2's open Tea not counted. Cake stops at 0 instead of 1 − 2. Free text has no
    // catalogue row and changes nothing.
    EXPECT_EQ(book.MarkPaid(s("PC1")), 3);
    EXPECT_EQ(stock("Tea"), 1);
    EXPECT_EQ(stock("Cake"), 0);
    EXPECT_EQ(book.MarkPaid(s("PC1")), 0);
    EXPECT_EQ(stock("Tea"), 1) << "paid lines are not counted again";
}

// Two branches on one database may each have a "PC01": neither sees, pays, moves nor deletes
// the other's lines.
TEST_P(OrdersTest, TwoBranchesWithAPcOfOneNameNeverSeeEachOthersLines) {
    // Each book gets a branch name and a null client list, so no PC is updated. Both books are
    // const, so every call in this test works on a const OrderBook.
    const OrderBook north{db, clock, s("ann"), nullptr, s("North")};
    const OrderBook south{db, clock, s("bob"), nullptr, s("South")};
    north.AddOrder(s("PC01"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    north.AddOrder(s("Guest #1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    south.AddOrder(s("PC01"), s("Cake"), ordertype::DeskOrder, 2.50, 1);
    // One printer key at both branches: each keeps its own line.
    north.UpsertOrderByDesc(s("PC01"), s("Print"), 0.10, 2, s("Laser-7-46000"));
    // South grows its keyed line from 5 to 6, while North's line with the same key keeps 2.
    south.UpsertOrderByDesc(s("PC01"), s("Print"), 0.10, 5, s("Laser-7-46000"));
    south.UpsertOrderByDesc(s("PC01"), s("Print"), 0.10, 6, s("Laser-7-46000"));

    const auto items = [](const OrderBook& b, const char* owner) {
        QStringList out;
        for (const OrderLine& l : b.OwnerOrders(s(owner)))
            out << QStringLiteral("%1x%2").arg(l.item).arg(l.quantity);
        return out.join(s(" ")).toStdString();
    };
    // North: 1.50 + 0.10 × 2 = 1.70. South: 2.50 + 0.10 × 6 = 3.10.
    EXPECT_EQ(toCurrency(north.UnpaidTotal(s("PC01"))), toCurrency(1.70));
    EXPECT_EQ(toCurrency(south.UnpaidTotal(s("PC01"))), toCurrency(3.10));
    // Each line is shown as item x quantity, sorted by item within one branch.
    EXPECT_EQ(items(north, "PC01"), "Printx2 Teax1");
    EXPECT_EQ(items(south, "PC01"), "Cakex1 Printx6");
    EXPECT_EQ(south.UnpaidOwners().size(), 2); // PC01 and its print lines
    // South has no guest lines, so it starts at #1. North already holds Guest #1 and so offers #2.
    EXPECT_EQ(south.NextGuestName(s("Guest")), s("Guest #1"));
    EXPECT_EQ(north.NextGuestName(s("Guest")), s("Guest #2"));

    // North's first PC01 line, the print line, whose id South must not be able to delete.
    const qint64 northLine = north.OwnerOrders(s("PC01")).first().id;
    EXPECT_FALSE(south.DeleteOrderLine(northLine));
    // South moves only its own Cake and Print lines, so afterwards only North still has PC01 lines
    // to pay.
    EXPECT_EQ(south.MoveOrders(s("PC01"), s("PC02")), 2);
    EXPECT_EQ(south.MarkPaid(s("PC01")), 0);
    EXPECT_EQ(north.MarkPaid(s("PC01")), 2);
    EXPECT_EQ(south.UnpaidTotal(s("PC01")), 0);
    EXPECT_EQ(toCurrency(south.UnpaidTotal(s("PC02"))), toCurrency(3.10));
    // North has nothing under PC02, so it cancels 0; South cancels the two moved lines.
    EXPECT_EQ(north.CancelOwnerOrders(s("PC02")), 0);
    EXPECT_EQ(south.CancelOwnerOrders(s("PC02")), 2);
    // North's two paid lines keep their branch in DBranch.
    EXPECT_EQ(db.scalar(s("select count(*) from Orders where DBranch = 'North' and DPayed = :P"),
                        {{s("P"), true}})
                  ->toInt(),
              2);
}

} // namespace
