// Opens the server's sockets: skips outside scripts/netns-run.
#include "desk/journal.h"
#include "desk/server_runtime.h"
#include "desk_window_fixture.h"
#include "operators/cashier.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/desk_commands.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_payment.h"
#include "ui/dialog_prepaid.h"
#include "ui/login_request_window.h"
#include "ui/main_window.h"
#include "ui/pc_picker.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using enum desk::ClientAction;
using sessions::TVornClient;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

using lanora::test::s;

// One journal row as the tests compare it; amounts are the stored integers, for example 11.80 is
// kept as 118000.
struct Row {
    QString desc;
    qint64 cost, collected;
    int op;
    bool operator==(const Row&) const = default;
};

// Lets gtest print rows when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.desc.toStdString() << " " << r.cost << "/" << r.collected << " op " << r.op;
}

// The names asked, answer, fill, dialogs, said, commands and window used below come from
// DeskWindowTest; answer is what a confirmation returns, and the bool returned by fill decides
// whether a dialog ends accepted.
class DeskCommandsTest : public DeskWindowTest {
protected:
    // Adds a PC to the hub's client list under the given host and returns a reference to the hub's
    // own object, so later setters change the PC the commands act on.
    TVornClient& pc(const char* host, net::TClientState state) {
        TVornClient& c = *runtime->hub().VornClients().Add(s(host));
        c.setIp(s("127.0.0.9"));
        c.setVersion(s("4.0.30"));
        c.setStatus(state);
        return c;
    }
    // Ordered by DID, so rows come back in the order they were booked.
    QList<Row> rows() {
        QList<Row> out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DDesc, DCost, DCollected, DOP from Transactions order by DID")))
            out << Row{r.value(0).toString(), r.value(1).toLongLong(), r.value(2).toLongLong(),
                       r.value(3).toInt()};
        return out;
    }
};

TEST_F(DeskCommandsTest, PaymentAskedAndCollectedWritesTheUsageRow) {
    // With VAT at 18, a price of 10 becomes 11.80 due: 10 × 1.18.
    runtime->settingsStore().server().VatValue = 18;
    TVornClient& c = pc("PC01", csRunning);
    c.setUser(s("Guest"));
    c.setAccountType(net::atAnonymous);
    c.setPrice(10);
    // The dialog is prefilled with the full 11.80; the cashier takes 10.00, which leaves 1.80 as
    // debt.
    fill = [](QDialog& d) {
        auto& payment = dynamic_cast<PaymentDialog&>(d);
        EXPECT_EQ(payment.collectEdit().text(), s("11.80"));
        payment.collectEdit().setText(s("10.00"));
        EXPECT_EQ(payment.remainingDebtText(), s("1.80"));
        return true;
    };

    // Refusing the confirmation stops the command before any dialog opens or any row is written.
    answer = false;
    commands->run(Payment, {&c});
    EXPECT_EQ(asked, QStringList{s("Are you sure to finish session?")});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(rows().isEmpty());

    answer = true;
    commands->run(Payment, {&c});
    EXPECT_EQ(dialogs, QStringList{s("Payment: PC01")});
    // Cost is what was due with VAT, collected what the cashier took.
    EXPECT_EQ(rows(), (QList<Row>{{s("Usage Cost"), 118000, 100000, desk::op::Usage}}));
    // After payment the PC's session is cleared: no account type and a price of zero.
    EXPECT_EQ(c.AccountType(), net::atNull);
    EXPECT_DOUBLE_EQ(c.Price(), 0);
}

// Member play-and-pay: the whole 3.5 is booked as cost (35000) with nothing collected, and the PC
// is logged out.
TEST_F(DeskCommandsTest, AddToMemberDebtAsksThenBooksTheWholePriceOnTheAccount) {
    TVornClient& c = pc("PC02", csFree);
    c.setUser(s("alice"));
    c.setAccountType(net::atMember);
    c.setPaymentType(net::ptPlayPay);
    c.setPrice(3.5);

    answer = false;
    commands->run(AddToMemberDebt, {&c});
    EXPECT_EQ(asked, QStringList{s("Are you sure to finish session?")});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(c.User(), s("alice"));

    answer = true;
    commands->run(AddToMemberDebt, {&c});
    EXPECT_EQ(rows(), (QList<Row>{{s("Usage Cost"), 35000, 0, desk::op::Member}}));
    EXPECT_TRUE(c.User().isEmpty());
    // The command must finish without showing any message.
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DeskCommandsTest, CancelledPaymentDialogWritesNothing) {
    // NoConfirm skips the question and goes straight to the payment dialog; the test relies on
    // that dialog ending cancelled, so the price stays at 4.
    runtime->settingsStore().server().NoConfirm = true;
    TVornClient& c = pc("PC01", csRunning);
    c.setAccountType(net::atAnonymous);
    c.setPrice(4);
    commands->run(Payment, {&c});
    EXPECT_TRUE(asked.isEmpty()) << "NoConfirm asks nothing";
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_DOUBLE_EQ(c.Price(), 4);
}

// 45 minutes at 2 an hour would come to 1.50; the expected 2.00 matches the MinimalCost of 2, and
// the sale row holds that amount as both cost and collected.
TEST_F(DeskCommandsTest, PrepaidLoginPricesTheMinutesAndBooksTheSale) {
    auto& server = runtime->settingsStore().server();
    server.HourPrice = 2;
    server.MinimalCost = 2;
    TVornClient& c = pc("PC02", csFree);
    fill = [](QDialog& d) {
        auto& prepaid = dynamic_cast<PrepaidDialog&>(d);
        prepaid.minutesEdit().setText(s("45"));
        EXPECT_EQ(prepaid.amountEdit().text(), s("2.00"));
        // The dialog is accepted and fill returns true, so the login and the sale are both carried
        // out.
        prepaid.accept();
        return true;
    };
    commands->run(Prepaid, {&c});
    EXPECT_EQ(dialogs, QStringList{s("Time Limited: PC02")});
    EXPECT_EQ(c.AccountType(), net::atPrePaid);
    EXPECT_EQ(c.TotalTime(), 45);
    EXPECT_EQ(rows(), (QList<Row>{{s("Prepaid Login"), 20000, 20000, desk::op::PrepaidLogin}}));
}

// With the play-and-pay box ticked, QuickTime logs the PC in limited with no dialog and no row;
// unticked, it opens the prepaid dialog with the minutes filled in.
TEST_F(DeskCommandsTest, QuickTimeOnAFreePcFollowsThePlayAndPayBox) {
    runtime->settingsStore().server().HourPrice = 2;
    TVornClient& c = pc("PC03", csFree);
    window->sidePanel().playAndPayBox().setChecked(true);
    commands->QuickTime(c, 30);
    EXPECT_TRUE(dialogs.isEmpty()) << "a limited play-and-pay login asks nothing";
    EXPECT_EQ(c.AccountType(), net::atAnonLimited);
    EXPECT_EQ(c.TotalTime(), 30);
    EXPECT_TRUE(rows().isEmpty()) << "paid at the end";

    TVornClient& d = pc("PC04", csFree);
    window->sidePanel().playAndPayBox().setChecked(false);
    QString prefilled;
    fill = [&](QDialog& dialog) {
        prefilled = dynamic_cast<PrepaidDialog&>(dialog).minutesEdit().text();
        // Returning false cancels the prepaid dialog, so PC04 stays logged out.
        return false;
    };
    commands->QuickTime(d, 30);
    EXPECT_EQ(prefilled, s("30"));
    EXPECT_EQ(d.AccountType(), net::atNull) << "cancelled";
}

// With only the running PC present, both pickers report there is nothing to move to and open no
// dialog.
TEST_F(DeskCommandsTest, PickersSayWhenThereIsNoPcToMoveTo) {
    TVornClient& running = pc("PC05", csRunning);
    running.setAccountType(net::atAnonymous);
    running.setPrice(3);
    commands->run(ChangePC, {&running});
    commands->run(TransferPayment, {&running});
    EXPECT_EQ(said, (QStringList{s("No Idle Clients Found"), s("No Online Clients Found")}));
    EXPECT_TRUE(dialogs.isEmpty());

    // Once an idle PC exists, the picker opens and lists only that one; the running source itself
    // is left out.
    TVornClient& idle = pc("PC06", csFree);
    idle.setIcon(icFree);
    QStringList listed;
    fill = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<PcPicker&>(dialog);
        for (int i = 0; i < picker.list().topLevelItemCount(); ++i)
            listed << picker.list().topLevelItem(i)->text(0);
        return false;
    };
    commands->run(ChangePC, {&running});
    EXPECT_EQ(dialogs, QStringList{s("Change PC")});
    EXPECT_EQ(listed, QStringList{s("PC06")});
}

// The confirmation names both PCs in selection order, and refusing it stops the switch.
TEST_F(DeskCommandsTest, SwitchClientsNamesBothPcs) {
    TVornClient& a = pc("PC07", csRunning);
    TVornClient& b = pc("PC08", csRunning);
    answer = false;
    commands->run(SwitchClients, {&a, &b});
    EXPECT_EQ(asked, QStringList{s("Are you sure to switch clients?\n\nPC07 <-> PC08")});
}

// A repeated call from the same PC still leaves a single window per host; its button logs the PC
// in limited for the requested 20 minutes.
TEST_F(DeskCommandsTest, OperatorCallOpensOneWindowAndItsButtonLogsTheFreePcIn) {
    runtime->settingsStore().server().HourPrice = 2;
    TVornClient& c = pc("PC09", csFree);
    c.setIcon(icFree);
    commands->requestForLogin(&c, 20);
    commands->requestForLogin(&c, 20);
    LoginRequestWindow* w = commands->loginRequests().window(s("PC09"));
    ASSERT_NE(w, nullptr);
    w->button().click();
    EXPECT_EQ(c.AccountType(), net::atAnonLimited);
    EXPECT_EQ(c.TotalTime(), 20);

    // With IgnoreRequest set, a call opens no window at all.
    runtime->settingsStore().server().IgnoreRequest = true;
    TVornClient& other = pc("PC10", csFree);
    commands->requestForLogin(&other, 0);
    EXPECT_EQ(commands->loginRequests().window(s("PC10")), nullptr);
}

// The side panel, the operator calls and the commands themselves ask the rights the client
// menu asks, and again when another operator logs in.
TEST_F(DeskCommandsTest, SidePanelAndOperatorCallsFollowTheOperatorsRights) {
    using operators::Right;
    // Each right is one bit position in the level's mask; every right whose bit is set here is one
    // the test then expects anna to be refused.
    runtime->cashiers().AddLevel(
        s("Desk"), 0,
        (qint64(1) << int(Right::AddTime)) | (qint64(1) << int(Right::LimitTime)) |
            (qint64(1) << int(Right::GuestPrepaid)) | (qint64(1) << int(Right::CanLogin)));
    operators::TCashier anna(runtime->cashiers());
    anna.setUsername(s("anna"));
    anna.setPassword(s("pw"));
    anna.setLevel(s("Desk"));
    anna.Save();
    TVornClient& guest = pc("PC01", csRunning);
    guest.setUser(s("Guest"));
    guest.setAccountType(net::atAnonymous);
    TVornClient& sold = pc("PC02", csRunning);
    sold.setUser(s("Guest"));
    sold.setAccountType(net::atPrePaid);
    sold.setTotalTime(60);
    TVornClient& idle = pc("PC03", csFree);
    idle.setIcon(icFree);
    // The model has to be flushed before rowOf can find the new PCs.
    window->model().flush();
    SidePanel& side = window->sidePanel();
    const int openRow = window->model().rowOf(&guest);
    const int soldRow = window->model().rowOf(&sold);
    const int idleRow = window->model().rowOf(&idle);

    // Before anna logs in, the current operator may limit time and answer the call, which gives a
    // baseline for the checks that follow.
    window->selectRows({openRow});
    EXPECT_TRUE(side.limitButton().isEnabled());
    commands->requestForLogin(&idle, 0);
    LoginRequestWindow* call = commands->loginRequests().window(s("PC03"));
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->button().isEnabled());

    // Changing the operator rechecks the side panel and the call window that is already open.
    window->SetCashier(s("anna"), false);
    EXPECT_FALSE(side.limitButton().isEnabled());
    EXPECT_FALSE(call->button().isEnabled()) << "anna may not log a PC in";
    window->selectRows({soldRow});
    EXPECT_FALSE(side.quickButton(0).isEnabled()) << "anna may not add time";
    EXPECT_FALSE(side.plusButton().isEnabled());
    // Called directly, QuickTime is also refused: no dialog opens and the sold time stays at 60.
    commands->QuickTime(sold, 30);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(sold.TotalTime(), 60);

    // On a free PC the buttons sell prepaid time, which anna may not, or with the box ticked
    // start limited play and pay, which she may.
    window->selectRows({idleRow});
    side.playAndPayBox().setChecked(false);
    EXPECT_FALSE(side.quickButton(0).isEnabled());
    side.playAndPayBox().setChecked(true);
    EXPECT_TRUE(side.quickButton(0).isEnabled());
    commands->QuickTime(idle, 30);
    EXPECT_EQ(idle.AccountType(), net::atAnonLimited);

    // The commands themselves check the rights as well, so no dialog opens even when they are
    // called directly.
    commands->run(AddTime, {&sold});
    commands->limitTime({&guest}, 1);
    EXPECT_TRUE(dialogs.isEmpty()) << "no dialog for what anna may not do";
}

// Compares the hub's count of sent UDP packets: it stays unchanged while Mlng is off and grows
// once Mlng is on.
TEST_F(DeskCommandsTest, AdminLoginGoesOutOnlyWhileTheSettingAllowsIt) {
    TVornClient& c = pc("PC05", csFree);
    runtime->settingsStore().view().Mlng = false;
    const auto sent = runtime->hub().UDPSent();
    commands->run(AdminLogin, {&c});
    EXPECT_EQ(runtime->hub().UDPSent(), sent);
    runtime->settingsStore().view().Mlng = true;
    commands->run(AdminLogin, {&c});
    EXPECT_GT(runtime->hub().UDPSent(), sent);
}

} // namespace
