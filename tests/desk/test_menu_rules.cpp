/*
 * Tests the desk's client menu: menuState decides which actions are visible and usable for the
 * selected clients, an operator and a MenuContext. toolbarState covers one client's toolbar, and
 * doubleClickAction gives the action of a double click under a numbered setting. Pc holds a client
 * as plain data, and make turns it into a TVornClient on a list owned by a fake owner. The names
 * helpers render action sets as numbers, so a failure lists the differing items. MenuRightsTest
 * adds a cashier store to build operators with denied rights.
 */
#include "db/database.h"
#include "desk/menu_rules.h"
#include "operators/cashier.h"
#include "operators/cashier_store.h"
#include "sessions/fake_client_owner.h"
#include "sessions/vorn_clients.h"
#include "support/fixtures/cashier_store_fixture.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum ClientAction;
using enum net::TAccountType;
using enum net::TClientState;
using sessions::TVornClient;

namespace {

// The items whose availability the state table decides.
constexpr ClientAction Checked[] = {
    Wakeup,
    Login,
    Prepaid,
    PlayAndPay,
    Other,
    Logout,
    Payment,
    Relogin,
    Continue,
    ChangePC,
    CancelPayment,
    TransferPayment,
    AddToMemberDebt,
    RemoveFromList,
    AddTime,
    LimitTime,
    PauseTime,
    ResumeTime,
    ChangeStartTime,
    ConvertToUnlimited,
    TerminateActiveApp,
    SendMessage,
    AdminLogin,
    SwitchClients,
    CustomLogin,
};
// The five login kinds, which appear together whenever the selection holds nothing and owes
// nothing.
constexpr std::initializer_list<ClientAction> Logins = {Login, Prepaid, PlayAndPay, Other,
                                                        CustomLogin};

// The usable items as their numbers, so that a failure lists what differs.
std::string names(const MenuState& st) {
    // Only items in Checked are reported, in Checked's order; actions outside the table, such as
    // Game or the toolbar tools, never appear.
    std::string out;
    for (ClientAction a : Checked)
        if (st.usable(a))
            out += std::to_string(int(a)) + ' ';
    return out;
}
// Builds the expected string in Checked's order too, so the order a case lists its actions in does
// not matter.
std::string names(std::initializer_list<ClientAction> actions) {
    std::string out;
    for (ClientAction a : Checked)
        if (std::find(actions.begin(), actions.end(), a) != actions.end())
            out += std::to_string(int(a)) + ' ';
    return out;
}

// The defaults describe a free client with no account, price or time, version "4.0.40", prepaid
// payment and standard pricing; each case overrides only what it needs.
struct Pc {
    net::TClientState state = csFree;
    net::TAccountType type = atNull;
    double price = 0;
    qint64 usedSec = 0;
    qint64 totalMin = 0;
    const char* version = "4.0.40";
    const char* user = "";
    net::TPaymentType payment = net::ptPrepaid;
    net::TPricingType pricing = net::poStandard;
    bool postLogin = false;
};

class MenuRulesTest : public ::testing::Test {
protected:
    TVornClient& make(const Pc& p) {
        // Hosts are named from the list's count, PC1, PC2 and so on, so every client made in a
        // test gets a new name.
        TVornClient& c = *list.Add(QStringLiteral("PC%1").arg(list.Count() + 1));
        c.setVersion(QLatin1String(p.version));
        c.setAccountType(p.type);
        c.setPaymentType(p.payment);
        c.setPricingType(p.pricing);
        c.setUser(QLatin1String(p.user));
        // A start time is set only for used time above zero, placed usedSec seconds before the
        // fake clock's now: 600 gives a session ten minutes old.
        if (p.usedSec > 0)
            c.setStartTime(owner.clockValue.now() - double(p.usedSec) * platform::OneSecond);
        c.setTotalTime(p.totalMin);
        c.setPrice(p.price);
        c.setStatus(p.state);
        c.setPostLogin(p.postLogin);
        return c;
    }

    test::FakeClientOwner owner;
    sessions::TVornClients list{owner};
    // "Guest" is the guest member name, which is why a free guest member who owes gets no
    // AddToMemberDebt. Both flags start true, and the wakeup test clears canAdminLogin and
    // customTariffs.
    MenuContext context{QStringLiteral("Guest"), true, true};
};

// The usable set must match exactly, so an extra enabled item fails as much as a missing one.
TEST_F(MenuRulesTest, OneSelectedClientFollowsTheStateTable) {
    struct Case {
        const char* name;
        Pc pc;
        std::initializer_list<ClientAction> usable;
    };
    const Case cases[] = {
        {"running prepaid owing",
         {.state = csRunning, .type = atPrePaid, .price = 2, .usedSec = 600, .totalMin = 30},
         {Logout, Payment, ChangePC, TransferPayment, AddTime, PauseTime, ChangeStartTime,
          ConvertToUnlimited, TerminateActiveApp, SendMessage}},
        {"running prepaid on a client of version 3.3 itself",
         {.state = csRunning, .type = atPrePaid, .usedSec = 600, .totalMin = 30, .version = "3.3"},
         {Logout, ChangePC, AddTime, PauseTime, ChangeStartTime, TerminateActiveApp, SendMessage}},
        {"running custom prepaid: the time stays sold",
         {.state = csRunning, .type = atCustomPrepaid, .usedSec = 600, .totalMin = 30},
         {Logout, ChangePC, AddTime, PauseTime, ChangeStartTime, TerminateActiveApp, SendMessage}},
        {"paused anonymous",
         {.state = csPaused, .type = atAnonymous, .usedSec = 600},
         {Logout, ChangePC, LimitTime, ResumeTime, TerminateActiveApp, SendMessage}},
        {"running member",
         {.state = csRunning, .type = atMember, .price = 3, .usedSec = 600, .user = "ann"},
         {Logout, Payment, ChangePC, AddTime, PauseTime, TerminateActiveApp, SendMessage}},
        {"running on a custom tariff",
         {.state = csRunning,
          .type = atAnonymous,
          .price = 5,
          .usedSec = 600,
          .pricing = net::poCustom},
         {Logout, ChangePC, TransferPayment, AddTime, PauseTime, ChangeStartTime,
          TerminateActiveApp, SendMessage}},
        {"free, nothing owed",
         {.state = csFree, .version = "4.0.16"},
         {Login, Prepaid, PlayAndPay, Other, CustomLogin, AdminLogin}},
        {"free, admin login needs a version above 4.0.15",
         {.state = csFree, .version = "4.0.15"},
         {Login, Prepaid, PlayAndPay, Other, CustomLogin}},
        {"free anonymous owing",
         {.state = csFree, .type = atAnonymous, .price = 2},
         {Payment, TransferPayment, CancelPayment, Relogin}},
        {"free prepaid with a price: paid in advance",
         {.state = csFree, .type = atPrePaid, .price = 2},
         {Login, Prepaid, PlayAndPay, Other, CustomLogin, AdminLogin, CancelPayment}},
        {"free member owing on credit",
         {.state = csFree, .type = atMember, .price = 4, .user = "ann", .payment = net::ptPlayPay},
         {Payment, TransferPayment, CancelPayment, AddToMemberDebt}},
        {"free guest member owing: no debt to add to",
         {.state = csFree,
          .type = atMember,
          .price = 4,
          .user = "Guest",
          .payment = net::ptPlayPay},
         {Payment, TransferPayment, CancelPayment, Login, Prepaid, PlayAndPay, Other, CustomLogin,
          AdminLogin}},
        {"free limited, time used up and owed",
         {.state = csFree, .type = atAnonLimited, .price = 4, .usedSec = 1800, .totalMin = 30},
         {Payment, TransferPayment, CancelPayment, Continue}},
        {"running variant",
         {.state = csRunningVariant, .type = atAnonymous, .price = 1, .usedSec = 60},
         {Logout, TerminateActiveApp, SendMessage}},
        {"unreachable owing",
         {.state = csUnreachable, .type = atAnonymous, .price = 3, .usedSec = 600},
         {Payment, TransferPayment, CancelPayment, ChangePC, RemoveFromList, Wakeup}},
        {"unreachable, nothing held",
         {.state = csUnreachable},
         {Login, Prepaid, PlayAndPay, Other, CustomLogin, RemoveFromList, Wakeup}},
        {"login pending with a login ordered",
         {.state = csLoginPending, .postLogin = true},
         {Logout}},
        {"login pending, nothing held", {.state = csLoginPending}, Logins},
    };
    // Every case's client stays on the shared list, but only the one just made is selected.
    for (const Case& c : cases) {
        TVornClient& client = make(c.pc);
        EXPECT_EQ(names(menuState({&client}, nullptr, context)), names(c.usable)) << c.name;
    }
}

// Wakeup is visible only for the unreachable client, and AddToMemberDebt only where a member owes;
// clearing the context flags hides AdminLogin and CustomLogin even on a free client.
TEST_F(MenuRulesTest, WakeupAndMemberDebtShowOnlyWhenTheyApply) {
    TVornClient& free = make({.state = csFree});
    TVornClient& away = make({.state = csUnreachable});
    TVornClient& owing = make({.state = csUnreachable,
                               .type = atMember,
                               .price = 4,
                               .user = "ann",
                               .payment = net::ptPlayPay});
    EXPECT_FALSE(menuState({&free}, nullptr, context).visible.has(Wakeup));
    EXPECT_FALSE(menuState({&free}, nullptr, context).visible.has(AddToMemberDebt));
    EXPECT_TRUE(menuState({&away}, nullptr, context).visible.has(Wakeup));
    EXPECT_TRUE(menuState({&owing}, nullptr, context).usable(AddToMemberDebt));
    context.canAdminLogin = false;
    context.customTariffs = false;
    const MenuState st = menuState({&free}, nullptr, context);
    EXPECT_FALSE(st.visible.has(AdminLogin));
    EXPECT_FALSE(st.visible.has(CustomLogin));
}

// Logins stay usable for a selection only when no selected client owes or holds time. Exactly two
// running clients enable SwitchClients; three, or running mixed with paused or free, enable
// nothing. An empty selection also enables nothing.
TEST_F(MenuRulesTest, SeveralSelectedClientsShareLoginsAndTwoRunningOnesCanSwitch) {
    struct Case {
        const char* name;
        std::initializer_list<Pc> pcs;
        std::initializer_list<ClientAction> usable;
    };
    const Case cases[] = {
        {"two free", {{.state = csFree}, {.state = csFree}}, Logins},
        {"free and unreachable", {{.state = csFree}, {.state = csUnreachable}}, Logins},
        {"one owes", {{.state = csFree}, {.state = csFree, .type = atAnonymous, .price = 1}}, {}},
        {"one holds time",
         {{.state = csFree},
          {.state = csUnreachable, .type = atPrePaid, .usedSec = 60, .totalMin = 30}},
         {}},
        {"two running",
         {{.state = csRunning, .usedSec = 60}, {.state = csRunning, .usedSec = 60}},
         {SwitchClients}},
        {"three running",
         {{.state = csRunning, .usedSec = 60},
          {.state = csRunning, .usedSec = 60},
          {.state = csRunning, .usedSec = 60}},
         {}},
        {"running and paused",
         {{.state = csRunning, .usedSec = 60}, {.state = csPaused, .usedSec = 60}},
         {}},
        {"running and free", {{.state = csRunning, .usedSec = 60}, {.state = csFree}}, {}},
    };
    for (const Case& c : cases) {
        QList<TVornClient*> selected;
        for (const Pc& pc : c.pcs)
            selected << &make(pc);
        EXPECT_EQ(names(menuState(selected, nullptr, context)), names(c.usable)) << c.name;
    }
    EXPECT_EQ(names(menuState({}, nullptr, context)), names({}));
}

// A null client gives an empty toolbar. Versions are compared as text: "4.0.21" is above "4.0.20"
// and enables SendCommand and SendBat, "4.0.3" is above it too because '3' sorts after '2', and
// "10.0" is below because '1' sorts before '4'.
TEST_F(MenuRulesTest, ToolBarFollowsTheClientPredicatesAndVersion) {
    EXPECT_EQ(toolbarState(nullptr), ActionSet{});
    const ClientAction remote[] = {ScreenCapture,  ApplicationList,  SendFile,    InstalledPrograms,
                                   Browse,         RemoteManagement, CloseClient, RebootClient,
                                   ShutdownClient, Security};
    struct Case {
        const char* name;
        Pc pc;
        bool reachable, message, wakeup, command;
    };
    const Case cases[] = {
        {"running, 4.0.21",
         {.state = csRunning, .usedSec = 60, .version = "4.0.21"},
         true,
         true,
         false,
         true},
        {"running, 4.0.20",
         {.state = csRunning, .usedSec = 60, .version = "4.0.20"},
         true,
         true,
         false,
         false},
        {"free, 4.0.3 is above 4.0.20 as text",
         {.state = csFree, .version = "4.0.3"},
         true,
         false,
         false,
         true},
        {"variant, 10.0 is below as text",
         {.state = csRunningVariant, .version = "10.0"},
         true,
         true,
         false,
         false},
        {"unreachable", {.state = csUnreachable, .version = "4.0.40"}, false, false, true, false},
    };
    for (const Case& c : cases) {
        TVornClient& client = make(c.pc);
        const ActionSet on = toolbarState(&client);
        SCOPED_TRACE(c.name);
        // The remote tools follow reachability alone: all on for a reachable client, all off for
        // the unreachable one.
        for (ClientAction a : remote)
            EXPECT_EQ(on.has(a), c.reachable) << int(a);
        EXPECT_EQ(on.has(SendMessage), c.message);
        EXPECT_EQ(on.has(Wakeup), c.wakeup);
        EXPECT_EQ(on.has(SendCommand), c.command);
        EXPECT_EQ(on.has(SendBat), c.command);
        // Login, Logout and Payment are checked against the client's own predicates rather than a
        // fixed table.
        EXPECT_EQ(on.has(Login), client.CanLogin());
        EXPECT_EQ(on.has(Logout), client.CanLogout());
        EXPECT_EQ(on.has(Payment), client.CanPay());
        EXPECT_EQ(on.has(PauseTime), c.pc.state == csRunning);
        EXPECT_EQ(on.has(ResumeTime), c.pc.state == csPaused);
    }
}

class MenuRightsTest : public MenuRulesTest, protected test::CashierStoreFixture {
protected:
    // Builds an operator whose level denies the given rights: each right sets bit int(right) of a
    // 64-bit mask, so a right must number below 64. Each call makes a new level L1, L2 and so on
    // through the counter, saves a cashier named after it, and reads that cashier back from the
    // store before authenticating it.
    std::unique_ptr<operators::TCashier> operatorDenied(std::initializer_list<operators::Right> r) {
        qint64 mask = 0;
        for (operators::Right right : r)
            mask |= qint64(1) << int(right);
        const QString level = QStringLiteral("L%1").arg(++levels);
        store->AddLevel(level, 0, mask);
        auto typed = store->AddCashier();
        typed->setUsername(level + QStringLiteral("op"));
        typed->setPassword(QStringLiteral("pw"));
        typed->setLevel(level);
        typed->Save();
        auto cashier = store->GetCashier(level + QStringLiteral("op"));
        cashier->SetAuth();
        return cashier;
    }

    int levels = 0;
};

// Denying PauseTime also hides ResumeTime, and denying CanLogout makes Logout unusable, while
// AddTime and Game are untouched. With a null operator CancelPayment is usable again, so no rights
// are checked without one.
TEST_F(MenuRightsTest, DeniedRightsHideTheirItems) {
    using operators::Right;
    TVornClient& running =
        make({.state = csRunning, .type = atPrePaid, .usedSec = 60, .totalMin = 30});
    TVornClient& owing = make({.state = csFree, .type = atAnonymous, .price = 2});

    const auto op = operatorDenied({Right::PauseTime, Right::CancelPayment, Right::CanLogout});
    const MenuState run = menuState({&running}, op.get(), context);
    EXPECT_FALSE(run.usable(PauseTime));
    EXPECT_FALSE(run.visible.has(ResumeTime));
    EXPECT_FALSE(run.usable(Logout));
    EXPECT_TRUE(run.usable(AddTime));
    EXPECT_TRUE(run.visible.has(Game));
    const MenuState free = menuState({&owing}, op.get(), context);
    EXPECT_FALSE(free.visible.has(CancelPayment));
    EXPECT_TRUE(free.usable(Payment));
    EXPECT_TRUE(menuState({&owing}, nullptr, context).usable(CancelPayment));

    // Game stays visible while either GamePrepaid or GamePlayAndPay is allowed, and disappears
    // only when both are denied.
    const auto oneGame = operatorDenied({Right::GamePlayAndPay});
    EXPECT_TRUE(menuState({&owing}, oneGame.get(), context).visible.has(Game));
    const auto noGame = operatorDenied({Right::GamePlayAndPay, Right::GamePrepaid});
    EXPECT_FALSE(menuState({&owing}, noGame.get(), context).visible.has(Game));
}

} // namespace

namespace {

// On a free PC the setting picks the login: 0 gives Login when nothing is held, 1 Prepaid for an
// anonymous PC, 2 PlayAndPay for a member, and the unknown 7 gives nothing. Running or paused
// anonymous and limited sessions go to Payment, while running prepaid, owing, game and unreachable
// clients get no action.
TEST_F(MenuRulesTest, DoubleClickPaysOpenSessionsAndLogsFreePcsInByTheSetting) {
    struct Case {
        const char* name;
        Pc pc;
        int dbloption;
        std::optional<ClientAction> action;
    };
    const Case cases[] = {
        {"running anonymous", {.state = csRunning, .type = atAnonymous, .usedSec = 60}, 0, Payment},
        {"paused limited",
         {.state = csPaused, .type = atAnonLimited, .usedSec = 60, .totalMin = 30},
         0,
         Payment},
        {"running prepaid",
         {.state = csRunning, .type = atPrePaid, .usedSec = 60, .totalMin = 30},
         0,
         {}},
        {"free anonymous, nothing owed", {.state = csFree, .type = atAnonymous}, 1, Prepaid},
        {"free anonymous owing", {.state = csFree, .type = atAnonymous, .price = 2}, 0, {}},
        {"free game", {.state = csFree, .type = atGame}, 0, {}},
        {"free member", {.state = csFree, .type = atMember, .user = "ann"}, 2, PlayAndPay},
        {"free, nothing held", {.state = csFree}, 0, Login},
        {"free, unknown option", {.state = csFree}, 7, {}},
        {"unreachable", {.state = csUnreachable}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doubleClickAction(make(c.pc), c.dbloption), c.action) << c.name;
}

} // namespace
