// The control channel acts as an operator and checks the same rights the window checks. A
// started server with a real database; the server binds its ports: skips outside
// scripts/netns-run.

#include "desk/control_channel.h"
#include "desk/control_context.h"
#include "desk/member_commands.h"
#include "desk/members.h"
#include "desk/remote_commands.h"
#include "desk/server_runtime.h"
#include "desk/session_commands.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace lanora;
using namespace lanora::desk;
using operators::Right;
using sessions::TVornClient;
using enum net::TClientState;
using lanora::test::s;

namespace {

// Turns minutes into TDateTime units, e.g. minutes(10) is 10 * OneMinute, as used for a session's
// start time.
constexpr platform::TDateTime minutes(int m) {
    return m * platform::OneMinute;
}

// Compact JSON, used for failure output and to search answers for passwords.
QString answerText(const QJsonObject& answer) {
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// The command line as lanora-ctl turns it into a request: words, then --flag [value].
QJsonObject requestOf(const QStringList& words) {
    // Needs at least one word. The first word is the command and later words are args, unless they
    // start with "--". A flag takes the next word as its value unless there is none or it also
    // starts with "--", in which case the flag is true. So member add NEW --password pw --playpay
    // gives args [add, NEW], password "pw" and playpay true.
    QJsonObject request{{s("cmd"), words.first()}};
    QJsonArray args;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (!words[i].startsWith(s("--"))) {
            args.append(words[i]);
            continue;
        }
        const QString name = words[i].mid(2);
        if (i + 1 < words.size() && !words[i + 1].startsWith(s("--")))
            request.insert(name, words[++i]);
        else
            request.insert(name, true);
    }
    request.insert(s("args"), args);
    return request;
}

// Fixture on a started runtime. If the runtime did not start, SetUp returns before touching it.
class ControlRightsTest : public test::StartedRuntime {
protected:
    std::unique_ptr<ControlChannel> channel;
    QString admin;

    void SetUp() override {
        StartedRuntime::SetUp();
        if (!started())
            return;
        // Hour price 2 with no minimal cost and no rounding, so a session's cost follows the hour
        // price alone.
        runtime->settingsStore().server().HourPrice = 2.00;
        runtime->settingsStore().server().MinimalCost = 0;
        runtime->settingsStore().server().RoundBy = 0;
        admin = runtime->cashiers().GetAdmin()->Username();
        // The administrator's password is the one the headless test sends with --operator.
        ASSERT_TRUE(runtime->cashiers().setPassword(admin, s("boss-pw")));
        openChannel(true);
        // Member alice exists for the member addtime, collect and release rows.
        NewMember alice;
        alice.UserName = s("alice");
        alice.Password = s("pw");
        addMember(runtime->database(), runtime->clock(), false, alice);
    }
    void TearDown() override {
        // The channel is dropped before the runtime shuts down. runtime is checked first because
        // it may be unset.
        channel.reset();
        if (runtime)
            runtime->shutdown();
    }

    void openChannel(bool window) {
        channel.reset();
        // window is passed to controlContext and decides whether the desk's logged-in operator is
        // used. Only session and member commands are registered; remote commands are added by the
        // one test that needs them.
        channel =
            std::make_unique<ControlChannel>(controlContext(*runtime, window), runtime->home());
        addSessionCommands(channel->commands(), *runtime);
        addMemberCommands(channel->commands(), *runtime);
    }

    // An operator whose level denies exactly these rights; without a password it can only be
    // the one logged in at the desk (hashing is slow, and most checks need no login).
    void addOperator(const QString& name, qint64 denied, const QString& password = s("pw")) {
        // Each operator gets its own level, named after it, whose mask is the denied rights.
        const QString level = name + s("-level");
        runtime->cashiers().AddLevel(level, 0, denied);
        operators::TCashier typed(runtime->cashiers());
        typed.setUsername(name);
        typed.setPassword(password);
        typed.setLevel(level);
        typed.Save();
    }

    QJsonObject run(QJsonObject request) { return channel->commands().execute(request); }
    // As the operator logged in at the window.
    QJsonObject runAtDesk(const QString& name, const QJsonObject& request) {
        // The desk's operator is put back after the call, so later requests act as before.
        const QString before = runtime->operatorName();
        runtime->setOperatorName(name);
        const QJsonObject answer = run(request);
        runtime->setOperatorName(before);
        return answer;
    }
    QJsonObject runAs(const QString& name, const QString& password, QJsonObject request) {
        // Credentials travel as the request's operator and operatorPassword fields, as --operator
        // would set them.
        request.insert(s("operator"), name);
        request.insert(s("operatorPassword"), password);
        return run(request);
    }

    TVornClient& pc(const QString& host, net::TClientState status) {
        TVornClient* c = runtime->hub().VornClients().Add(host);
        // Every PC shares one ip; only the host name tells them apart.
        c->setIp(s("127.0.0.9"));
        c->setVersion(s("4.0.40"));
        c->setStatus(status);
        return *c;
    }
    TVornClient& running(const QString& host, net::TAccountType type, int total = 0) {
        TVornClient& c = pc(host, csRunning);
        c.setUser(s("Guest"));
        c.setAccountType(type);
        c.setTotalTime(total);
        c.setHourPrice(2.00);
        // The session started 10 minutes ago at 2.00 an hour.
        c.setStartTime(clock.now() - minutes(10));
        return c;
    }

    // What a refused request must leave as it was.
    QString snapshot() {
        // Counts of transactions, log entries and customers, alice's remaining time and debt, each
        // PC's fields, the hour price and the UDP send count, joined into one string. A missing
        // query result reads as an empty text.
        QStringList out;
        for (const char* sql : {"select count(*) from Transactions", "select count(*) from Logging",
                                "select count(*) from Customers",
                                "select DRemainTime || '/' || DDebt from Customers "
                                "where DUserName = 'alice'"})
            out << runtime->database().scalar(s(sql)).value_or(QVariant()).toString();
        const sessions::TVornClients& list = runtime->hub().VornClients();
        for (int i = 0; i < list.Count(); ++i) {
            const TVornClient& c = *list.GetItem(i);
            out << s("%1:%2:%3:%4:%5:%6:%7")
                       .arg(c.Host())
                       .arg(int(c.Status()))
                       .arg(int(c.AccountType()))
                       .arg(c.TotalTime())
                       .arg(c.StartTime())
                       .arg(c.Price())
                       .arg(c.User());
        }
        out << QString::number(runtime->settingsStore().server().HourPrice);
        out << QString::number(runtime->hub().UDPSent());
        return out.join(s(" "));
    }
};

// One row per command and the right it needs; a row without a right is the administrator's.
TEST_F(ControlRightsTest, EveryCommandNeedsTheRightTheWindowAsksFor) {
    using Prepare = std::function<void(const QString& host)>;
    // Each row runs twice with its own names: tag n with suffix "a" when denied and "b" when
    // allowed. Row 1 uses PC1a and PC1b, and bob1a and bob1b for NEW, so no run meets another's PC
    // or member.
    const Prepare idlePc = [this](const QString& host) { pc(host, csFree); };
    const Prepare openPc = [this](const QString& host) { running(host, net::atAnonymous); };
    struct Row {
        QStringList words; // "PC" is the row's PC, "NEW" a member name not taken yet
        std::optional<Right> right;
        Prepare prepare;
        // Rights the command needs besides the tested one. Adding a member with --discount also
        // needs AddNewMember, so the allowed operator keeps that right as well.
        std::initializer_list<Right> alsoNeeds = {};
    };
    const Row rows[] = {
        {{s("login"), s("PC")}, Right::CanLogin, idlePc},
        {{s("login"), s("PC"), s("--game")}, Right::GamePlayAndPay, idlePc},
        {{s("prepaid"), s("PC"), s("30")}, Right::GuestPrepaid, idlePc},
        {{s("prepaid"), s("PC"), s("30"), s("--game")}, Right::GamePrepaid, idlePc},
        {{s("addtime"), s("PC"), s("15")},
         Right::AddTime,
         [this](const QString& host) { running(host, net::atPrePaid, 30); }},
        {{s("limit"), s("PC"), s("60")}, Right::LimitTime, openPc},
        {{s("logout"), s("PC")}, Right::CanLogout, openPc},
        {{s("pause"), s("PC")}, Right::PauseTime, openPc},
        {{s("resume"), s("PC")},
         Right::PauseTime,
         [this](const QString& host) { running(host, net::atAnonymous).setStatus(csPaused); }},
        {{s("cancelpay"), s("PC")},
         Right::CancelPayment,
         [this](const QString& host) {
             TVornClient& c = pc(host, csFree);
             c.setUser(s("Guest"));
             c.setAccountType(net::atAnonymous);
             c.setPrice(2);
         }},
        {{s("starttime"), s("PC"), s("2026-05-09 11:55:00")}, Right::ChangeStartTime, openPc},
        {{s("remove"), s("PC")},
         Right::CanDeletePC,
         [this](const QString& host) { pc(host, csUnreachable); }},
        {{s("message"), s("PC"), s("hello")}, Right::SendMessage, openPc},
        {{s("member"), s("add"), s("NEW"), s("--password"), s("pw")}, Right::AddNewMember, {}},
        {{s("member"), s("add"), s("NEW"), s("--password"), s("pw"), s("--discount"), s("10")},
         Right::ChangeMemberDiscount,
         {},
         {Right::AddNewMember}},
        {{s("member"), s("add"), s("NEW"), s("--password"), s("pw"), s("--member-price"), s("1")},
         Right::ChangeMemberPrice,
         {},
         {Right::AddNewMember}},
        {{s("member"), s("add"), s("NEW"), s("--password"), s("pw"), s("--price-type"),
          s("member")},
         Right::ChangeMemberPricingOptions,
         {},
         {Right::AddNewMember}},
        {{s("member"), s("add"), s("NEW"), s("--password"), s("pw"), s("--playpay")},
         Right::ChangeMemberPaymentType,
         {},
         {Right::AddNewMember}},
        {{s("member"), s("addtime"), s("alice"), s("30"), s("--cost"), s("1")},
         Right::MemberAddTime,
         {}},
        {{s("member"), s("collect"), s("alice"), s("1")}, Right::Collect, {}},
        {{s("member"), s("release"), s("alice")}, std::nullopt, {}},
        {{s("settings"), s("set"), s("HourPrice"), s("3")}, std::nullopt, {}},
        {{s("operator"), s("passwd"), s("carl"), s("--password"), s("n3w")}, std::nullopt, {}},
    };
    // carl, with every right and an empty password, is the target of the passwd row.
    addOperator(s("carl"), 0, {});
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.join(s(" ")).toStdString());
        const QString tag = QString::number(++n);
        // Denied: the operator lacks exactly this right (or, for the administrator's commands,
        // is anyone else); nothing changes.
        const QString denied = s("denied") + tag;
        // For an administrator's row the mask is 0: the operator holds every right and is still
        // refused, because it is not the administrator.
        addOperator(denied, row.right ? qint64(1) << int(*row.right) : 0, {});
        QStringList words = row.words;
        words.replaceInStrings(s("NEW"), s("bob") + tag + s("a"));
        // The anchored pattern replaces only a word that is exactly "PC", not one that merely
        // contains it.
        words.replaceInStrings(QRegularExpression(s("^PC$")), s("PC") + tag + s("a"));
        if (row.prepare)
            row.prepare(s("PC") + tag + s("a"));
        const QString before = snapshot();
        const QJsonObject refused = runAtDesk(denied, requestOf(words));
        EXPECT_FALSE(refused.value(s("ok")).toBool()) << answerText(refused).toStdString();
        EXPECT_TRUE(refused.value(s("error"))
                        .toString()
                        .contains(row.right ? s("lacks the right") : s("administrator")))
            << answerText(refused).toStdString();
        EXPECT_EQ(snapshot(), before);

        // Allowed: the operator holds this right (and what the command needs besides) and no
        // other; the administrator's commands run as the administrator.
        words = row.words;
        words.replaceInStrings(s("NEW"), s("bob") + tag + s("b"));
        words.replaceInStrings(QRegularExpression(s("^PC$")), s("PC") + tag + s("b"));
        if (row.prepare)
            row.prepare(s("PC") + tag + s("b"));
        QString allowed = admin;
        if (row.right) {
            // Start with every right denied, then clear the row's right and its alsoNeeds. If
            // RightCount were 3, the mask 0b111 with right 1 cleared becomes 0b101.
            qint64 everyOther = (qint64(1) << operators::RightCount) - 1;
            everyOther &= ~(qint64(1) << int(*row.right));
            for (Right also : row.alsoNeeds)
                everyOther &= ~(qint64(1) << int(also));
            allowed = s("allowed") + tag;
            addOperator(allowed, everyOther, {});
        }
        // Only ok is checked here; what each command does is left to other tests.
        const QJsonObject done = runAtDesk(allowed, requestOf(words));
        EXPECT_TRUE(done.value(s("ok")).toBool()) << answerText(done).toStdString();
    }
}

// The client program's administrator account and the key are the administrator's, as the
// options are: an operator holding every right is still refused, and nothing goes out.
TEST_F(ControlRightsTest, TheClientAdministratorAndTheKeyAreTheAdministrators) {
    // Remote commands are added here alone. dana holds every right.
    addRemoteCommands(channel->commands(), *runtime);
    pc(s("PC1"), csFree);
    addOperator(s("dana"), 0, {});
    const quint32 sent = runtime->hub().UDPSent();
    QJsonObject request{{s("cmd"), s("clientadmin")},
                        {s("adminUser"), s("admin")},
                        {s("adminPassword"), s("pw")},
                        {s("newKey"), s("K2")}};
    for (const bool keyChange : {false, true}) {
        // key stays in the request for the second pass and is removed before the administrator's
        // run.
        if (keyChange)
            request.insert(s("key"), true);
        const QJsonObject refused = runAtDesk(s("dana"), request);
        EXPECT_FALSE(refused.value(s("ok")).toBool()) << answerText(refused).toStdString();
        EXPECT_TRUE(refused.value(s("error")).toString().contains(s("administrator")))
            << answerText(refused).toStdString();
    }
    // Neither refusal sent a packet or started a key change.
    EXPECT_EQ(runtime->hub().UDPSent(), sent);
    EXPECT_FALSE(runtime->keyChange().running());

    request.remove(s("key"));
    const QJsonObject allowed = runAtDesk(admin, request);
    EXPECT_TRUE(allowed.value(s("sent")).toBool()) << answerText(allowed).toStdString();
}

TEST_F(ControlRightsTest, ARequestActsAsTheDesksOperatorOrAsTheOneItNamesWithItsPassword) {
    // anna is denied only CancelPayment and ben nothing. Both have the password "pw".
    addOperator(s("anna"), qint64(1) << int(Right::CancelPayment));
    addOperator(s("ben"), 0);
    auto owing = [&](const char* host) {
        // A free PC whose guest still owes 2, so cancelpay has a payment to cancel.
        TVornClient& c = pc(s(host), csFree);
        c.setUser(s("Guest"));
        c.setAccountType(net::atAnonymous);
        c.setPrice(2);
        return requestOf({s("cancelpay"), s(host)});
    };

    // At the window the request acts as whoever is logged in there.
    runtime->setOperatorName(s("anna"));
    EXPECT_TRUE(run(owing("PC1")).value(s("error")).toString().contains(s("anna lacks the right")));
    runtime->setOperatorName(s("ben"));
    EXPECT_TRUE(run(owing("PC2")).value(s("ok")).toBool());

    // Named: the password decides, and the answer never repeats it.
    for (const auto& [name, password] :
         {std::pair{"ben", "wrong"}, std::pair{"nobody", "pw"}, std::pair{"ben", ""}}) {
        SCOPED_TRACE(name);
        const QJsonObject answer = runAs(s(name), s(password), owing("PC3"));
        EXPECT_EQ(answer.value(s("error")).toString(), s("Invalid Username or Password"));
        EXPECT_EQ(runtime->hub().VornClients().GetFromHost(s("PC3"))->Price(), 2);
        runtime->hub().VornClients().RemoveClient(
            runtime->hub().VornClients().GetFromHost(s("PC3")));
    }
    QJsonObject noPassword = owing("PC4");
    noPassword.insert(s("operator"), s("ben"));
    // A name without a password, and a password without a name, are both refused before acting.
    EXPECT_TRUE(run(noPassword).value(s("error")).toString().contains(s("no password")));
    QJsonObject noName = owing("PC4");
    noName.insert(s("operatorPassword"), s("pw"));
    EXPECT_TRUE(run(noName).value(s("error")).toString().contains(s("without --operator")));

    // What the request books carries the name of the operator it acted as; the desk's own
    // operator is back afterwards.
    runtime->setOperatorName(s("anna"));
    const QJsonObject cancelled = runAs(s("ben"), s("pw"), owing("PC5"));
    ASSERT_TRUE(cancelled.value(s("ok")).toBool()) << answerText(cancelled).toStdString();
    // The password is searched for as a quoted JSON value.
    EXPECT_FALSE(answerText(cancelled).contains(s("\"pw\"")));
    const auto rows =
        runtime->database().rows(s("select DCashier from Transactions where DHostName = "
                                   "'PC5'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), s("ben"));
    EXPECT_EQ(runtime->operatorName(), s("anna"));

    // Everyone changes their own password; another's is the administrator's to change.
    EXPECT_TRUE(runAs(s("anna"), s("pw"),
                      requestOf({s("operator"), s("passwd"), s("anna"), s("--password"), s("a2")}))
                    .value(s("ok"))
                    .toBool());
    EXPECT_TRUE(runtime->cashiers().CheckPassword(s("anna"), s("a2")));
    EXPECT_FALSE(runAs(s("anna"), s("a2"),
                       requestOf({s("operator"), s("passwd"), s("ben"), s("--password"), s("x")}))
                     .value(s("ok"))
                     .toBool());
    EXPECT_TRUE(runtime->cashiers().CheckPassword(s("ben"), s("pw")));
}

TEST_F(ControlRightsTest, HeadlessTheAdministratorActsOnlyWhileNoLoginIsAsked) {
    // Headless: the channel does not act as any logged-in operator at the desk.
    openChannel(false);
    const QJsonObject status = requestOf({s("status")});
    // With DRDWay set, a request without --operator is refused, while the administrator named with
    // its password is accepted.
    runtime->settingsStore().view().DRDWay = true;
    const QJsonObject nobody = run(status);
    EXPECT_FALSE(nobody.value(s("ok")).toBool());
    EXPECT_TRUE(nobody.value(s("error")).toString().contains(s("--operator")));
    EXPECT_TRUE(runAs(admin, s("boss-pw"), status).value(s("ok")).toBool());

    // With DRDWay cleared, a request without credentials is accepted for settings set, which the
    // rights table above shows is an administrator's command.
    runtime->settingsStore().view().DRDWay = false;
    EXPECT_TRUE(
        run(requestOf({s("settings"), s("set"), s("HourPrice"), s("4")})).value(s("ok")).toBool());
    EXPECT_DOUBLE_EQ(runtime->settingsStore().server().HourPrice, 4);
}

} // namespace
