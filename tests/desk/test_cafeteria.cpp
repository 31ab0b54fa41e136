// The catalogue, desk orders, the "Orders" page payment and the pricing of orders sent from
// PCs, on a real database.

#include "desk/cafeteria.h"

#include "db/database.h"
#include "desk/journal.h"
#include "desk/system_log.h"
#include "net/order_line.h"
#include "net/payloads.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;

namespace {

using lanora::test::s;

class CafeteriaTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    // The clock never moves on its own, so every order, payment and log row in these tests carries
    // the same time.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(14, 30, 0)};
    test::TempHome home;
    // Members are built in declaration order: home must exist before the database that lives in
    // it, and the database before the order book, catalogue, journal and log that are handed it.
    db::Database db{lanora::test::testDatabase(GetParam(), home)};
    // Every order booked through this book is made by the cashier "ann".
    OrderBook book{db, clock, s("ann")};
    CafeCatalogue cafe{db};
    TransactionJournal journal{db, clock, [] { return s("ann"); }};
    SystemLog log{db, clock, [] { return true; }, [](int) {}};

    void SetUp() override {
        // The database is opened before the two items are saved, and every test starts from this
        // catalogue. COLA is stored upper-case from "cola", at 2.50, with 10 in stock and a
        // barcode. TEA is at 1.25 with only 3 in stock, which the payment test uses to drive stock
        // below zero.
        db.open();
        ASSERT_TRUE(saveCafeItem(cafe, {s("cola"), 2.50, 10, s("8690001")}));
        ASSERT_TRUE(saveCafeItem(cafe, {s("TEA"), 1.25, 3, {}}));
    }

    // Dereferences find's result unchecked, so it may only be asked for an item that is in the
    // catalogue.
    int stock(const char* item) { return cafe.find(s(item))->qty; }
    // Books a desk order as the operator types it. A cost of 0 leaves the price to the catalogue,
    // as the cases below show. An empty owner is given a number after the base name "Guest".
    std::optional<BookedLine> add(const char* owner, const char* item, int qty, double cost = 0) {
        return bookDeskOrder(book, cafe, {s(owner), s(item), qty, cost, ordertype::DeskOrder},
                             s("Guest"));
    }
    // Encodes one order line as a PC sends it. The total is the client's own claim, and the
    // pricing test shows it is not what the order is charged.
    static QByteArray line(const char* item, qint32 qty, double total) {
        net::TOrderLine l;
        l.Item = net::ShortString<151>::fromText(s(item));
        l.Qty = qty;
        l.Total = total;
        return l.encode();
    }
};

// Instantiates every TEST_P below once per database engine.
LANORA_ON_BOTH_ENGINES(CafeteriaTest);

// Both a zero price and a zero stock are refused. Saving "cola" again updates the COLA row instead
// of adding one, so the list still holds 2 items, and the barcode is upper-cased like the name.
// After TEA is deleted, a second delete reports false, and the clear then counts only the 1 row
// left.
TEST_P(CafeteriaTest, TheEditorStoresUpperCaseItemsAndRefusesEmptyOnes) {
    EXPECT_FALSE(saveCafeItem(cafe, {s("  "), 1, 1, {}}));
    EXPECT_FALSE(saveCafeItem(cafe, {s("WATER"), 0, 1, {}}));
    EXPECT_FALSE(saveCafeItem(cafe, {s("WATER"), 1, 0, {}}));
    ASSERT_TRUE(saveCafeItem(cafe, {s("cola"), 3.00, 7, s("x1")})); // updates by name

    const QList<CafeItem> items = cafe.LoadCafeItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, s("COLA"));
    EXPECT_EQ(toCurrency(items[0].price), toCurrency(3.00));
    EXPECT_EQ(items[0].qty, 7);
    EXPECT_EQ(items[0].barcode, s("X1"));
    EXPECT_EQ(toCurrency(cafe.ItemPrice(s("TEA"))), toCurrency(1.25));
    EXPECT_EQ(cafe.ItemPrice(s("tea")), 0) << "names are exact";
    EXPECT_TRUE(cafe.DeleteCafeItemDB(s("TEA")));
    EXPECT_FALSE(cafe.DeleteCafeItemDB(s("TEA")));
    EXPECT_EQ(cafe.ClearCafeItems(), 1);
}

// Two items give exactly two fixed-size records, COLA first and then TEA, and a PC can split the
// menu by RecordSize alone.
TEST_P(CafeteriaTest, TheMenuHasOneRecordPerItemInTableOrder) {
    const QByteArray menu = cafe.menu();
    ASSERT_EQ(menu.size(), 2 * net::TCafeItem::RecordSize);
    const net::TCafeItem first = net::TCafeItem::decode(menu.first(net::TCafeItem::RecordSize));
    EXPECT_EQ(first.Name.text(), s("COLA"));
    EXPECT_EQ(first.Price, 2.50);
    EXPECT_EQ(first.Qty, 10);
    EXPECT_TRUE(first.Barcode.isEmpty()) << "the barcode stays at the desk";
    EXPECT_EQ(net::TCafeItem::decode(menu.sliced(net::TCafeItem::RecordSize)).Name.text(),
              s("TEA"));
}

// Guest #1 and #2 are handed out in turn. Once #1 is paid, the lowest free number is #1 again. The
// next walk-in gets #3, because #2 is still unpaid and #1 has just been taken.
TEST_P(CafeteriaTest, WalkInsAreNumberedFromOneAndANumberIsFreeAgainOncePaid) {
    EXPECT_EQ(add("", "COLA", 1)->owner, s("Guest #1"));
    EXPECT_EQ(add("", "TEA", 1)->owner, s("Guest #2"));
    // Paid with a VAT rate of 0 and no collected amount given.
    payOwnerOrders(book, journal, log, s("Guest #1"), 0, std::nullopt);
    EXPECT_EQ(add("", "TEA", 2)->owner, s("Guest #1"));
    EXPECT_EQ(add("", "TEA", 1)->owner, s("Guest #3"));
}

TEST_P(CafeteriaTest, AnItemWithoutCostIsBookedUnderItsCatalogueNameAndPrice) {
    struct Case {
        const char* typed;
        int qty;
        double cost;
        const char* item; // nullptr: nothing booked
        double total;
    };
    // Traced, in order: 3 × 2.50 = 7.50 by name; the barcode resolves to COLA for the same 7.50;
    // "Cola" misses because names are exact; an unlisted item with a typed cost of 1.20 is booked
    // under the typed name for 2 × 1.20 = 2.40; a typed 2.00 overrides COLA's price for 4.00; a
    // zero quantity and an empty name book nothing.
    const Case cases[] = {
        {"COLA", 3, 0, "COLA", 7.50},
        {"8690001", 3, 0, "COLA", 7.50}, // the barcode
        {"Cola", 1, 0, nullptr, 0},      // no such name
        {"Ice cream", 2, 1.20, "Ice cream", 2.40},
        {"COLA", 2, 2.00, "COLA", 4.00}, // a typed price stands
        {"COLA", 0, 0, nullptr, 0},
        {"", 1, 2.00, nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<BookedLine> booked = add("PC1", c.typed, c.qty, c.cost);
        // ASSERT ends the loop at the first case whose booked or refused outcome is wrong, so the
        // later cases are not checked against a wrong count.
        ASSERT_EQ(booked.has_value(), c.item != nullptr) << c.typed;
        if (!booked)
            continue;
        EXPECT_EQ(booked->item, s(c.item)) << c.typed;
        EXPECT_EQ(toCurrency(booked->total), toCurrency(c.total)) << c.typed;
    }
    // Four booked lines: 7.50 + 7.50 + 2.40 + 4.00 = 21.40.
    EXPECT_EQ(book.OwnerOrders(s("PC1")).size(), 4);
    EXPECT_EQ(toCurrency(book.UnpaidTotal(s("PC1"))), toCurrency(21.40));
}

TEST_P(CafeteriaTest, TheOrdersPagePaysWithVatAsOneCafeteriaRowAndCountsTheStock) {
    // 18% of 7.50 is 1.35. A rate of 0 adds nothing.
    EXPECT_EQ(toCurrency(VatValue(7.50, 18)), toCurrency(1.35));
    EXPECT_EQ(VatValue(7.50, 0), 0);
    add("joe", "COLA", 2);
    add("joe", "TEA", 2);
    add("joe", "TEA", 4); // more than the 3 in stock
    add("ann", "COLA", 1);
    // joe owes COLA 2 × 2.50 = 5.00, plus TEA 2 × 1.25 = 2.50, plus TEA 4 × 1.25 = 5.00, which
    // gives 12.50. With 18% VAT that is 12.50 × 1.18 = 14.75. ann's line is not part of joe's
    // payment.
    const OwnerPayment due = ownerPaymentDue(book, s("joe"), 18);
    EXPECT_EQ(toCurrency(due.cost), toCurrency(12.50));
    EXPECT_EQ(toCurrency(due.total()), toCurrency(14.75));

    // All three of joe's lines go into a single Transactions row carrying the cost before VAT and
    // the 15.00 collected. Both the user and the host of that row are the owner's name.
    const OwnerPayment paid = payOwnerOrders(book, journal, log, s("joe"), 18, 15.00);
    EXPECT_EQ(toCurrency(paid.collected), toCurrency(15.00));
    const auto rows = db.rows(s("select * from Transactions"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(rows[0].value(s("DUserName")).toString(), s("joe"));
    EXPECT_EQ(rows[0].value(s("DHostName")).toString(), s("joe"));
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Cafeteria Payment: joe"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), toCurrency(12.50));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), toCurrency(15.00));
    EXPECT_EQ(stock("COLA"), 8) << "ann's line is not paid";
    // TEA had 3 and 6 are sold, so the stock stops at 0 instead of going to -3.
    EXPECT_EQ(stock("TEA"), 0) << "never below 0";
    EXPECT_EQ(book.UnpaidTotal(s("joe")), 0);
    EXPECT_EQ(db.scalar(s("select count(*) from Logging"))->toInt(), 1);

    // With nothing left unpaid, paying throws instead of writing an empty row, and the stock stays
    // where the first payment left it.
    EXPECT_THROW(payOwnerOrders(book, journal, log, s("joe"), 18, std::nullopt),
                 std::invalid_argument);
    EXPECT_EQ(stock("COLA"), 8);
}

TEST_P(CafeteriaTest, AnOrderFromAPcIsPricedAtTheCatalogueOrRefusedWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QByteArray body;
        double total; // < 0: refused
    };
    // Pricing comes from the catalogue: a forged 0.01 total still costs 2 × 2.50 = 5.00, and the
    // second case is 2.50 + 2 × 1.25 = 5.00. A single bad line, whether its quantity is negative,
    // zero, over MaxClientOrderQuantity, its item is unknown or its total is NaN, refuses the
    // whole order, even when the lines before it are good. So do trailing bytes that make no whole
    // record, and an empty body.
    const Case cases[] = {
        {"a forged total", line("COLA", 2, 0.01), 5.00},
        {"two lines", line("COLA", 1, 2.50) + line("TEA", 2, 0), 5.00},
        {"quantity -3", line("COLA", 2, 5.00) + line("TEA", -3, -3.75), -1},
        {"quantity 0", line("COLA", 0, 0), -1},
        {"an absurd quantity", line("COLA", MaxClientOrderQuantity + 1, 1), -1},
        {"an unknown item", line("COLA", 1, 2.50) + line("CAVIAR", 1, 0.10), -1},
        {"a total that is no number", line("COLA", 1, nan), -1},
        {"176 n + 5 bytes", line("COLA", 1, 2.50) + QByteArray(5, 'x'), -1},
        {"nothing", QByteArray(), -1},
    };
    for (const Case& c : cases) {
        const PricedOrder order = priceClientOrder(c.body, cafe);
        // A refused order carries its reason and no lines, so nothing of it can be booked.
        if (c.total < 0) {
            EXPECT_FALSE(order.refusal.isEmpty()) << c.what;
            EXPECT_TRUE(order.lines.isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(order.refusal.isEmpty()) << c.what << ": " << qPrintable(order.refusal);
            EXPECT_EQ(toCurrency(order.total()), toCurrency(c.total)) << c.what;
        }
    }
}

} // namespace
