// "Order Confirmation": an order a PC sent, shown at the server's prices, booked by "Confirm"
// and dropped by "Cancel". The server binds its ports: skips outside scripts/netns-run.

#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/cafeteria_desk.h"
#include "desk_window_fixture.h"
#include "net/order_line.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "ui/orders/order_desk.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using test::s;

namespace {

// SetUp returns early when the server did not start. The sound hook only counts sounds, and the
// window is moved to a known place so the dialogs' positions can be compared with it.
class OrderConfirmationTest : public ui::DeskWindowTest {
protected:
    void SetUp() override {
        DeskWindowTest::SetUp();
        if (!started())
            return;
        confirmations().setSound([this] { ++sounds; });
        // The catalogue prices COLA at 2.50 and TOAST at 3.00. Dialogs and bookings use these
        // prices, not the totals the PCs send.
        desk::CafeCatalogue{runtime->database()}.AddCafeItem({s("COLA"), 2.50, 10, {}});
        desk::CafeCatalogue{runtime->database()}.AddCafeItem({s("TOAST"), 3.00, 10, {}});
        window->move(100, 80);
    }

    ui::OrderConfirmations& confirmations() { return window->orderDesk().confirmations(); }

    sessions::TVornClient& pc(const char* host, const char* user, net::TAccountType type) {
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s("127.0.0.%1").arg(runtime->hub().VornClients().Count() + 1));
        c.setStatus(net::TClientState::csRunning);
        c.setUser(s(user));
        c.setAccountType(type);
        return c;
    }
    // Encodes one order line as a PC would send it. total is the PC's claim and can be any value.
    static QByteArray line(const char* item, qint32 qty, double total) {
        net::TOrderLine l;
        l.Item = net::ShortString<151>::fromText(s(item));
        l.Qty = qty;
        l.Total = total;
        return l.encode();
    }
    // One "user|item|qty|cost|type" string per booked order, in DID order. For example, a stored
    // cost of 50000 becomes 5.
    QStringList booked() {
        QStringList out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DUser, DItem, DQty, DCost, DType from Orders order by DID")))
            out << s("%1|%2|%3|%4|%5")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString())
                       .arg(r.value(3).toLongLong() / 10000.0) // ten-thousandths
                       .arg(r.value(4).toInt());
        return out;
    }
    // Formats with the hub's currency, so the expectations match the dialog's formatting exactly.
    QString money(double amount) {
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
    static QStringList row(QTreeWidgetItem* item) {
        QStringList out;
        for (int c = 0; c < item->columnCount(); ++c)
            out << item->text(c);
        return out;
    }

    int sounds = 0;
};

TEST_F(OrderConfirmationTest, ShowsTheServersPricesAndConfirmBooksThemForTheMembersPc) {
    sessions::TVornClient& member = pc("PC05", "alice", net::atMember);
    // The PC claims a cent for two colas.
    runtime->cafe().orderArrived(&member, line("COLA", 2, 0.01) + line("TOAST", 1, 0));
    ASSERT_EQ(confirmations().waiting().size(), 1);
    ui::OrderConfirmation& dialog = *confirmations().waiting().front();
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), s("Order Confirmation"));
    // A member's PC is shown as host plus user in brackets. The anonymous PCs in the next test
    // show only the host.
    EXPECT_EQ(dialog.header(), s("PC05 [alice]"));
    EXPECT_EQ(dialog.pos(), window->geometry().topLeft() + QPoint(25, 25));
    ASSERT_EQ(dialog.lines().topLevelItemCount(), 2);
    // The quantity comes from the PC, but the price and the line total come from the catalogue: 2
    // × 2.50 = 5.00, ignoring the claimed 0.01.
    EXPECT_EQ(row(dialog.lines().topLevelItem(0)),
              (QStringList{s("COLA"), s("2"), money(2.50), money(5.00)}));
    EXPECT_EQ(row(dialog.lines().topLevelItem(1)),
              (QStringList{s("TOAST"), s("1"), money(3.00), money(3.00)}));
    EXPECT_EQ(dialog.totalText(), s("Total: ") + money(8.00));
    EXPECT_TRUE(booked().isEmpty()); // nothing until the operator confirms

    dialog.confirmButton().click();
    EXPECT_EQ(booked(), (QStringList{s("PC05 [alice]|COLA|2|5|0"), s("PC05 [alice]|TOAST|1|3|0")}));
    // Confirming removes the order from the cafeteria's pending list.
    EXPECT_TRUE(runtime->cafe().pending().isEmpty());
}

TEST_F(OrderConfirmationTest, CancelBooksNothingAndEachOrderHasItsOwnDialog) {
    sessions::TVornClient& one = pc("PC01", "Guest", net::atAnonymous);
    sessions::TVornClient& two = pc("PC02", "Guest", net::atAnonymous);
    runtime->cafe().orderArrived(&one, line("COLA", 1, 2.50));
    runtime->cafe().orderArrived(&two, line("TOAST", 2, 6.00));
    const QList<ui::OrderConfirmation*> open = confirmations().waiting();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(open[0]->header(), s("PC01"));
    EXPECT_EQ(open[1]->header(), s("PC02"));
    EXPECT_NE(open[0]->pos(), open[1]->pos()); // the second does not hide the first

    open[0]->cancelButton().click();
    EXPECT_TRUE(booked().isEmpty());
    // Cancel dropped PC01's order and left PC02's order waiting.
    ASSERT_EQ(runtime->cafe().pending().size(), 1);
    EXPECT_EQ(runtime->cafe().pending().front().host, s("PC02"));
    open[1]->confirmButton().click();
    EXPECT_EQ(booked(), QStringList{s("PC02|TOAST|2|6|0")});
    // Only the confirmed order is added to its PC's cafeteria amount.
    EXPECT_DOUBLE_EQ(two.Cafeteria(), 6.00);
    EXPECT_DOUBLE_EQ(one.Cafeteria(), 0);
}

TEST_F(OrderConfirmationTest, AnOrderConfirmedElsewhereMeanwhileIsNotBookedTwice) {
    sessions::TVornClient& one = pc("PC01", "Guest", net::atAnonymous);
    runtime->cafe().orderArrived(&one, line("COLA", 1, 2.50));
    ASSERT_EQ(confirmations().waiting().size(), 1);
    // The pending order is confirmed directly on the cafeteria, while its dialog is still open.
    ASSERT_TRUE(runtime->cafe().confirm(runtime->cafe().pending().front().id)); // lanora-ctl
    confirmations().waiting().front()->confirmButton().click();
    // The later click on the dialog books nothing more, so there is still exactly one row.
    EXPECT_EQ(booked(), QStringList{s("PC01|COLA|1|2.5|0")});
}

} // namespace
