/*
 * Tests the print desk of a started server against an in-memory spooler. The monitor holds the
 * watched queue and raises printRequest for held jobs from listed PCs. After the answer, it either
 * lets the job print and books its pages to that PC, or cancels it. The fixture does four things:
 * it enables monitoring, price and confirmation through setting assignments; it gives the runtime
 * a factory that connects to the test's own spooler; it registers two PCs; and it waits until the
 * queue is held. Tests submit and advance jobs on the spooler and poll with runUntil, because the
 * monitor looks at the queue on its own thread.
 */
#include "desk/control_commands.h"
#include "desk/orders.h"
#include "desk/print_commands.h"
#include "desk/print_desk.h"
#include "printing/memory_spooler.h"
#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace lanora::desk {
namespace {

using printing::JobState;
using test::s;

// Must match the PrinterInfo assignment in SetUp, or the monitor would watch another queue and
// server.holds(Queue) would never become true.
const QString Queue = QStringLiteral("counter");

// A server whose print monitoring watches a print server held by the test, with a price
// per page and confirmation, and two PCs.
class PrintDeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        LANORA_REQUIRE_PRIVATE_NETWORK();
        test::application(); // before the monitor's thread posts its first look
        desk::RuntimeOptions options = test::runtimeOptions(home);
        // The 0.25 price is where every total below comes from: 4 pages cost 1.00 and 6 pages cost
        // 1.50.
        options.settingAssignments << s("PrinterInfo=counter") << s("PrintMonitor=1")
                                   << s("PrintPrice=0.25") << s("PrintConfirm=1");
        // The factory captures the fixture, so every connection the runtime opens reaches the same
        // MemorySpooler the tests submit to and inspect.
        options.printSpooler = [this] { return server.connect(); };
        runtime = std::make_unique<ServerRuntime>(options, clock);
        // Nothing below may touch the hub or the print desk unless start succeeded; error() says
        // why it failed.
        ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
        for (const char* host : {"PC03", "PC05"}) {
            sessions::TVornClient* pc = runtime->hub().VornClients().Add(s(host));
            pc->setIp(s("127.0.0.%1").arg(runtime->hub().VornClients().Count() + 2));
        }
        desk = &runtime->printDesk();
        // Every request is kept in arrival order, so tests can wait on asked.size() and check
        // which PC the job's origin resolved to.
        QObject::connect(desk, &PrintDesk::printRequest,
                         [this](const PrintRequest& r) { asked.append(r); });
        ASSERT_TRUE(desk->monitoring());
        // The hold is placed from the monitor's thread, so each test starts submitting only once
        // the queue is already held.
        ASSERT_TRUE(test::runUntil([this] { return server.holds(Queue); }));
        // Registers the print verbs on the local table that run() and the control-channel test
        // execute against.
        addPrintCommands(table, *runtime);
    }

    // What an owner has been charged: the order book's lines for that PC name.
    QList<OrderLine> lines(const char* owner) const {
        return orderBook(*runtime).OwnerOrders(s(owner));
    }
    // Reads a job's current state straight from the spooler: Held while waiting, Pending once let
    // go, Canceled after a refusal.
    JobState state(int id) const { return server.peek(Queue, id)->state; }
    // Parses a JSON literal into the request object; text that fails to parse would reach execute
    // as an empty object.
    QJsonObject run(const char* json) {
        return table.execute(QJsonDocument::fromJson(json).object());
    }

    // Starts at a fixed noon and moves only when a test sets it.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    // Declared before runtime, so it is destroyed after it, since members are destroyed in reverse
    // order.
    printing::MemorySpooler server; // outlives the runtime, whose monitor reads it
    std::unique_ptr<ServerRuntime> runtime;
    PrintDesk* desk = nullptr;
    ControlCommands table;
    QList<PrintRequest> asked;
};

TEST_F(PrintDeskTest, AnAllowedJobIsChargedToItsPcAsItsPagesGrow) {
    const int id = server.submit(Queue, s("127.0.0.4"), 4); // PC05 by address
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked.first().host, s("PC05"));
    // With PrintConfirm on, the job stays held in the spooler until the desk gets an answer.
    EXPECT_EQ(state(id), JobState::Held);
    EXPECT_TRUE(lines("PC05").isEmpty()); // nothing is charged before the answer

    // answer succeeds only for a job still waiting; the first call takes it out of the waiting
    // set, so the repeat returns false.
    ASSERT_TRUE(desk->answer(id, true));
    EXPECT_FALSE(desk->answer(id, true)); // answered once
    // Booking happens when the monitor next looks at the queue, not inside answer, so the test
    // polls for it.
    ASSERT_TRUE(test::runUntil([&] { return !lines("PC05").isEmpty(); }));
    QList<OrderLine> booked = lines("PC05");
    ASSERT_EQ(booked.size(), 1);
    EXPECT_EQ(booked.first().item, PrintDesk::PrintItem);
    EXPECT_EQ(booked.first().quantity, 4);
    // 4 pages at 0.25 each.
    EXPECT_DOUBLE_EQ(booked.first().total, 1.00);

    // The job grows to 6 pages without finishing; the desk must update its existing line rather
    // than add a second one.
    server.progress(Queue, id, 6, false);
    ASSERT_TRUE(test::runUntil([&] { return lines("PC05").first().quantity == 6; }));
    // 6 pages at 0.25 gives 1.50, still in a single line.
    EXPECT_DOUBLE_EQ(lines("PC05").first().total, 1.50);
    EXPECT_EQ(lines("PC05").size(), 1);
    EXPECT_TRUE(desk->waiting().isEmpty());
}

TEST_F(PrintDeskTest, RefusedEmptyAndStrangersJobsAreNeverCharged) {
    // The origin is written UNC-style with leading backslashes, which the desk strips to find the
    // PC.
    const int refused = server.submit(Queue, s("\\\\PC03"), 3);
    const int empty = server.submit(Queue, s("PC05"), 0);
    // "laptop" matches no listed PC name or address.
    const int stranger = server.submit(Queue, s("laptop"), 9);
    // Only the two jobs from known PCs raise a question; the stranger's job is never asked about.
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked.first().host, s("PC03")); // "\\PC03" is the PC named PC03
    // Prints unasked: the monitor lets it go in its own time, not necessarily before it asks.
    EXPECT_TRUE(test::runUntil([&] { return state(stranger) == JobState::Pending; }));
    ASSERT_TRUE(desk->answer(refused, false));
    // Allowed, but with zero pages there is nothing to charge.
    ASSERT_TRUE(desk->answer(empty, true));
    ASSERT_TRUE(test::runUntil([&] { return state(refused) == JobState::Canceled; }));
    server.progress(Queue, stranger, 9, true);
    server.progress(Queue, empty, 0, true);
    // Finishing the remaining jobs empties the active list; the refused one is already canceled.
    ASSERT_TRUE(test::runUntil([&] { return server.activeJobs(Queue)->isEmpty(); }));
    // A few more looks at the queue after everything settled.
    test::runUntil([] { return false; }, 1500);
    EXPECT_TRUE(lines("PC03").isEmpty());
    EXPECT_TRUE(lines("PC05").isEmpty());
    // No owner of any kind is left with unpaid orders.
    EXPECT_TRUE(orderBook(*runtime).UnpaidOwners().isEmpty());
}

TEST_F(PrintDeskTest, AJobIdRepeatedAfterASpoolerRestartBooksANewLine) {
    // Changed on the running settings store; the test expects the next job to be booked with no
    // question asked.
    runtime->settingsStore().server().PrintConfirm = false; // allowed without a question
    server.submit(Queue, s("PC03"), 2, s("a"), 1000);
    ASSERT_TRUE(test::runUntil([&] { return lines("PC03").size() == 1; }));
    // After MarkPaid, the earlier line no longer counts among PC03's orders, so a single line
    // below can only be the new job's.
    orderBook(*runtime).MarkPaid(s("PC03"));
    server.restart();
    server.submit(Queue, s("PC03"), 3, s("b"), 2000); // the same id, another job
    ASSERT_TRUE(test::runUntil([&] { return lines("PC03").size() == 1; }));
    // Three pages proves a fresh line for the new job, not the old 2-page line picked up again
    // under the reused id.
    EXPECT_EQ(lines("PC03").first().quantity, 3);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(PrintDeskTest, WithoutAPriceNothingIsBookedButTheQuestionIsStillAsked) {
    // A zero price skips booking only; the question is still asked.
    runtime->settingsStore().server().PrintPrice = 0;
    const int id = server.submit(Queue, s("PC03"), 4);
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 1; }));
    ASSERT_TRUE(desk->answer(id, true));
    server.progress(Queue, id, 4, true);
    ASSERT_TRUE(test::runUntil([&] { return server.activeJobs(Queue)->isEmpty(); }));
    // Gives the monitor extra looks, so a late booking would show up before the check.
    test::runUntil([] { return false; }, 1500);
    EXPECT_TRUE(lines("PC03").isEmpty());
}

TEST_F(PrintDeskTest, AnUnreachablePrintServerIsReportedAndNothingIsDecided) {
    QString reason;
    // Keeps the latest reason reported through the signal.
    QObject::connect(desk, &PrintDesk::problemChanged, [&](const QString& why) { reason = why; });
    server.setUnreachable(true);
    server.submit(Queue, s("PC03"), 4);
    ASSERT_TRUE(test::runUntil([&] { return !reason.isEmpty(); }));
    EXPECT_EQ(desk->problem(), reason);
    // While the spooler cannot be reached, no job is seen, so nothing is asked.
    EXPECT_TRUE(asked.isEmpty());
    server.setUnreachable(false);
    // Once the server is reachable again, the problem clears to an empty string and the held job
    // is then asked about.
    ASSERT_TRUE(test::runUntil([&] { return desk->problem().isEmpty(); }));
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 1; }));
}

TEST_F(PrintDeskTest, TheControlChannelAnswersWaitingJobs) {
    const int allowed = server.submit(Queue, s("PC03"), 2, s("cv.pdf"));
    const int refused = server.submit(Queue, s("PC05"), 1);
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 2; }));
    // Lists the waiting jobs in the order they were submitted, each with job id, host and document
    // name.
    const QJsonObject jobs = run(R"({"cmd":"print jobs"})");
    ASSERT_TRUE(jobs[u"ok"].toBool());
    EXPECT_TRUE(jobs[u"monitoring"].toBool());
    const QJsonArray waiting = jobs[u"waiting"].toArray();
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_EQ(waiting[0][u"job"].toInt(), allowed);
    EXPECT_EQ(waiting[0][u"host"].toString(), s("PC03"));
    EXPECT_EQ(waiting[0][u"document"].toString(), s("cv.pdf"));

    // The cases run in order, so the repeated allow fails because the first one took the job. The
    // others fail for an unknown id, a non-numeric id and a switch that is neither on nor off.
    const struct {
        QString request;
        bool ok;
    } cases[] = {
        {s(R"({"cmd":"print allow","args":["%1"]})").arg(allowed), true},
        {s(R"({"cmd":"print allow","args":["%1"]})").arg(allowed), false}, // answered already
        {s(R"({"cmd":"print refuse","args":["%1"]})").arg(refused), true},
        {s(R"({"cmd":"print refuse","args":["999"]})"), false},
        {s(R"({"cmd":"print allow","args":["x"]})"), false},
        {s(R"({"cmd":"print monitor","args":["maybe"]})"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            table.execute(QJsonDocument::fromJson(c.request.toUtf8()).object())[u"ok"].toBool(),
            c.ok)
            << qPrintable(c.request);
    ASSERT_TRUE(test::runUntil([&] { return lines("PC03").size() == 1; }));
    EXPECT_EQ(state(refused), JobState::Canceled);

    // Switching off through the channel releases the hold and also saves PrintMonitor as false in
    // the settings.
    const QJsonObject off = run(R"({"cmd":"print monitor","args":["off"]})");
    ASSERT_TRUE(off[u"ok"].toBool());
    EXPECT_FALSE(off[u"monitoring"].toBool());
    EXPECT_FALSE(server.holds(Queue));
    EXPECT_FALSE(runtime->settingsStore().server().PrintMonitor);
}

TEST_F(PrintDeskTest, SwitchingMonitoringOffLetsTheQueuePrintAgain) {
    // In each call here, the result tells whether monitoring is on afterwards: false when switched
    // off, false with no printer, true with the queue.
    EXPECT_FALSE(desk->setMonitor(false, Queue));
    EXPECT_FALSE(server.holds(Queue));
    EXPECT_FALSE(desk->setMonitor(true, QString())); // no printer chosen
    EXPECT_TRUE(desk->setMonitor(true, Queue));
    ASSERT_TRUE(test::runUntil([&] { return server.holds(Queue); }));
    desk->serverStopping(); // the server going down keeps the queue holding
    EXPECT_TRUE(server.holds(Queue));
}

} // namespace
} // namespace lanora::desk
