/*
 * Tests the standalone Orders page against a started server. SetUp seeds a two-item catalogue,
 * builds the page with a getter for the signed-in cashier, and routes its questions, messages and
 * dialogs into the fixture's lists before the first refresh. Each test drives the page through its
 * boxes and its public commands: Add, Payment, DeleteLine, CancelOrder, Transfer and applyRights.
 * It then checks both the widgets and what the order book, the Transactions table and the stock
 * now hold. The owner commands act on the owner picked with selectOwner, so tests pick one before
 * calling them.
 */
#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "net/enums.h"
#include "operators/cashier.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/cafe/orders_page.h"
#include "ui/dialog_payment.h"
#include "ui/main_window.h"
#include "ui/pc_picker.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace lanora;
using test::s;

namespace {

// The page alone at the desk: questions answered with `answer`, dialogs filled by `fill`
// (none: cancelled); everything said is written down.
class OrdersPageTest : public test::StartedRuntime {
protected:
    // The Qt application must exist before any widget is made. When the server does not start,
    // SetUp stops before the page is built.
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        // COLA at 2.50 with the barcode 8690001 and TEA at 1.20, each with a quantity of 10. The
        // payment test checks stock against these.
        catalogue().AddCafeItem({s("COLA"), 2.50, 10, s("8690001")});
        catalogue().AddCafeItem({s("TEA"), 1.20, 10, {}});
        // The getter reads `cashier` on every call, so a cashier assigned later is seen by
        // applyRights without building the page again.
        page = std::make_unique<ui::OrdersPage>(*runtime, [this] { return cashier.get(); });
        ui::DeskPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        prompt.inform = [this](const QString& e) { said << e; };
        // The dialog's title is recorded, so tests can check which dialog opened, such as
        // "Payment: joe".
        prompt.exec = [this](QDialog& dialog) {
            dialogs << dialog.windowTitle();
            return fill ? fill(dialog) : false;
        };
        page->setPrompt(prompt);
        page->refresh();
    }
    // The page goes first, then the runtime, so the page never outlives the runtime it was built
    // with.
    void TearDown() override {
        page.reset();
        runtime.reset();
    }

    // Each call gives a fresh view over the runtime's database, so reads always see what the page
    // has just written.
    desk::CafeCatalogue catalogue() const { return {runtime->database()}; }
    desk::OrderBook book() const { return desk::orderBook(*runtime); }

    // The cost is text, with a default of "0". Add is called directly rather than through a
    // button.
    void add(const char* owner, const char* item, int qty, const char* cost = "0") {
        page->userBox().setEditText(s(owner));
        page->itemBox().setEditText(s(item));
        page->qtyBox().setValue(qty);
        page->costBox().setText(s(cost));
        page->Add();
    }
    QStringList owners() const {
        QStringList out;
        for (int i = 0; i < page->owners().count(); ++i)
            out << page->owners().item(i)->text();
        return out;
    }
    // The detail lines as "item qty".
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < page->details().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = page->details().topLevelItem(i);
            out << row->text(ui::OrdersPage::ItemColumn) + QLatin1Char(' ') +
                       row->text(ui::OrdersPage::QtyColumn);
        }
        return out;
    }
    // Dereferences the lookup's result, so it must only be asked for an item that is in the
    // catalogue.
    int stock(const char* item) const { return catalogue().find(s(item))->qty; }
    // Every PC made here shares 127.0.0.9. Tests tell them apart by host and user.
    sessions::TVornClient& runningPc(const char* host, const char* user) {
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s("127.0.0.9"));
        c.setStatus(net::TClientState::csRunning);
        c.setUser(s(user));
        return c;
    }

    std::unique_ptr<ui::OrdersPage> page;
    std::unique_ptr<operators::TCashier> cashier; // none: the administrator's rights
    QStringList asked, said, dialogs;
    bool answer = true;
    std::function<bool(QDialog&)> fill;
};

// A blank owner makes the page name a walk-in guest. The barcode 8690001 is found as COLA, 2 x
// 2.50 = 5.00. After Add the item box is emptied and the quantity goes back to 1, ready for the
// next line.
TEST_F(OrdersPageTest, AddBooksWalkInGuestsInTurnAndLooksTypedTextUp) {
    add("", "8690001", 2); // the barcode, without a cost
    EXPECT_EQ(owners(), QStringList{s("Guest #1")});
    EXPECT_EQ(page->selectedOwner(), s("Guest #1"));
    EXPECT_EQ(page->userBox().currentText(), s("Guest #1"));
    EXPECT_EQ(lines(), QStringList{s("COLA 2")});
    EXPECT_DOUBLE_EQ(book().UnpaidTotal(s("Guest #1")), 5.00);
    EXPECT_TRUE(page->itemBox().currentText().isEmpty());
    EXPECT_EQ(page->qtyBox().value(), 1);

    // Clearing the selection empties the user box and leaves the label as plain "Total". The next
    // blank Add then gets the next guest number.
    page->owners().clearSelection();
    EXPECT_TRUE(page->userBox().currentText().isEmpty());
    EXPECT_EQ(page->totalLabel().text(), s("Total"));
    add("", "TEA", 1);
    EXPECT_EQ(page->userBox().currentText(), s("Guest #2"));
    // "Guest #2" is an owner that already exists. "Sandwich" is not in the catalogue but is booked
    // because a price was typed. It is listed before TEA even though TEA was booked first.
    add("Guest #2", "Sandwich", 2, "3.00"); // free text at a typed price
    EXPECT_EQ(owners(), (QStringList{s("Guest #1"), s("Guest #2")}));
    EXPECT_EQ(lines(), (QStringList{s("Sandwich 2"), s("TEA 1")}));

    // Neither a name nor a barcode, and no price: nothing booked, the boxes emptied.
    add("joe", "COFFEE", 1);
    EXPECT_EQ(owners().size(), 2);
    EXPECT_TRUE(page->itemBox().currentText().isEmpty());

    // Every line booked through Add is a DeskOrder. An empty `said` shows that even the refused
    // COFFEE raised no error message.
    const auto types = runtime->database().rows(s("select distinct DType from Orders"));
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0].value(0).toInt(), desk::ordertype::DeskOrder);
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char(' ')).toStdString();
}

// activated is emitted by hand because setCurrentIndex alone does not emit it. The emit puts TEA's
// 1.20 in the cost box. Return then books 2 x 1.20 = 2.40 for joe and resets the cost to "0.00".
TEST_F(OrdersPageTest, ChoosingAnItemPutsItsPriceInAndEnterBooksIt) {
    page->userBox().setEditText(s("joe"));
    const int tea = page->itemBox().findText(s("TEA"));
    ASSERT_GE(tea, 0) << "the catalogue is offered";
    page->itemBox().setCurrentIndex(tea);
    Q_EMIT page->itemBox().activated(tea);
    EXPECT_EQ(page->costBox().text(), s("1.20"));
    page->qtyBox().setValue(2);
    Q_EMIT page->itemBox().lineEdit()->returnPressed();
    EXPECT_DOUBLE_EQ(book().UnpaidTotal(s("joe")), 2.40);
    EXPECT_EQ(page->costBox().text(), s("0.00"));
}

// At 18 % VAT, joe's 3 x 2.50 = 7.50 carries 1.35 VAT, so 8.85 is proposed. The first Payment has
// no `fill`, so it is cancelled and books no transaction.
TEST_F(OrdersPageTest, PaymentBooksTheCafeteriaRowWithVatAndClearsTheOwner) {
    runtime->settingsStore().server().VatValue = 18;
    add("joe", "COLA", 3); // 7.50, VAT 1.35
    add("ann", "TEA", 1);
    page->selectOwner(s("joe"));

    page->Payment(); // cancelled
    EXPECT_EQ(dialogs, QStringList{s("Payment: joe")});
    EXPECT_TRUE(runtime->database().rows(s("select * from Transactions")).isEmpty());

    // Checks the amount the dialog proposes and that its reboot option is hidden, then accepts.
    fill = [](QDialog& d) {
        auto& payment = dynamic_cast<ui::PaymentDialog&>(d);
        EXPECT_EQ(payment.collectEdit().text(), s("8.85"));
        EXPECT_FALSE(payment.rebootClient().isVisibleTo(&payment));
        return true;
    };
    page->Payment();
    const auto rows = runtime->database().rows(s("select DOP, DUserName, DCost, DCollected "
                                                 "from Transactions"));
    // One Cafeteria row for joe: a cost of 75000 (7.50) and 88500 collected (8.85). COLA stock
    // falls from 10 to 7. ann's TEA is untouched, and joe leaves the owner list with no owner left
    // selected.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toInt(), desk::op::Cafeteria);
    EXPECT_EQ(rows[0].value(1).toString(), s("joe"));
    EXPECT_EQ(rows[0].value(2).toLongLong(), 75000);
    EXPECT_EQ(rows[0].value(3).toLongLong(), 88500);
    EXPECT_EQ(stock("COLA"), 7);
    EXPECT_EQ(stock("TEA"), 10) << "ann has not paid";
    EXPECT_EQ(owners(), QStringList{s("ann")});
    EXPECT_TRUE(page->selectedOwner().isEmpty());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char(' ')).toStdString();
}

// DeleteLine and CancelOrder each ask first. With `answer` false, both of joe's lines stay.
TEST_F(OrdersPageTest, CancelOrderAndDeleteLineAskFirst) {
    add("joe", "COLA", 1);
    add("joe", "TEA", 1);
    page->selectOwner(s("joe"));
    // The current line is the one DeleteLine acts on. With a line current, Delete is enabled.
    page->details().setCurrentItem(page->details().topLevelItem(0)); // COLA
    EXPECT_TRUE(page->deleteButton().isEnabled());

    answer = false;
    page->DeleteLine();
    page->CancelOrder();
    EXPECT_EQ(asked, (QStringList{s("Are you sure to delete selected items?"),
                                  s("Are you sure to cancel selected order?")}));
    EXPECT_EQ(book().OwnerOrders(s("joe")).size(), 2);

    // Deleting removes COLA and leaves TEA. Cancelling then removes joe's remaining order, so he
    // disappears from the owners and owes 0.
    answer = true;
    page->details().setCurrentItem(page->details().topLevelItem(0));
    page->DeleteLine();
    EXPECT_EQ(lines(), QStringList{s("TEA 1")});
    page->CancelOrder();
    EXPECT_TRUE(owners().isEmpty());
    EXPECT_DOUBLE_EQ(book().UnpaidTotal(s("joe")), 0);
}

// With no owner selected, Payment, Cancel and Transfer are disabled. With joe selected, all three
// actions of the owner menu are enabled.
TEST_F(OrdersPageTest, TheOwnerCommandsNeedAnOwnerAndCancelNeedsItsRight) {
    add("joe", "COLA", 1);
    page->owners().clearSelection();
    for (QPushButton* b : {&page->paymentButton(), &page->cancelButton(), &page->transferButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    page->selectOwner(s("joe"));
    for (QAction* a : page->ownerMenu().actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(page->ownerMenu().actions().size(), 3);

    const QString level = s("no cancel");
    // A level whose only restriction is the CancelOrder bit.
    runtime->cashiers().AddLevel(level, 0, qint64(1) << int(operators::Right::CancelOrder));
    operators::TCashier op(runtime->cashiers());
    op.setUsername(s("op"));
    op.setPassword(s("pw"));
    op.setLevel(level);
    op.Save();
    // Signed in and made the page's cashier through the getter. applyRights then disables Cancel
    // and leaves Payment enabled.
    cashier = runtime->cashiers().GetCashier(s("op"));
    cashier->SetAuth();
    page->applyRights();
    EXPECT_FALSE(page->cancelButton().isEnabled());
    EXPECT_TRUE(page->paymentButton().isEnabled());
    // Called directly without the right, it does nothing, not even ask. joe keeps his order.
    page->CancelOrder();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(owners(), QStringList{s("joe")});
}

// With no running PC, Transfer says so and opens no dialog.
TEST_F(OrdersPageTest, TransferGivesTheOrdersToTheChosenSession) {
    add("joe", "COLA", 1);
    page->selectOwner(s("joe"));
    page->Transfer();
    EXPECT_EQ(said, QStringList{s("No Online Clients Found")});
    EXPECT_TRUE(dialogs.isEmpty());

    // A walk-in session's orders belong to its PC, a named one's to its user.
    runningPc("PC05", "Guest");
    runningPc("PC06", "alice");
    struct Case {
        int row;
        const char* owner;
    };
    // Row 0 is PC05, whose user is "Guest", so the orders go to the host. Row 1 is alice's
    // session, so they go to her. The second pass moves the order from PC05 on to alice, and the
    // 2.50 goes along each time.
    for (const Case c : {Case{0, "PC05"}, Case{1, "alice"}}) {
        fill = [&](QDialog& d) {
            dynamic_cast<ui::PcPicker&>(d).choose(c.row);
            return true;
        };
        page->selectOwner(owners().value(0));
        page->Transfer();
        EXPECT_EQ(owners(), QStringList{s(c.owner)});
        EXPECT_DOUBLE_EQ(book().UnpaidTotal(s(c.owner)), 2.50);
    }
    EXPECT_EQ(dialogs, (QStringList{s("Transfer This Order"), s("Transfer This Order")}));
}

// Also checks the page's tab and the cafeteria editor's two actions by their texts.
TEST_F(OrdersPageTest, TheWindowFlagsHideTheOrdersPageAndTheCatalogueEditor) {
    ui::MainWindow window(*runtime);
    QTabWidget& pages = window.pages();
    const int orders = pages.indexOf(&window.ordersPage());
    ASSERT_GE(orders, 0);
    EXPECT_EQ(pages.tabText(orders), s("Orders"));
    EXPECT_EQ(window.cafeteriaMenuAction()->text(), s("Cafeteria..."));
    EXPECT_EQ(window.cafeteriaToolAction()->text(), s("Cafeteria"));

    // Showing the page lists the owners with none chosen; hiding it clears the lines.
    desk::orderBook(*runtime).AddOrder(s("joe"), s("TEA"), desk::ordertype::DeskOrder, 1.20, 1);
    // Showing the page lists joe with no one chosen. Leaving for monitoring empties the detail
    // lines, and coming back leaves no owner and the plain "Total" label.
    window.show();
    pages.setCurrentWidget(&window.ordersPage());
    ui::OrdersPage& shown = window.ordersPage();
    ASSERT_EQ(shown.owners().count(), 1);
    shown.selectOwner(s("joe"));
    EXPECT_EQ(shown.details().topLevelItemCount(), 1);
    pages.setCurrentWidget(&window.monitoringPage());
    EXPECT_EQ(shown.details().topLevelItemCount(), 0);
    pages.setCurrentWidget(&shown);
    EXPECT_TRUE(shown.selectedOwner().isEmpty());
    EXPECT_EQ(shown.totalLabel().text(), s("Total"));

    struct Case {
        operators::Window hidden;
        bool page, editor;
    };
    // Hiding Orders hides only the tab. Hiding Cafe hides only the editor's menu and tool actions.
    for (const Case c : {Case{operators::Window::Orders, false, true},
                         Case{operators::Window::Cafe, true, false}}) {
        // The level and the cashier share the name "op" plus the window's number, so each case
        // signs in its own cashier.
        const QString name = s("op%1").arg(int(c.hidden));
        runtime->cashiers().AddLevel(name, qint64(1) << int(c.hidden), 0);
        operators::TCashier op(runtime->cashiers());
        op.setUsername(name);
        op.setPassword(s("pw"));
        op.setLevel(name);
        op.Save();
        window.SetCashier(name, false);
        EXPECT_EQ(pages.isTabVisible(orders), c.page) << int(c.hidden);
        EXPECT_EQ(window.cafeteriaMenuAction()->isVisible(), c.editor) << int(c.hidden);
        EXPECT_EQ(window.cafeteriaToolAction()->isVisible(), c.editor) << int(c.hidden);
    }
}

} // namespace
