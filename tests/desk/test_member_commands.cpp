// The member commands of the control channel on a started server. The server binds its
// ports: skips outside scripts/netns-run.

#include "desk/control_commands.h"
#include "desk/member_commands.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "platform/datetime.h"
#include "sessions/vorn_client.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;

namespace {

using lanora::test::s;

// The fixture runs on a started server runtime, and its command table holds the member commands
// bound to that runtime.
class MemberCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;

    void SetUp() override {
        StartedRuntime::SetUp();
        // When the runtime did not start, the table is left empty and no member commands are
        // registered.
        if (!started())
            return;
        addMemberCommands(table, *runtime);
    }

    // The JSON text is parsed into an object and run through the table; text that fails to parse
    // gives an empty object.
    QJsonObject run(const char* json) {
        return table.execute(QJsonDocument::fromJson(json).object());
    }
    // Member bob, with 30 minutes, in session at PC1; nullptr when he could not be made.
    sessions::TVornClient* bobInSessionAtPc1() {
        // Adds bob with 30 minutes through the command itself, then puts a client named PC1 on the
        // hub as running with bob logged in as a member, so tests can see what the commands do to
        // a live session.
        if (!run(R"({"cmd":"member","args":["add","bob"],"password":"pw","minutes":"30"})")
                 .value(s("ok"))
                 .toBool())
            return nullptr;
        sessions::TVornClient* pc = runtime->hub().VornClients().Add(s("PC1"));
        pc->setStatus(csRunning);
        pc->setUser(s("bob"));
        pc->setAccountType(net::atMember);
        return pc;
    }
};

TEST_F(MemberCommandsTest, AddShowsTheMemberWithoutItsPassword) {
    const QJsonObject added =
        run(R"({"cmd":"member","args":["add","alice"],"password":"s3cret","minutes":"90",
               "playpay":true,"price-type":"member","member-price":"4.5","discount":"10",
               "expires":"2026-12-31"})");
    // On failure the whole answer is printed, error text included.
    ASSERT_TRUE(added.value(s("ok")).toBool()) << QJsonDocument(added).toJson().constData();
    // The plain password must appear nowhere in the answer, neither in the add reply nor in the
    // later show.
    EXPECT_FALSE(QJsonDocument(added).toJson().contains("s3cret"));
    EXPECT_EQ(added.value(s("paymentType")).toString(), s("playpay"));
    EXPECT_EQ(added.value(s("priceType")).toString(), s("member"));
    EXPECT_EQ(added.value(s("remainMinutes")).toInt(), 90);
    EXPECT_EQ(added.value(s("memberPrice")).toDouble(), 4.5);
    EXPECT_EQ(added.value(s("expires")).toString(), s("2026-12-31"));
    EXPECT_EQ(added.value(s("created")).toString(), s("2026-05-09"));
    // Only the stored hash holds the password, and it must match the plain text that was given.
    EXPECT_TRUE(memberPasswordMatches(findMember(runtime->database(), s("alice"))->PasswordHash,
                                      s("s3cret"), true));

    const QJsonObject shown = run(R"({"cmd":"member","args":["show","alice"]})");
    EXPECT_EQ(shown.value(s("name")).toString(), s("alice"));
    EXPECT_FALSE(QJsonDocument(shown).toJson().contains("s3cret"));

    struct Refusal {
        const char* json;
        const char* reason;
    } refusals[] = {
        {R"({"cmd":"member","args":["add","ALICE"],"password":"x"})", "Username already exists"},
        {R"({"cmd":"member","args":["add","bob"]})", "must not be empty"},
        {R"({"cmd":"member","args":["add","bob"],"password":"x","price-type":"cheap"})",
         "price type"},
        {R"({"cmd":"member","args":["add","bob"],"password":"x","discount":"120"})", "discount"},
        {R"({"cmd":"member","args":["show","bob"]})", "No member named bob"},
    };
    // Each refusal must answer ok false with an error containing the expected fragment, and must
    // not echo the password "x" back.
    for (const Refusal& r : refusals) {
        const QJsonObject answer = run(r.json);
        EXPECT_FALSE(answer.value(s("ok")).toBool()) << r.json;
        EXPECT_TRUE(answer.value(s("error")).toString().contains(s(r.reason)))
            << r.json << " -> " << answer.value(s("error")).toString().toStdString();
        EXPECT_FALSE(QJsonDocument(answer).toJson().contains("\"x\"")) << r.json;
    }
}

TEST_F(MemberCommandsTest, AddTimeReachesTheRunningSessionAndCollectSettlesTheDebt) {
    sessions::TVornClient* pc = bobInSessionAtPc1();
    ASSERT_NE(pc, nullptr);
    // The session starts with 30 minutes on the PC.
    pc->setTotalTime(30);

    QJsonObject answer =
        run(R"({"cmd":"member","args":["addtime","bob","60"],"cost":"5","collect":"3"})");
    ASSERT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    // Worked out: 30 + 60 = 90 minutes, and a cost of 5 with 3 collected leaves a debt of 5 - 3 =
    // 2; the running session at PC1 is given the same 90 minutes.
    EXPECT_EQ(answer.value(s("remainMinutes")).toInt(), 90);
    EXPECT_EQ(answer.value(s("debt")).toDouble(), 2);
    EXPECT_EQ(answer.value(s("onlineAt")).toString(), s("PC1"));
    EXPECT_EQ(pc->TotalTime(), 90);

    answer = run(R"({"cmd":"member","args":["collect","bob","30"]})");
    // Collecting 30 against a debt of 2 leaves 2 - 30 = -28, so the debt may go below zero.
    EXPECT_EQ(answer.value(s("debt")).toDouble(), -28);
    answer = run(R"({"cmd":"member","args":["addtime","bob","-20"],"cost":"0"})");
    // Negative minutes take time away: 90 - 20 = 70.
    EXPECT_EQ(answer.value(s("remainMinutes")).toInt(), 70);
    // addtime without a cost is refused, even though a cost of 0 is accepted.
    EXPECT_FALSE(run(R"({"cmd":"member","args":["addtime","bob","10"]})")
                     .value(s("ok"))
                     .toBool()); // no --cost
    EXPECT_FALSE(
        run(R"({"cmd":"member","args":["collect","nobody","1"]})").value(s("ok")).toBool());
}

// Where a member is in session is the database's word, shared by every branch; a claim left
// by a branch that was lost is freed by the administrator.
TEST_F(MemberCommandsTest, ShowSaysWhereTheMemberIsInSessionAndReleaseFreesAStuckClaim) {
    sessions::TVornClient* pc = bobInSessionAtPc1();
    ASSERT_NE(pc, nullptr);
    // The session is given a start time from the runtime's clock, after which show reports this
    // runtime's branch and PC1 as where bob is in session.
    pc->setStartTime(runtime->clock().now());
    QJsonObject shown = run(R"({"cmd":"member","args":["show","bob"]})");
    EXPECT_EQ(shown.value(s("sessionBranch")).toString(), runtime->branch());
    EXPECT_EQ(shown.value(s("sessionHost")).toString(), s("PC1"));

    // Ending the session clears the claim, so show then reports an empty branch.
    pc->ResetSession(false);
    EXPECT_EQ(run(R"({"cmd":"member","args":["show","bob"]})").value(s("sessionBranch")), s(""))
        << "the session ended";

    // Writes a claim from another branch straight into the database; bob is the only member, so
    // the update reaches his row alone.
    runtime->database().exec(
        s("update Customers set DSessionBranch = 'Harbour', DSessionHost = 'H-PC4'"));
    const QJsonObject released = run(R"({"cmd":"member","args":["release","bob"]})");
    ASSERT_TRUE(released.value(s("ok")).toBool()) << QJsonDocument(released).toJson().constData();
    // release answers with the branch and host it freed, and show then reports no branch.
    EXPECT_EQ(released.value(s("branch")).toString(), s("Harbour"));
    EXPECT_EQ(released.value(s("host")).toString(), s("H-PC4"));
    EXPECT_EQ(run(R"({"cmd":"member","args":["show","bob"]})").value(s("sessionBranch")), s(""));
    EXPECT_FALSE(run(R"({"cmd":"member","args":["release","nobody"]})").value(s("ok")).toBool());
}

TEST_F(MemberCommandsTest, EditListDeleteAndTheDebtReport) {
    // Sets up alice with a debt of 2 (cost 5, collected 3) and a second member, ABC, for the
    // rename clash.
    for (const char* json :
         {R"({"cmd":"member","args":["add","alice"],"password":"pw"})",
          R"({"cmd":"member","args":["add","ABC"],"password":"pw"})",
          R"({"cmd":"member","args":["addtime","alice","60"],"cost":"5","collect":"3"})"})
        ASSERT_TRUE(run(json).value(s("ok")).toBool()) << json;

    QJsonObject answer =
        run(R"({"cmd":"member","args":["edit","alice"],"name":"Alicia","password":"n3w",
               "active":"false","paymentType":"playpay","priceType":"member","memberPrice":"3",
               "remainMinutes":"15","usedMinutes":"7","expires":"2026-12-31",
               "lastName":"Doe","memo":"regular"})");
    ASSERT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    // The new password is not echoed, and the answer reports the member as it now stands, debt
    // included.
    EXPECT_FALSE(QJsonDocument(answer).toJson().contains("n3w"));
    const std::pair<const char*, QJsonValue> shown[] = {
        {"name", s("Alicia")},
        {"active", false},
        {"paymentType", s("playpay")},
        {"priceType", s("member")},
        {"memberPrice", 3.0},
        {"remainMinutes", 15},
        {"usedMinutes", 7},
        {"expires", s("2026-12-31")},
        {"lastName", s("Doe")},
        {"memo", s("regular")},
        {"debt", 2.0},
    };
    for (const auto& [field, value] : shown)
        EXPECT_EQ(answer.value(s(field)), value) << field;
    EXPECT_TRUE(memberPasswordMatches(findMember(runtime->database(), s("Alicia"))->PasswordHash,
                                      s("n3w"), true));

    struct Refusal {
        const char* json;
        const char* reason;
    } refusals[] = {
        {R"({"cmd":"member","args":["edit","Alicia"],"name":"abc"})", "Username already exists"},
        {R"({"cmd":"member","args":["edit","Alicia"],"active":"maybe"})", "true or false"},
        {R"({"cmd":"member","args":["edit","Alicia"],"paymentType":"later"})", "payment type"},
        {R"({"cmd":"member","args":["edit","Alicia"],"bogus":"1"})", "does not take --bogus"},
        {R"({"cmd":"member","args":["edit","nobody"],"memo":"x"})", "No member named nobody"},
    };
    for (const Refusal& r : refusals) {
        const QJsonObject refused = run(r.json);
        EXPECT_FALSE(refused.value(s("ok")).toBool()) << r.json;
        EXPECT_TRUE(refused.value(s("error")).toString().contains(s(r.reason)))
            << r.json << " -> " << refused.value(s("error")).toString().toStdString();
    }

    answer = run(R"({"cmd":"member","args":["list"],"search":"al"})");
    // The search "al" finds Alicia but not ABC, so it ignores case.
    ASSERT_EQ(answer.value(s("count")).toInt(), 1);
    EXPECT_EQ(answer.value(s("members")).toArray().at(0)[u"name"].toString(), s("Alicia"));
    answer = run(R"({"cmd":"debts"})");
    // Only Alicia owes anything, and the report's total is her debt of 2.
    EXPECT_EQ(answer.value(s("count")).toInt(), 1);
    EXPECT_EQ(answer.value(s("total")).toDouble(), 2);

    // The member goes; what it bought stays in the journal.
    answer = run(R"({"cmd":"member","args":["delete","Alicia"]})");
    ASSERT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    EXPECT_EQ(run(R"({"cmd":"member","args":["list"]})").value(s("count")).toInt(), 1);
    // One member remains, and the single journal row from the earlier addtime is kept.
    EXPECT_EQ(runtime->database().scalar(s("select count(*) from Transactions"))->toInt(), 1);
}

// The running server hands a typed account to the front desk's handlers.
TEST_F(MemberCommandsTest, TheServerAnswersAnAccountTypedOnAPc) {
    ASSERT_TRUE(run(R"({"cmd":"member","args":["add","bob"],"password":"pw","minutes":"30"})")
                    .value(s("ok"))
                    .toBool());
    sessions::TVornClient* pc = runtime->hub().VornClients().Add(s("PC1"));
    // PC1 starts free, as before anyone has logged in.
    pc->setStatus(csFree);
    net::TClientData rec;
    rec.Command = net::cmLoginRequest;
    rec.Info.User = net::THostName::fromText(s("bob"));
    rec.Info.Password = net::THostName::fromText(s("pw"));
    // The login request goes through the hub's own command handling, which puts bob on PC1 as a
    // member with the 30 minutes from his balance.
    runtime->hub().DoCommands(*pc, rec);
    EXPECT_EQ(pc->User(), s("bob"));
    EXPECT_EQ(pc->AccountType(), net::atMember);
    EXPECT_EQ(pc->TotalTime(), 30);
}

} // namespace
