// The "Orders" tab beside the monitoring view: the selected PC's owner and its unpaid lines,
// and what "Add" and "Delete" book there. The server binds its ports: skips outside
// scripts/netns-run.

#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/orders.h"
#include "desk_window_fixture.h"
#include "operators/cashier.h"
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

// One row of the Orders table as booked() reads it back, with fields in the select's column order.
// The defaulted equality lets a whole expected list be checked in one EXPECT_EQ.
struct Booked {
    QString owner;
    QString item;
    int quantity = 0;
    double total = 0;
    int type = 0;
    bool operator==(const Booked&) const = default;
};

// Lets gtest print a mismatched row readably, for example "PC01 COLA x3 = 7.5 type 0", instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Booked& b) {
    return out << b.owner.toStdString() << " " << b.item.toStdString() << " x" << b.quantity
               << " = " << b.total << " type " << b.type;
}

class OrderPanelTest : public ui::DeskWindowTest {
protected:
    // Returns early when the base fixture's server did not start, so the prompt and catalogue are
    // set up only on a running server. Questions are answered with the fixture's `answer`, and
    // every message lands in `said`, with errors marked "error: ".
    void SetUp() override {
        DeskWindowTest::SetUp();
        if (!started())
            return;
        ui::OrderPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.inform = [this](const QString& t) { said << t; };
        prompt.error = [this](const QString& t) { said << s("error: ") + t; };
        window->orderDesk().setPrompt(prompt);
        // COLA is given the code "869", so add("869", ...) can show a lookup by barcode. TEA has
        // no code.
        desk::CafeCatalogue{runtime->database()}.AddCafeItem({s("COLA"), 2.50, 10, s("869")});
        desk::CafeCatalogue{runtime->database()}.AddCafeItem({s("TEA"), 1.25, 10, {}});
    }

    ui::OrderPanel& panel() { return window->orderDesk().orderPanel(); }

    sessions::TVornClient& pc(const char* host, const char* user, net::TAccountType type) {
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s("127.0.0.%1").arg(runtime->hub().VornClients().Count() + 1));
        c.setStatus(net::TClientState::csRunning);
        c.setUser(s(user));
        c.setAccountType(type);
        return c;
    }
    // Flushes the model before looking up the client's row, so a PC added just before is found.
    void select(const sessions::TVornClient& client) {
        window->model().flush();
        window->selectRows({window->model().rowOf(&client)});
    }
    // Money is stored in ten-thousandths.
    QList<Booked> booked() {
        // Ordered by DID, so rows come back in booking order. DCost is held in ten-thousandths:
        // 75000 reads as 7.50.
        QList<Booked> out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DUser, DItem, DQty, DCost, DType from Orders order by DID")))
            out << Booked{r.value(0).toString(), r.value(1).toString(), r.value(2).toInt(),
                          r.value(3).toLongLong() / 10000.0, r.value(4).toInt()};
        return out;
    }
    // Column 0 of each top-level line, in the order the panel shows them.
    QStringList shownItems() {
        QStringList items;
        for (int i = 0; i < panel().lines().topLevelItemCount(); ++i)
            items << panel().lines().topLevelItem(i)->text(0);
        return items;
    }
    // Formats with the hub's own currency, so the expected total matches the panel's text whatever
    // currency is set.
    QString money(double amount) {
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
    // With the default cost of 0, only a catalogue name or barcode gets booked, at its catalogue
    // price. Free text needs a cost.
    void add(const char* item, int quantity, double cost = 0) {
        panel().itemBox().setEditText(s(item));
        panel().quantity().setValue(quantity);
        panel().cost().setValue(cost);
        panel().addButton().click();
    }
};

// An anonymous session's lines are owned by its host name. Selecting PC01 shows only PC01's TEA
// and not PC02's COLA.
TEST_F(OrderPanelTest, ShowsTheSelectedPcsLinesAndBooksDeskLinesOfTypeZeroForIt) {
    sessions::TVornClient& one = pc("PC01", "Guest", net::atAnonymous);
    pc("PC02", "Guest", net::atAnonymous);
    const desk::OrderBook book = desk::orderBook(*runtime);
    book.AddOrder(s("PC01"), s("TEA"), desk::ordertype::DeskOrder, 1.25, 1);
    book.AddOrder(s("PC02"), s("COLA"), desk::ordertype::DeskOrder, 2.50, 1);

    select(one);
    EXPECT_EQ(panel().owner(), s("PC01"));
    EXPECT_EQ(shownItems(), QStringList{s("TEA")});
    EXPECT_EQ(panel().totalText(), s("Total: ") + money(1.25));

    // Traced: "869" is found as COLA, 3 x 2.50 = 7.50. "NOSUCH" at cost 0 books nothing. "Ice
    // cream" is 2 x 1.50 = 3.00. mid(2) skips the two lines booked directly above, and the total
    // is 1.25 + 7.50 + 3.00 = 11.75.
    add("869", 3); // the barcode: booked under the catalogue's name at its price
    add("NOSUCH", 1);
    add("Ice cream", 2, 1.50); // free text with a cost
    EXPECT_EQ(booked().mid(2), (QList<Booked>{{s("PC01"), s("COLA"), 3, 7.50, 0},
                                              {s("PC01"), s("Ice cream"), 2, 3.00, 0}}));
    // The expected list is alphabetical, not in booking order, since TEA was booked first.
    EXPECT_EQ(shownItems(), (QStringList{s("COLA"), s("Ice cream"), s("TEA")}));
    EXPECT_EQ(panel().totalText(), s("Total: ") + money(11.75));
    // The PC's cafeteria figure follows its owner's unpaid total.
    EXPECT_DOUBLE_EQ(one.Cafeteria(), 11.75);
    // The entry is ready for the next item.
    EXPECT_EQ(panel().itemBox().currentText(), QString());
    EXPECT_EQ(panel().quantity().value(), 1);
    EXPECT_EQ(panel().cost().value(), 0);

    // With no selection the panel has no owner. Add then books nothing, so the count stays at the
    // two direct lines plus COLA and Ice cream.
    window->selectRows({});
    EXPECT_EQ(panel().owner(), QString());
    EXPECT_TRUE(shownItems().isEmpty());
    add("COLA", 1); // nobody to book it for: no walk-in name here
    EXPECT_EQ(booked().size(), 4);
}

// A member session's owner is the user name, not the host.
TEST_F(OrderPanelTest, AMemberSessionsLinesBelongToTheMember) {
    sessions::TVornClient& member = pc("PC05", "alice", net::atMember);
    select(member);
    EXPECT_EQ(panel().owner(), s("alice"));
    add("COLA", 2);
    EXPECT_EQ(booked(), (QList<Booked>{{s("alice"), s("COLA"), 2, 5.00, 0}}));
    // The PC of a member whose host owns nothing carries the member's lines.
    EXPECT_DOUBLE_EQ(member.Cafeteria(), 5.00);
}

// The first click is refused and leaves both lines. The second removes COLA, and the question is
// asked both times. What is left is 2 x 1.25 = 2.50.
TEST_F(OrderPanelTest, DeleteRemovesTheChosenLinesOnlyWhenTheOperatorAgrees) {
    sessions::TVornClient& one = pc("PC01", "Guest", net::atAnonymous);
    select(one);
    add("COLA", 1);
    add("TEA", 2);
    panel().lines().topLevelItem(0)->setSelected(true); // COLA
    answer = false;
    panel().deleteButton().click();
    EXPECT_EQ(booked().size(), 2);
    answer = true;
    // Selected again, so the second click does not depend on whether the refused delete kept the
    // selection.
    panel().lines().topLevelItem(0)->setSelected(true);
    panel().deleteButton().click();
    EXPECT_EQ(asked, QStringList(2, s("Are you sure to delete selected items?")));
    EXPECT_EQ(booked(), (QList<Booked>{{s("PC01"), s("TEA"), 2, 2.50, 0}}));
    EXPECT_EQ(shownItems(), QStringList{s("TEA")});
    EXPECT_DOUBLE_EQ(one.Cafeteria(), 2.50);
}

// Each case makes a level with a window mask and a restriction mask, and a cashier of that level
// named after it, then signs it in. The CancelOrder bit hides Delete, and the Queue bit hides the
// queue tab.
TEST_F(OrderPanelTest, DeleteNeedsTheRightToCancelOrdersAndTheQueueTabItsWindow) {
    struct Case {
        const char* name;
        qint64 restrictions, windows;
        bool deleteShown, queueShown;
    };
    const qint64 cancelOrder = qint64(1) << int(operators::Right::CancelOrder);
    const qint64 queue = qint64(1) << int(operators::Window::Queue);
    const Case cases[] = {
        {"everything allowed", 0, 0, true, true},
        {"no cancelling", cancelOrder, 0, false, true},
        {"queue hidden", 0, queue, true, false},
    };
    QTabWidget& tabs = window->sideTabs();
    // Taken once before the loop. isTabVisible keeps the index valid while the tab is hidden.
    const int queueTab = tabs.indexOf(&window->orderDesk().queuePanel());
    for (const Case& c : cases) {
        const QString level = s(c.name);
        runtime->cashiers().AddLevel(level, c.windows, c.restrictions);
        operators::TCashier typed(runtime->cashiers());
        typed.setUsername(level);
        typed.setPassword(s("pw"));
        typed.setLevel(level);
        typed.Save();
        window->SetCashier(level, false);
        EXPECT_EQ(panel().deleteButton().isVisibleTo(&panel()), c.deleteShown) << c.name;
        EXPECT_EQ(tabs.isTabVisible(queueTab), c.queueShown) << c.name;
    }
    // The administrator is switched back in, so Delete and the queue tab return after the last
    // case hid the tab.
    window->SetCashier(runtime->cashiers().GetAdmin()->Username(), true);
    EXPECT_TRUE(panel().deleteButton().isVisibleTo(&panel()));
    EXPECT_TRUE(tabs.isTabVisible(queueTab));
}

} // namespace
