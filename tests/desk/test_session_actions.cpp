// The front desk's session commands as functions on a started server with a real database.
// The server binds its ports: skips outside scripts/netns-run.

#include "desk/control_commands.h"
#include "desk/member_sessions.h"
#include "desk/members.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "desk/session_commands.h"
#include "desk/time_dialogs.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;
using sessions::TVornClient;
using enum net::TClientState;

namespace {

using lanora::test::s;

// TDateTime counts in units where OneMinute is one minute, so 90 minutes back is now minus 90 *
// OneMinute.
constexpr platform::TDateTime minutes(int m) {
    return m * platform::OneMinute;
}

// Prices are fixed at 2.00 per hour with no minimum, no rounding and no VAT, so each price is
// plain arithmetic: 30 minutes cost 1.00.
class SessionActionsTest : public test::StartedRuntime {
protected:
    ControlCommands table;

    void SetUp() override {
        StartedRuntime::SetUp();
        if (!started())
            return;
        settings::ServerSettings& set = runtime->settingsStore().server();
        set.HourPrice = 2.00;
        set.GamePrice = 3.00;
        set.MinimalCost = 0;
        set.RoundBy = 0;
        set.VatValue = 0;
        addSessionCommands(table, *runtime);
    }
    // Guarded because the runtime pointer can be empty; when it is set, shutdown runs after each
    // test.
    void TearDown() override {
        if (runtime)
            runtime->shutdown();
    }

    TVornClient& pc(const char* host, net::TClientState status) {
        TVornClient* c = runtime->hub().VornClients().Add(s(host));
        c->setIp(s("127.0.0.9"));
        c->setVersion(s("4.0.40"));
        c->setStatus(status);
        return *c;
    }
    // A session that has been running for `ranFor` minutes.
    TVornClient& running(const char* host, net::TAccountType type, int total, int ranFor,
                         double price = 0) {
        // A Guest session of the given type and total minutes at 2.00 per hour, started ranFor
        // minutes before now. price is what the session owes so far and is 0 unless given.
        TVornClient& c = pc(host, csRunning);
        c.setUser(s("Guest"));
        c.setAccountType(type);
        c.setTotalTime(total);
        c.setHourPrice(2.00);
        c.setStartTime(clock.now() - minutes(ranFor));
        c.setPrice(price);
        return c;
    }
    // Ordered by DID, so rows[0] is the oldest booking.
    QList<QSqlRecord> transactions() {
        return runtime->database().rows(s("select * from Transactions order by DID"));
    }
    QList<QSqlRecord> logged(const char* type) {
        return runtime->database().rows(s("select * from Logging where DType = :T"),
                                        {{s("T"), s(type)}});
    }
    // Parses the JSON text into the command object; malformed text gives an empty object.
    QJsonObject run(const char* json) {
        return table.execute(QJsonDocument::fromJson(json).object());
    }
};

// Fails when the action throws nothing. Otherwise it only checks that the ControlError message
// contains reason as a substring.
void expectRefusal(const std::function<void()>& action, const char* reason) {
    try {
        action();
        ADD_FAILURE() << "not refused; expected: " << reason;
    } catch (const ControlError& e) {
        EXPECT_TRUE(e.message().contains(s(reason))) << e.message().toStdString();
    }
}

// minutes is the time sold, total the price computed for it, and amount what was collected.
TimeAnswer answer(qint64 minutes, double total, double amount) {
    TimeAnswer a;
    a.minutes = minutes;
    a.total = total;
    a.amount = amount;
    return a;
}

// ---- logins -------------------------------------------------------------------------------

TEST_F(SessionActionsTest, QuickTimeOnAFreePcPrefillsThePrepaidDialogOrLogsInPlayAndPay) {
    TVornClient& prepaidPc = pc("PC1", csFree);
    // Without play-and-pay the desk asks for the prepaid dialog and leaves the PC untouched.
    EXPECT_EQ(QuickTime(*runtime, prepaidPc, 30, false), QuickTimeOutcome::ShowPrepaidDialog);
    EXPECT_EQ(prepaidPc.AccountType(), net::atNull); // the dialog decides
    EXPECT_EQ(prepaidPc.TotalTime(), 0);

    TVornClient& playPc = pc("PC2", csFree);
    EXPECT_EQ(QuickTime(*runtime, playPc, 30, true), QuickTimeOutcome::Done);
    EXPECT_EQ(playPc.AccountType(), net::atAnonLimited);
    EXPECT_EQ(playPc.TotalTime(), 30);
    EXPECT_EQ(playPc.User(), s("Guest"));
    EXPECT_EQ(playPc.HourPrice(), 2.00);
    EXPECT_DOUBLE_EQ(playPc.StartTime(), clock.now());
    EXPECT_TRUE(transactions().isEmpty()); // play and pay is paid at the end

    // An old client program cannot run a limited play-and-pay session.
    TVornClient& old = pc("PC3", csFree);
    old.setVersion(s("2.1.19"));
    // Version 2.1.19 is refused a limited play-and-pay session, so nothing changes.
    EXPECT_EQ(QuickTime(*runtime, old, 30, true), QuickTimeOutcome::Nothing);
    EXPECT_EQ(old.AccountType(), net::atNull);
}

TEST_F(SessionActionsTest, QuickTimeOnARunningSession) {
    TVornClient& limited = running("PC1", net::atAnonLimited, 30, 10);
    // A limited session simply grows: 30 + 15 = 45 minutes, and nothing is booked.
    EXPECT_EQ(QuickTime(*runtime, limited, 15, true), QuickTimeOutcome::Done);
    EXPECT_EQ(limited.TotalTime(), 45);
    TVornClient& sold = running("PC2", net::atPrePaid, 30, 10);
    // A prepaid sale needs the add-time dialog, so its total stays 30.
    EXPECT_EQ(QuickTime(*runtime, sold, 15, true), QuickTimeOutcome::ShowAddTimeDialog);
    EXPECT_EQ(sold.TotalTime(), 30);
    TVornClient& open = running("PC3", net::atAnonymous, 0, 10);
    EXPECT_EQ(QuickTime(*runtime, open, 15, true), QuickTimeOutcome::Nothing);
    TVornClient& paused = pc("PC4", csPaused);
    EXPECT_EQ(QuickTime(*runtime, paused, 15, true), QuickTimeOutcome::Nothing);
    EXPECT_TRUE(transactions().isEmpty());
}

// At 2.00 per hour, 45 minutes cost 1.50. In the first case the minimum of 2.00 raises it to 2.00.
// In the second, 1.50 is above the minimum of 1.00 and already a multiple of 0.25, so it stays
// 1.50.
TEST_F(SessionActionsTest, PrepaidLoginOf45MinutesBooksThePriceTheDialogComputed) {
    struct Case {
        double minimal, roundBy, price;
    };
    const Case cases[] = {{2.00, 0, 2.00}, {1.00, 0.25, 1.50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimal " << c.minimal << ", round " << c.roundBy);
        // Cleared each pass so that rows[0] is this case's sale.
        runtime->database().exec(s("delete from Transactions"));
        runtime->settingsStore().server().MinimalCost = c.minimal;
        runtime->settingsStore().server().RoundBy = c.roundBy;
        // The hosts differ because both cases add to the same client list.
        TVornClient& client = pc(c.minimal == 2.00 ? "A" : "B", csFree);
        const PrepaidForm form = prepaidForm(*runtime, net::atPrePaid);
        const double total = form.priceFor(45);
        EXPECT_EQ(toCurrency(total), toCurrency(c.price));

        ASSERT_EQ(
            AdvPrepaidLogin(*runtime, {&client}, net::atPrePaid, answer(45, total, total)).size(),
            1);
        EXPECT_EQ(client.AccountType(), net::atPrePaid);
        EXPECT_EQ(client.TotalTime(), 45);
        // Price stays 0: the sale is paid up front, so the session owes nothing.
        EXPECT_EQ(client.Price(), 0);
        const auto rows = transactions();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::PrepaidLogin);
        EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Prepaid Login"));
        EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), toCurrency(c.price));
        EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 45);
        EXPECT_DOUBLE_EQ(rows[0].value(s("DStartTime")).toDouble(), client.StartTime());
    }
}

TEST_F(SessionActionsTest, PrepaidFormFollowsTheSettings) {
    runtime->settingsStore().server().DefaultPrepaid = true;
    // With DefaultPrepaid on, only the plain prepaid type gets custom pricing; the game type keeps
    // standard pricing.
    EXPECT_EQ(prepaidForm(*runtime, net::atPrePaid).FPricingType, net::poCustom);
    EXPECT_EQ(prepaidForm(*runtime, net::atPrePaidGame).FPricingType, net::poStandard);
    runtime->settingsStore().server().DefaultPrepaid = false;
    EXPECT_EQ(prepaidForm(*runtime, net::atPrePaid).FPricingType, net::poStandard);
    const PrepaidForm custom = prepaidForm(*runtime, sessions::CustomTariff{s("VIP"), 6.00});
    EXPECT_EQ(custom.FType, net::atCustomPrepaid);
    // 6.00 per hour for 30 minutes gives 3.00.
    EXPECT_EQ(toCurrency(custom.priceFor(30)), toCurrency(3.00));
}

TEST_F(SessionActionsTest, MultiLoginSkipsBusyPcsAndGivesEachSaleItsOwnStart) {
    TVornClient& a = pc("PC1", csFree);
    TVornClient& busy = running("PC2", net::atAnonymous, 0, 5);
    TVornClient& b = pc("PC3", csUnreachable);
    // The running PC2 is skipped; the free PC1 and the unreachable PC3 each get the 60-minute sale
    // and their own row.
    const auto done = AdvPrepaidLogin(*runtime, {&a, &busy, &b}, net::atPrePaid, answer(60, 2, 2));
    EXPECT_EQ(done, (QList<TVornClient*>{&a, &b}));
    EXPECT_EQ(busy.AccountType(), net::atAnonymous);
    EXPECT_EQ(transactions().size(), 2);
    // Distinct start times keep the two sales apart, so one can be taken back alone.
    EXPECT_NE(a.StartTime(), b.StartTime());

    // Taking one sale back leaves the other.
    a.setStatus(csRunning);
    // Converting PC1 takes its prepaid sale back: its row is deleted, and only PC3's row remains.
    ConvertToUnlimited(*runtime, a);
    EXPECT_EQ(a.AccountType(), net::atAnonymous);
    EXPECT_EQ(a.TotalTime(), 0);
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DHostName")).toString(), s("PC3"));

    // Zero minutes is refused before any login.
    expectRefusal([&] { AdvPrepaidLogin(*runtime, {&b}, net::atPrePaid, answer(0, 0, 0)); },
                  "more than 0");
}

TEST_F(SessionActionsTest, ConvertingLimitedPlayAndPayDeletesNothing) {
    TVornClient& sold = pc("PC1", csFree);
    AdvPrepaidLogin(*runtime, {&sold}, net::atPrePaid, answer(60, 2, 2));
    TVornClient& limited = running("PC2", net::atAnonLimited, 30, 5);
    limited.setStartTime(sold.StartTime()); // even at the same start
    // A limited play-and-pay session booked nothing, so converting deletes no row, even when its
    // start matches the prepaid sale on PC1.
    ConvertToUnlimited(*runtime, limited);
    EXPECT_EQ(limited.AccountType(), net::atAnonymous);
    EXPECT_EQ(transactions().size(), 1);
    TVornClient& open = running("PC3", net::atAnonymous, 0, 5);
    expectRefusal([&] { ConvertToUnlimited(*runtime, open); }, "no time limit");
}

TEST_F(SessionActionsTest, CustomPrepaidLoginBooksTheTariffAndKeepsItsPrice) {
    const sessions::CustomTariff vip{s("VIP"), 6.00};
    TVornClient& client = pc("PC1", csFree);
    CustomPrepaidLogin(*runtime, client, vip, answer(30, 3.00, 2.50));
    EXPECT_EQ(client.AccountType(), net::atCustomPrepaid);
    EXPECT_EQ(client.SessionName(), s("VIP"));
    EXPECT_EQ(client.HourPrice(), 6.00);
    // The session keeps the collected amount, 2.50, as its price, while the booking records both
    // 3.00 and 2.50.
    EXPECT_EQ(toCurrency(client.Price()), toCurrency(2.50));
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Prepaid Login: VIP"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), toCurrency(3.00));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), toCurrency(2.50));
    // Only a free PC: an unreachable one is refused here.
    TVornClient& away = pc("PC2", csUnreachable);
    expectRefusal([&] { CustomPrepaidLogin(*runtime, away, vip, answer(30, 3, 3)); }, "free PC");
}

// ---- time ---------------------------------------------------------------------------------

TEST_F(SessionActionsTest, AddTimeAtTheSessionsDiscountIsBookedForPrepaidOnly) {
    TVornClient& sold = running("PC1", net::atPrePaid, 60, 10);
    sold.setDiscount(20);
    const AddTimeForm form = addTimeForm(*runtime, sold, 0);
    EXPECT_EQ(form.MinTime, 0);
    // 30 minutes at 2.00 per hour is 1.00; the discount of 20 brings it to 0.80.
    const double total = form.totalFor(30);
    EXPECT_EQ(toCurrency(total), toCurrency(0.80));
    AddSessionTime(*runtime, sold, 0, answer(30, total, 0.50));
    // 60 + 30 = 90 minutes; the booking records 0.80 as the cost and 0.50 as collected.
    EXPECT_EQ(sold.TotalTime(), 90);
    auto rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::AddTime);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Add Time"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), toCurrency(0.80));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), toCurrency(0.50));
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 30);

    // A limited play-and-pay session pays at the end: time added, nothing booked.
    TVornClient& limited = running("PC2", net::atAnonLimited, 30, 10);
    AddSessionTime(*runtime, limited, 0, answer(15, 0.50, 0));
    EXPECT_EQ(limited.TotalTime(), 45);
    // Still one row: the limited play-and-pay session got its time with no booking.
    EXPECT_EQ(transactions().size(), 1);
}

TEST_F(SessionActionsTest, LimitingASessionNeverGoesBelowTheUsedTime) {
    TVornClient& open = running("PC1", net::atAnonymous, 0, 40);
    const AddTimeForm form = addTimeForm(*runtime, open, 1);
    // 40 minutes are already used, so the form's minimum is 40, and the 30 below falls short.
    EXPECT_EQ(form.MinTime, 40);
    expectRefusal([&] { AddSessionTime(*runtime, open, 1, answer(30, 1, 1)); },
                  "Time rights must be greater than used time");
    EXPECT_EQ(open.AccountType(), net::atAnonymous);
    EXPECT_TRUE(transactions().isEmpty());

    // With 1 the open session becomes prepaid and the 60 minutes are booked now.
    AddSessionTime(*runtime, open, 1, answer(60, 2, 2)); // as prepaid: sold now
    EXPECT_EQ(open.AccountType(), net::atPrePaid);
    EXPECT_EQ(open.TotalTime(), 60);
    ASSERT_EQ(transactions().size(), 1);
    EXPECT_EQ(transactions()[0].value(s("DOP")).toInt(), op::AddTime);

    TVornClient& other = running("PC2", net::atAnonymous, 0, 10);
    // With 2 it becomes limited play-and-pay; nothing is booked, so the count stays one.
    AddSessionTime(*runtime, other, 2, answer(30, 1, 0)); // as play and pay: paid at the end
    EXPECT_EQ(other.AccountType(), net::atAnonLimited);
    EXPECT_EQ(transactions().size(), 1);
}

TEST_F(SessionActionsTest, ContinueGivesARunOutPlayAndPaySessionMoreTime) {
    // 30 of 30 minutes used, then set free with no user, as after the time ran out.
    TVornClient& client = running("PC1", net::atAnonLimited, 30, 30);
    client.setStatus(csFree);
    client.setUser(QString());
    ASSERT_TRUE(CanContinue(client));
    ContinueSession(*runtime, client, 20);
    // 30 + 20 = 50 minutes, and the Guest user is back.
    EXPECT_EQ(client.TotalTime(), 50);
    EXPECT_EQ(client.User(), s("Guest"));

    // Only 10 of 30 minutes used, so the session has not run out and cannot be continued.
    TVornClient& stillRunning = running("PC2", net::atAnonLimited, 30, 10);
    EXPECT_FALSE(CanContinue(stillRunning));
    expectRefusal([&] { ContinueSession(*runtime, stillRunning, 20); }, "ran out");
}

TEST_F(SessionActionsTest, ChangeStartTimeAcceptsOnlyPastStartsThatLeaveTime) {
    struct Case {
        net::TAccountType type;
        int startMinutesAgo;
        bool accepted;
    };
    // With a total of 60 minutes, a start 45 minutes back leaves 15 and is accepted. A start 60
    // back leaves none, and 75 back for the limited type is refused.
    const Case cases[] = {
        {net::atAnonymous, 90, true},
        {net::atAnonymous, 0, true},   // now is not the future
        {net::atAnonymous, -5, false}, // in the future
        {net::atPrePaid, 45, true},    // 60 minutes bought, 15 left
        {net::atPrePaid, 60, false},   // nothing left
        {net::atAnonLimited, 75, false},
        {net::atPrePaidGame, 75, true}, // only prepaid and limited play and pay are checked
    };
    // Numbers the hosts PC1, PC2 and so on, so each case gets a PC of its own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", " << c.startMinutesAgo);
        const QByteArray host = QByteArray("PC") + QByteArray::number(++n);
        TVornClient& client = running(host.constData(), c.type, 60, 10);
        const platform::TDateTime before = client.StartTime();
        const platform::TDateTime wanted = clock.now() - minutes(c.startMinutesAgo);
        if (c.accepted) {
            ChangeStartTime(*runtime, client, wanted);
            EXPECT_DOUBLE_EQ(client.StartTime(), wanted);
        } else {
            expectRefusal([&] { ChangeStartTime(*runtime, client, wanted); },
                          "You have entered an invalid date/time");
            EXPECT_DOUBLE_EQ(client.StartTime(), before);
        }
    }
    // Four cases are accepted, each logged once; refusals log nothing.
    const auto rows = logged("Change Start Time");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(),
              s("Change Start Time: [Guest, PC1, Cashier: ") + runtime->operatorName() + s("]"));

    TVornClient& member = running("M1", net::atMember, 0, 10);
    // A member's session is refused whatever start is given.
    expectRefusal([&] { ChangeStartTime(*runtime, member, clock.now()); }, "no member");
}

// ---- moving and ending sessions -----------------------------------------------------------

TEST_F(SessionActionsTest, ChangePcMovesTheSessionAndItsOrders) {
    TVornClient& from = running("PC1", net::atAnonymous, 0, 20, 0.67);
    TVornClient& to = pc("PC2", csFree);
    TVornClient& busy = running("PC3", net::atAnonymous, 0, 5);
    // The Tea order on PC1 must follow the session to PC2.
    const OrderBook book = orderBook(*runtime);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    // PC2 is the only free PC, so it is the only idle candidate.
    EXPECT_EQ(IdleClients(*runtime), QList<TVornClient*>{&to});

    expectRefusal([&] { ChangePC(*runtime, from, busy); }, "No Idle Clients Found");
    ChangePC(*runtime, from, to);
    EXPECT_EQ(to.AccountType(), net::atAnonymous);
    EXPECT_EQ(to.User(), s("Guest"));
    EXPECT_EQ(from.AccountType(), net::atNull);
    // PC1 owes nothing after the move; the 1.50 for Tea is now on PC2.
    EXPECT_EQ(book.UnpaidTotal(s("PC1")), 0);
    EXPECT_EQ(toCurrency(book.UnpaidTotal(s("PC2"))), toCurrency(1.50));
    const auto rows = logged("Change PC");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("PC1 : PC2"));
}

TEST_F(SessionActionsTest, SwitchClientsNeedsTwoRunningSessions) {
    TVornClient& a = running("PC1", net::atPrePaid, 60, 10);
    TVornClient& b = running("PC2", net::atAnonymous, 0, 30);
    TVornClient& free = pc("PC3", csFree);
    EXPECT_EQ(questions::switchClients(s("PC1"), s("PC2")),
              s("Are you sure to switch clients?\n\nPC1 <-> PC2"));
    expectRefusal([&] { SwitchClients(*runtime, a, free); }, "only running sessions switch");
    expectRefusal([&] { SwitchClients(*runtime, a, a); }, "itself");
    SwitchClients(*runtime, a, b);
    EXPECT_EQ(a.AccountType(), net::atAnonymous);
    EXPECT_EQ(b.AccountType(), net::atPrePaid);
    // The switch swaps the sessions, so PC2 takes the prepaid type together with its 60 minutes.
    EXPECT_EQ(b.TotalTime(), 60);
}

TEST_F(SessionActionsTest, TransferPaymentMakesThePriceAnOrderOfTheOtherPc) {
    TVornClient& from = running("PC1", net::atAnonymous, 0, 90, 3.00);
    TVornClient& to = running("PC2", net::atAnonymous, 0, 10);
    TVornClient& idle = pc("PC3", csFree);
    const OrderBook book = orderBook(*runtime);
    book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 1.50, 1);
    // The candidates are running PCs other than the source, so idle PC3 and PC1 itself are both
    // excluded.
    EXPECT_EQ(OnlineClients(*runtime, &from), QList<TVornClient*>{&to});

    expectRefusal([&] { TransferPayment(*runtime, from, idle); }, "No Online Clients Found");
    expectRefusal([&] { TransferPayment(*runtime, from, from); }, "No Online Clients Found");
    TransferPayment(*runtime, from, to);
    const auto lines = book.UnpaidOrders(s("PC2"));
    ASSERT_EQ(lines.size(), 2);
    // The moved price comes first as a line named after the source host, followed by Tea, which
    // moved with it.
    EXPECT_EQ(lines[0].item, s("PC1"));
    EXPECT_EQ(toCurrency(lines[0].total), toCurrency(3.00));
    EXPECT_EQ(lines[1].item, s("Tea"));
    EXPECT_EQ(
        runtime->database().scalar(s("select DType from Orders where DItem = 'PC1'"))->toInt(),
        ordertype::Transfer);
    EXPECT_EQ(from.Price(), 0);
    EXPECT_TRUE(from.User().isEmpty());
    // No booking: the amount is now paid through PC2's bill.
    EXPECT_TRUE(transactions().isEmpty()); // paid with the other PC's bill
}

TEST_F(SessionActionsTest, CancelPaymentRecordsTheLossAndFreesThePc) {
    TVornClient& client = running("PC1", net::atAnonymous, 0, 90, 3.00);
    client.setCafeteria(1.50);
    CancelPayment(*runtime, client);
    const auto rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::CancelPayment);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Cancel Payment"));
    // The loss records the full 3.00 owed and 0 collected for 90 minutes, ending now. The PC's
    // price and cafeteria amount are both cleared.
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), toCurrency(3.00));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), 0);
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 90);
    EXPECT_DOUBLE_EQ(rows[0].value(s("DEndTime")).toDouble(), clock.now());
    EXPECT_TRUE(client.PaymentDone());
    EXPECT_EQ(client.AccountType(), net::atNull);
    EXPECT_EQ(client.Price(), 0);
    EXPECT_EQ(client.Cafeteria(), 0);
    const auto log = logged("Cancel Payment");
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].value(s("DDesc")).toString(), s("Cancel Payment: PC1 [User: Guest]"));
    TVornClient& free = pc("PC2", csFree);
    expectRefusal([&] { CancelPayment(*runtime, free); }, "no session to cancel");
}

TEST_F(SessionActionsTest, RemoveFromListOnlyAnUnreachablePcAndOnlyWithTheRight) {
    // The level whose mask holds the CanDeletePC bit is the one refused below; the level with mask
    // 0 may remove.
    runtime->cashiers().AddLevel(s("NoRemove"), 0, qint64(1) << int(operators::Right::CanDeletePC));
    runtime->cashiers().AddLevel(s("Desk"), 0, 0);
    for (const char* level : {"NoRemove", "Desk"}) {
        // Usernames are the lower-case level names, which the cases use as operator names.
        auto cashier = runtime->cashiers().AddCashier();
        cashier->setUsername(s(level).toLower());
        cashier->setPassword(s("pw"));
        cashier->setLevel(s(level));
        cashier->Save();
    }
    struct Case {
        const char* op;
        net::TClientState status;
        const char* refusal; // nullptr: removed
    };
    const Case cases[] = {
        {"desk", csFree, "only an unreachable PC"},
        {"desk", csRunning, "only an unreachable PC"},
        {"noremove", csUnreachable, "may not remove"},
        {"nobody", csUnreachable, "may not remove"}, // an unknown operator holds no right
        {"desk", csUnreachable, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " on state " << int(c.status));
        const QByteArray host = QByteArray("PC") + QByteArray::number(++n);
        TVornClient& client = pc(host.constData(), c.status);
        // Selected so that the test can see the removal clear the selection.
        runtime->hub().VornClients().setSelected(&client);
        runtime->setOperatorName(s(c.op));
        if (c.refusal) {
            expectRefusal([&] { RemoveFromList(*runtime, client); }, c.refusal);
            EXPECT_NE(runtime->hub().VornClients().GetFromHost(s(host.constData())), nullptr);
        } else {
            // A member's session brought back onto the PC from its saved state, claimed for
            // this branch: it leaves with the PC.
            NewMember bob;
            bob.UserName = s("bob");
            bob.Password = s("pw");
            addMember(runtime->database(), runtime->clock(), false, bob);
            client.setUser(s("bob"));
            client.setAccountType(net::atMember);
            client.setStartTime(runtime->clock().now());
            // The member's session place exists before removal, so its removal can be seen.
            ASSERT_TRUE(memberSessionPlace(runtime->database(), s("bob")));

            RemoveFromList(*runtime, client);
            EXPECT_EQ(runtime->hub().VornClients().GetFromHost(s(host.constData())), nullptr);
            EXPECT_EQ(runtime->hub().VornClients().Selected(), nullptr);
            EXPECT_FALSE(memberSessionPlace(runtime->database(), s("bob")));
        }
    }
}

// ---- the control channel ------------------------------------------------------------------

TEST_F(SessionActionsTest, PayingTenWithVatLeavesTheMembersShortfallAsDebt) {
    runtime->settingsStore().server().VatValue = 18;
    runtime->database().exec(s("insert into Customers (DUserName, DDebt) values ('joe', 0)"));
    TVornClient& member = running("PC1", net::atMember, 0, 300, 10.00);
    member.setUser(s("joe"));
    TVornClient& guest = running("PC2", net::atAnonymous, 0, 300, 10.00);

    // 10.00 plus 18% VAT is 11.80, paid in full, which leaves no debt.
    const QJsonObject exact = run(R"({"cmd":"pay","args":["PC2"],"collect":"11.80"})");
    ASSERT_TRUE(exact.value(s("ok")).toBool()) << QJsonDocument(exact).toJson().constData();
    EXPECT_EQ(toCurrency(exact.value(s("remainingDebt")).toDouble()), 0);
    const QJsonObject shortPaid = run(R"({"cmd":"pay","args":["PC1"],"collect":"10"})");
    ASSERT_TRUE(shortPaid.value(s("ok")).toBool());
    // 10 paid of 11.80 leaves 1.80, which is written to joe's DDebt. Both PCs are freed either
    // way.
    EXPECT_EQ(toCurrency(shortPaid.value(s("remainingDebt")).toDouble()), toCurrency(1.80));
    EXPECT_EQ(runtime->database().scalar(s("select DDebt from Customers"))->toLongLong(),
              toCurrency(1.80));
    EXPECT_EQ(guest.AccountType(), net::atNull);
    EXPECT_EQ(member.AccountType(), net::atNull);
}

// The cases run in order on shared PCs, so earlier cases change what later ones meet; changepc,
// for one, moves PC1's session onto PC2.
TEST_F(SessionActionsTest, NewControlCommandsReachTheirFunctions) {
    running("PC1", net::atAnonymous, 0, 30, 1.00);
    pc("PC2", csFree);
    running("PC3", net::atAnonymous, 0, 30, 2.00);
    running("PC4", net::atAnonymous, 0, 30);
    pc("PC5", csFree);

    struct Case {
        const char* json;
        const char* refusal; // nullptr: ok
    };
    const Case cases[] = {
        {R"({"cmd":"starttime","args":["PC1","2026-05-09 11:45:00"]})", nullptr},
        {R"({"cmd":"starttime","args":["PC1","2026-05-09 12:45:00"]})", "invalid date/time"},
        {R"({"cmd":"starttime","args":["PC1","9 May"]})", "yyyy-MM-dd hh:mm:ss"},
        {R"({"cmd":"custom","args":["PC2","Nope"]})", "no custom tariff named \"Nope\""},
        {R"({"cmd":"continue","args":["PC1","10"]})", "ran out"},
        {R"({"cmd":"switch","args":["PC1","PC2"]})", "only running sessions switch"},
        {R"({"cmd":"changepc","args":["PC1","PC2"]})", nullptr},
        {R"({"cmd":"transfer","args":["PC3","PC2"]})", "No Online Clients Found"},
        {R"({"cmd":"transfer","args":["PC3","PC4"]})", nullptr},
        {R"({"cmd":"cancelpay","args":["PC5"]})", "no session to cancel"},
        {R"({"cmd":"convert","args":["PC4"]})", "no time limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject answer = run(c.json);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(answer.value(s("ok")).toBool())
                << QJsonDocument(answer).toJson().constData();
        } else {
            EXPECT_FALSE(answer.value(s("ok")).toBool());
            EXPECT_TRUE(answer.value(s("error")).toString().contains(s(c.refusal)))
                << answer.value(s("error")).toString().toStdString();
        }
    }
    const OrderBook book = orderBook(*runtime);
    // The accepted transfer put PC3's price of 2.00 on PC4 as an unpaid order.
    EXPECT_EQ(toCurrency(book.UnpaidTotal(s("PC4"))), toCurrency(2.00)); // PC3's price
}

TEST_F(SessionActionsTest, AMembersUnpaidSessionGoesOnTheDebtAndFreesThePc) {
    NewMember alice;
    alice.UserName = s("alice");
    alice.Password = s("pw");
    alice.AccountType = 1; // play and pay
    addMember(runtime->database(), clock, false, alice);
    auto owing = [&](const char* host, net::TClientState status) -> TVornClient& {
        // Each owing session has run 50 minutes with 4.5 owed, as a member with play-and-pay
        // payment.
        TVornClient& c = running(host, net::atMember, 0, 50, 4.5);
        c.setUser(s("alice"));
        c.setPaymentType(net::ptPlayPay);
        c.setStatus(status);
        return c;
    };

    // Refused: still running, prepaid member, the guest's name, nothing owed.
    TVornClient& busy = owing("PC1", csRunning);
    expectRefusal([&] { AddToMemberDebt(*runtime, busy); }, "member's debt");
    TVornClient& prepaid = owing("PC2", csFree);
    prepaid.setPaymentType(net::ptPrepaid);
    expectRefusal([&] { AddToMemberDebt(*runtime, prepaid); }, "member's debt");
    TVornClient& guest = owing("PC3", csFree);
    guest.setUser(s("Guest"));
    expectRefusal([&] { AddToMemberDebt(*runtime, guest); }, "member's debt");
    TVornClient& paidUp = owing("PC4", csFree);
    paidUp.setPrice(0);
    expectRefusal([&] { AddToMemberDebt(*runtime, paidUp); }, "member's debt");
    EXPECT_TRUE(transactions().isEmpty());

    // Login pending is accepted here, where the running state was refused above.
    TVornClient& pc5 = owing("PC5", csLoginPending);
    pc5.setCafeteria(1.25);
    AddToMemberDebt(*runtime, pc5);
    const QList<QSqlRecord> rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Usage Cost"));
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Member);
    EXPECT_EQ(rows[0].value(s("DHostName")).toString(), s("PC5"));
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 50);
    // The cost is the 4.5 usage price alone; the 1.25 cafeteria amount is not part of it.
    EXPECT_EQ(platform::fromCurrency(rows[0].value(s("DCost")).toLongLong()), 4.5);
    EXPECT_EQ(platform::fromCurrency(rows[0].value(s("DCollected")).toLongLong()), 0.0);
    EXPECT_DOUBLE_EQ(findMember(runtime->database(), s("alice"))->Debt, 4.5);
    EXPECT_TRUE(pc5.User().isEmpty());
    EXPECT_EQ(pc5.Price(), 0);
    EXPECT_EQ(pc5.Cafeteria(), 0);
    // The PC is cleared, down to its used minutes.
    EXPECT_EQ(pc5.UsedMinutes(), 0);

    // Over the control channel, the same rule.
    const QJsonObject again = run(R"({"cmd":"memberdebt","args":["PC5"]})");
    // PC5 owes nothing now, so the same command is refused and no second row is booked.
    EXPECT_FALSE(again.value(s("ok")).toBool());
    EXPECT_EQ(transactions().size(), 1);
}

} // namespace
