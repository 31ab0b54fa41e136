/*
 * Checks the payment arithmetic on its own, then the whole settlement against a database.
 * paymentDue derives cost, VAT and total from a price, a cafeteria amount and a VAT percent.
 * paymentRecords splits what was collected into a usage row and an optional cafeteria row.
 * SettlePaymentTest wires a hub, a TransactionJournal, a SystemLog and a PaymentDesk at 18 percent
 * VAT, drives settlePayment (or beginPayment followed by finishPayment), and inspects the
 * Transactions, Customers, Logging, Orders and Cafe tables and the client afterwards.
 * OrderBookPaymentTest gives the desk an OrderBook while the hook's amount stays at zero, so every
 * cafeteria figure there comes from booked lines.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/payment.h"
#include "desk/system_log.h"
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
using enum sessions::TClientIcon;

namespace {

using lanora::test::s;

TEST(PaymentDue, VatOnUsageAndCafeteriaRoundedToCents) {
    struct Case {
        double price, cafeteria, vatPercent;
        double cost, vat, total;
    };
    // The cost is price plus cafeteria, rounded to cents. VAT is taken on that cost, and the total
    // is their sum: 10.00 + 5.00 at 10 percent gives 15.00, 1.50 and 16.50, while due.cafeteria
    // still reports the 5.00 on its own.
    const Case cases[] = {
        {10.00, 0, 18, 10.00, 1.80, 11.80},
        {10.00, 5.00, 10, 15.00, 1.50, 16.50}, // VAT is due on the cafeteria too
        {3.33, 0, 18, 3.33, 0.60, 3.93},       // 0.5994 is charged as 0.60
        {12.345, 0, 0, 12.35, 0, 12.35},       // no VAT set; the cost itself in cents
        {10.00, 0, -5, 10.00, 0, 10.00},       // a negative percent is no VAT
        {1.45, 0, 10, 1.45, 0.15, 1.60},       // 0.145 is half a cent: away from zero
        {1.4451, 0, 10, 1.45, 0.15, 1.60},     // the VAT of the cost shown, not of 1.4451
    };
    for (const Case& c : cases) {
        // paymentDue takes only the three amounts, so these cases need no fixture.
        const PaymentDue due = paymentDue(c.price, c.cafeteria, c.vatPercent);
        // Names the failing case in the output, since the loop runs every case inside one test.
        SCOPED_TRACE(testing::Message()
                     << c.price << " + " << c.cafeteria << " at " << c.vatPercent);
        // Comparing through toCurrency turns each amount into integer currency units, so doubles
        // that differ below a cent still compare equal.
        EXPECT_EQ(toCurrency(due.cost), toCurrency(c.cost));
        EXPECT_EQ(toCurrency(due.vat), toCurrency(c.vat));
        EXPECT_EQ(toCurrency(due.total()), toCurrency(c.total));
        EXPECT_EQ(toCurrency(due.cafeteria), toCurrency(c.cafeteria));
    }
}

TEST(PaymentRecords, UsageRowCarriesVatAndLeavesCafeteriaOut) {
    struct Case {
        double price, cafeteria, collected;
        bool member;
        double remaining, usageCost, usageCollected;
        int usageOp;
    };
    // The remaining debt is total minus collected. The usage row collects what is left after the
    // cafeteria row takes its full amount. Price 10 and cafeteria 5 at 18 percent give a total of
    // 17.70 and a usage Cost of 17.70 − 5 = 12.70. Collecting 3.00 leaves 14.70 owed and a usage
    // Collected of 3.00 − 5.00 = −2.00.
    const Case cases[] = {
        {10, 0, 11.80, false, 0, 11.80, 11.80, op::Usage},
        {10, 0, 10.00, false, 1.80, 11.80, 10.00, op::Usage},
        {10, 0, 10.00, true, 1.80, 11.80, 10.00, op::Member}, // the 1.80 becomes member debt
        {10, 5, 17.70, false, 0, 12.70, 12.70, op::Usage},    // 15 + 2.70 VAT; 5 is the cafe row's
        {10, 5, 3.00, true, 14.70, 12.70, -2.00, op::Member}, // the rows still add up to 3.00
    };
    // One session record serves every case. Its user, times and Used are copied to the usage row;
    // the cafeteria row keeps only Hostname and has zero times and Used.
    TClientRecord session;
    session.Username = s("joe");
    session.Hostname = s("PC1");
    session.IP = s("10.0.0.1");
    session.StartAt = 46000.5;
    session.EndAt = 46000.6;
    session.Used = 144;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " + " << c.cafeteria << " collect "
                                        << c.collected << (c.member ? " member" : ""));
        // VAT is fixed at 18 percent in every case.
        const PaymentDue due = paymentDue(c.price, c.cafeteria, 18);
        EXPECT_EQ(toCurrency(remainingDebt(due, c.collected)), toCurrency(c.remaining));
        const PaymentRecords r = paymentRecords(session, due, c.collected, c.member);
        EXPECT_EQ(r.usage.Desc, s("Usage Cost"));
        EXPECT_EQ(r.usage.Username, s("joe"));
        EXPECT_EQ(r.usage.Used, 144);
        EXPECT_DOUBLE_EQ(r.usage.StartAt, session.StartAt);
        EXPECT_DOUBLE_EQ(r.usage.EndAt, session.EndAt);
        EXPECT_EQ(toCurrency(r.usage.Vat), toCurrency(due.vat));
        EXPECT_EQ(toCurrency(r.usage.Cost), toCurrency(c.usageCost));
        EXPECT_EQ(toCurrency(r.usage.Collected), toCurrency(c.usageCollected));
        EXPECT_EQ(toCurrency(r.usage.CafeCost), toCurrency(c.cafeteria));
        // Both member cases, each with a shortfall, give Member; non-members stay Usage even when
        // short.
        EXPECT_EQ(r.usageOperation, c.usageOp);
        // A cafeteria row exists exactly when the cafeteria amount is above zero.
        ASSERT_EQ(r.cafeteria.has_value(), c.cafeteria > 0);
        if (r.cafeteria) {
            EXPECT_EQ(r.cafeteria->Desc, s("Cafeteria Cost"));
            EXPECT_EQ(r.cafeteria->Hostname, s("PC1"));
            EXPECT_DOUBLE_EQ(r.cafeteria->StartAt, 0);
            EXPECT_DOUBLE_EQ(r.cafeteria->EndAt, 0);
            EXPECT_EQ(r.cafeteria->Used, 0);
            EXPECT_EQ(toCurrency(r.cafeteria->Cost), toCurrency(c.cafeteria));
            // The cafeteria row always collects its full amount, so any shortfall lands on the
            // usage row.
            EXPECT_EQ(toCurrency(r.cafeteria->Collected), toCurrency(c.cafeteria));
            EXPECT_EQ(toCurrency(r.cafeteria->CafeCost), toCurrency(c.cafeteria));
            // What the two rows collect together is what the cashier took.
            EXPECT_EQ(toCurrency(r.usage.Collected + r.cafeteria->Collected),
                      toCurrency(c.collected));
        }
    }
}

// The whole settlement against a real database and a hub that was never started.
class SettlePaymentTest : public ::testing::TestWithParam<test::TestEngine> {
protected:
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(14, 0, 0)};
    test::TempHome home;
    db::Database db{test::testDatabase(GetParam(), home)};
    server::TVornClass hub{clock, home.home()};
    TransactionJournal journal{db, clock, [] { return s("ann"); }};
    SystemLog log{db, clock, [] { return true; }, [](int) {}};
    // Built with 18 percent VAT, which turns a price of 10 into 11.80, and with the cashier ann,
    // who appears in the Reboot log entry.
    PaymentDesk desk{hub, journal, log, clock, 18, s("ann")};
    // Read by the hub hook set in SetUp; tests set it before paying.
    double cafeteria = 0;

    void SetUp() override {
        db.open();
        // Installed after the hub is built. Only host PC1 reports the fixture's amount; every
        // other host reports 0.
        hub.hooks().cafeteriaTotal = [this](const QString& host) {
            return host == s("PC1") ? cafeteria : 0.0;
        };
    }

    // Adds PC1 as a running session started one hour before the clock, which is why DUsedTime
    // reads 60. It has an hour price of 10 and the given price.
    sessions::TVornClient& session(net::TAccountType type, const char* user, double price) {
        sessions::TVornClient* c = hub.VornClients().Add(s("PC1"));
        c->setIp(s("127.0.0.2"));
        c->setStatus(csRunning);
        c->setUser(s(user));
        c->setAccountType(type);
        c->setStartTime(clock.now() - platform::encodeTime(1, 0, 0));
        c->setHourPrice(10);
        c->setPrice(price);
        return *c;
    }
    // Ordered by DID, so the usage row comes before the cafeteria row written in the same
    // settlement.
    QList<QSqlRecord> rows() { return db.rows(s("select * from Transactions order by DID")); }
};

LANORA_ON_BOTH_ENGINES(SettlePaymentTest);

TEST_P(SettlePaymentTest, MemberShortfallBecomesDebtAndTheSessionIsCleared) {
    // DDebt holds currency units, so the existing debt of 2 is stored through toCurrency.
    db.exec(s("insert into Customers (DUserName, DDebt) values (:U, :D)"),
            {{s("U"), s("joe")}, {s("D"), toCurrency(2)}});
    sessions::TVornClient& client = session(net::atMember, "joe", 10);

    // Collects 10.00 of the 11.80 due and does nothing afterwards.
    const PaymentDue due = settlePayment(desk, client, 10.0, AfterPayment::Nothing);

    EXPECT_EQ(toCurrency(due.total()), toCurrency(11.80));
    const auto all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Member);
    EXPECT_EQ(all[0].value(s("DUserName")).toString(), s("joe"));
    // The member row keeps the full cost and the 10.00 actually taken. The 1.80 gap goes onto
    // joe's debt, making it 2 + 1.80.
    EXPECT_EQ(all[0].value(s("DCost")).toLongLong(), toCurrency(11.80));
    EXPECT_EQ(all[0].value(s("DCollected")).toLongLong(), toCurrency(10));
    EXPECT_EQ(all[0].value(s("DUsedTime")).toInt(), 60);
    EXPECT_EQ(db.scalar(s("select DDebt from Customers where DUserName = 'joe'"))->toLongLong(),
              toCurrency(2 + 1.80));

    // After settlement the session no longer carries an account type, price, hour price or user.
    EXPECT_TRUE(client.PaymentDone());
    EXPECT_EQ(client.AccountType(), net::atNull);
    EXPECT_EQ(client.Price(), 0);
    EXPECT_EQ(client.HourPrice(), 0);
    EXPECT_TRUE(client.User().isEmpty());
    // Exactly one Payment entry, naming the host and the user.
    const auto logged = db.rows(s("select * from Logging"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].value(s("DType")).toString(), s("Payment"));
    EXPECT_EQ(logged[0].value(s("DDesc")).toString(), s("Payment: PC1 [User: joe]"));
}

TEST_P(SettlePaymentTest, CafeteriaOrdersGetTheirOwnRowAndTheRebootIsLogged) {
    // Makes the hub hook report 5.00 for PC1.
    cafeteria = 5;
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);

    // With no amount given, the full total is collected: the usage row takes 12.70 and the
    // cafeteria row 5.00, totalling 17.70.
    settlePayment(desk, client, std::nullopt, AfterPayment::Reboot);

    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Usage);
    EXPECT_EQ(all[0].value(s("DDesc")).toString(), s("Usage Cost"));
    EXPECT_EQ(all[0].value(s("DCost")).toLongLong(), toCurrency(12.70));
    EXPECT_EQ(all[0].value(s("DCollected")).toLongLong(), toCurrency(12.70));
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(all[1].value(s("DDesc")).toString(), s("Cafeteria Cost"));
    EXPECT_EQ(all[1].value(s("DCost")).toLongLong(), toCurrency(5));
    EXPECT_EQ(all[1].value(s("DCollected")).toLongLong(), toCurrency(5));
    // Settling clears the PC's Cafeteria amount.
    EXPECT_EQ(client.Cafeteria(), 0);

    QStringList types;
    // Both entries carry the same clock time because the clock was never advanced, so DType
    // decides the order and Payment comes before Reboot.
    for (const QSqlRecord& r : db.rows(s("select * from Logging order by DTime, DType")))
        types << r.value(s("DType")).toString() + s("|") + r.value(s("DDesc")).toString();
    EXPECT_EQ(types,
              (QStringList{s("Payment|Payment: PC1 [User: Guest]"), s("Reboot|Reboot: ann")}));
}

// With the order book the cafeteria amount is the PC's unpaid lines, and paying settles them.
class OrderBookPaymentTest : public SettlePaymentTest {
protected:
    // Same database and clock as the base fixture; the hub's client list lets the book update PC1.
    OrderBook book{db, clock, s("ann"), &hub.VornClients()};
    // Only this desk is given the book. The base fixture's desk stays without it, and the hook
    // amount remains 0.
    PaymentDesk bookDesk{hub, journal, log, clock, 18, s("ann"), book};
};

LANORA_ON_BOTH_ENGINES(OrderBookPaymentTest);

TEST_P(OrderBookPaymentTest, CafeteriaLinesAreBookedThenMarkedPaidAndKeptForTheReceipt) {
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 3.50, 2);
    book.AddOrder(s("PC2"), s("Soda"), ordertype::DeskOrder, 1.00, 1);

    // PC1's Tea 1.50 + Cake 3.50 = 5.00, never PC2's Soda, so the total is (10 + 5) × 1.18 =
    // 17.70.
    const PaymentDue due = beginPayment(bookDesk, client);
    EXPECT_EQ(toCurrency(due.cafeteria), toCurrency(5));
    EXPECT_EQ(toCurrency(due.total()), toCurrency(17.70));
    // Paying in full writes both rows, marks PC1's lines paid and returns those lines.
    const PaymentResult paid = finishPayment(bookDesk, client, due, 17.70, AfterPayment::Nothing);

    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Usage);
    EXPECT_EQ(all[0].value(s("DCost")).toLongLong(), toCurrency(12.70)); // no cafeteria in it
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(all[1].value(s("DCost")).toLongLong(), toCurrency(5));
    EXPECT_EQ(book.UnpaidTotal(s("PC1")), 0);
    EXPECT_EQ(toCurrency(book.UnpaidTotal(s("PC2"))), toCurrency(1)); // another PC's stay open
    // The paid lines come back sorted by item for the receipt, so Cake is first.
    ASSERT_EQ(paid.cafeteriaLines.size(), 2);
    EXPECT_EQ(paid.cafeteriaLines[0].item, s("Cake"));
    EXPECT_EQ(paid.cafeteriaLines[0].quantity, 2);
    EXPECT_EQ(toCurrency(paid.records.usage.CafeCost), toCurrency(5));
    EXPECT_EQ(client.AccountType(), net::atNull);
}

// The session's own lines count the stock down once, never below 0; another PC's open line and
// an item the catalogue does not know change nothing.
TEST_P(OrderBookPaymentTest, ThePaymentCountsTheStockOfExactlyThePaidLines) {
    // Stock before payment: Tea 10, Cake 1, Soda 5.
    for (const auto& [item, qty] :
         {std::pair{"Tea", 10}, std::pair{"Cake", 1}, std::pair{"Soda", 5}})
        db.exec(s("insert into Cafe (DItemName, DQty) values (:N, :Q)"),
                {{s("N"), s(item)}, {s("Q"), qty}});
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::ClientOrder, 3.00, 2);
    book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 3.50, 2);
    book.AddOrder(s("PC1"), s("Note"), ordertype::DeskOrder, 1.00, 1);
    book.AddOrder(s("PC2"), s("Soda"), ordertype::DeskOrder, 1.00, 1);

    settlePayment(bookDesk, client, std::nullopt, AfterPayment::Nothing);

    const auto stock = [&](const char* item) {
        return db.scalar(s("select DQty from Cafe where DItemName = :N"), {{s("N"), s(item)}})
            ->toInt();
    };
    // Tea loses 1 + 2 = 3 across its desk and client lines. Cake stops at 0 instead of 1 − 2. Soda
    // belongs to PC2 and stays, and Note has no catalogue row.
    EXPECT_EQ(stock("Tea"), 7);
    EXPECT_EQ(stock("Cake"), 0);
    EXPECT_EQ(stock("Soda"), 5);
    EXPECT_EQ(db.scalar(s("select count(*) from Transactions where DOP = 4"))->toInt(), 1);
}

TEST_P(OrderBookPaymentTest, WithoutCafeteriaOneRowAndNoLinesTouched) {
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);
    book.AddOrder(s("PC2"), s("Soda"), ordertype::DeskOrder, 1.00, 1);
    const PaymentDue due = beginPayment(bookDesk, client);
    // With no lines on PC1, the amount due is the usage alone, 10 × 1.18 = 11.80, written as a
    // single transaction row.
    const PaymentResult paid = finishPayment(bookDesk, client, due, 11.80, AfterPayment::Nothing);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(paid.cafeteriaLines.isEmpty());
    EXPECT_EQ(toCurrency(book.UnpaidTotal(s("PC2"))), toCurrency(1));
}

TEST_P(OrderBookPaymentTest, BytesCopiedToUsbAreSoldBeforeTheCafeteriaAmountIsTaken) {
    bookDesk.usb = {true, 2.00, 1, 0}; // 2.00 per GB
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);
    // 512 MiB is half a GB, so at 2.00 per GB beginPayment books a 1.00 USB File line on PC1 and
    // counts it as cafeteria.
    client.setTotalUSBSize(qint64(512) * 1024 * 1024);

    const PaymentDue due = beginPayment(bookDesk, client);

    EXPECT_EQ(toCurrency(due.cafeteria), toCurrency(1.00));
    // The byte counter is cleared once the line is booked.
    EXPECT_EQ(client.TotalUSBSize(), 0);
    const auto lines = book.UnpaidOrders(s("PC1"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].item, s("USB File"));
    EXPECT_EQ(db.scalar(s("select DType from Orders"))->toInt(), 5);
}

TEST_P(OrderBookPaymentTest, AnUnreachablePcPaidForIsDrawnAsOwingNothing) {
    sessions::TVornClient& client = session(net::atAnonymous, "Guest", 10);
    client.setStatus(csUnreachable);
    ASSERT_EQ(client.Icon(), icUnreachableOwed); // unreachable with a price
    const PaymentDue due = beginPayment(bookDesk, client);
    // Paying in full leaves the PC unreachable but switches it to the icon without a debt.
    finishPayment(bookDesk, client, due, due.total(), AfterPayment::Nothing);
    EXPECT_EQ(client.Status(), csUnreachable);
    EXPECT_EQ(client.Icon(), icUnreachable);
}

} // namespace
