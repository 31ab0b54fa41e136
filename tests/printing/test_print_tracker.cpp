/*
 * Drives PrintTracker by hand against an in-memory spooler, with Desk acting as the monitor for
 * one queue. Each look gathers the active jobs plus any job that finished since the previous look.
 * It passes them to the tracker together with a rule for which machines are client PCs and whether
 * to ask first. It then records the jobs asked about and the charges, and carries out the releases
 * and cancels. Answers go to the tracker by the job's key before the spooler is told. The tests
 * cover holding, charging as pages grow, refusal, filtering by origin, and keys that differ after
 * a spooler restart.
 */
#include "printing/memory_spooler.h"
#include "printing/print_tracker.h"

#include <QSet>

#include <gtest/gtest.h>

namespace lanora::printing {
namespace {

const QString Queue = QStringLiteral("counter");

// The desk's side of one queue, driven by hand: each look reads the spooler as the monitor
// would and carries out what the tracker decided.
struct Desk {
    MemorySpooler spooler;
    PrintTracker tracker;
    // A job counts as a client's only when jobMachine reduces its host to one of these names.
    // "\\\\PC05" qualifies; "laptop" does not.
    QSet<QString> clients{QStringLiteral("PC03"), QStringLiteral("PC05")};
    // Passed to each look: true asks before a client job prints, while false lets it print and
    // charges it at once.
    bool confirm = true;
    // Every job the tracker asked about and every charge, in the order they came.
    QList<PrintJob> asked, charged;
    // Ids that were active at the previous look, used to find jobs that finished in between.
    QSet<int> lastActive;

    // New jobs are held from the start, so client jobs wait for a decision.
    Desk() { spooler.holdNewJobs(Queue, true); }

    void look() {
        QList<PrintJob> seen = *spooler.activeJobs(Queue);
        QSet<int> active;
        for (const PrintJob& j : seen)
            active.insert(j.id);
        // A job that has left the active list is looked up once more. If it finished, its final
        // state is passed on, so its last page count can still be charged.
        for (const int id : std::as_const(lastActive))
            if (!active.contains(id))
                if (const auto last = spooler.job(Queue, id); last && last->finished())
                    seen.append(*last);
        lastActive = active;
        const auto isClient = [this](const PrintJob& j) {
            return clients.contains(jobMachine(j.host));
        };
        const PrintTracker::Step step = tracker.look(seen, isClient, confirm);
        asked += step.ask;
        charged += step.charge;
        for (const PrintJob& j : step.release)
            spooler.release(Queue, j.id);
        for (const PrintJob& j : step.cancel)
            spooler.cancel(Queue, j.id);
    }
    void answer(int id, bool allow) {
        // tracker.answer takes the job's key and gives no value for a job that was already
        // answered. The spooler is told only after the tracker has accepted the answer.
        const auto job = tracker.answer(spooler.peek(Queue, id)->key(), allow);
        ASSERT_TRUE(job);
        if (allow)
            spooler.release(Queue, id);
        else
            spooler.cancel(Queue, id);
    }
    JobState state(int id) const { return spooler.peek(Queue, id)->state; }
};

TEST(PrintTracker, AllowedJobIsChargedAsItsPagesGrowAndOnlyThen) {
    Desk desk;
    const int id = desk.spooler.submit(Queue, QStringLiteral("PC03"), 4);
    desk.look();
    ASSERT_EQ(desk.asked.size(), 1);
    EXPECT_EQ(desk.state(id), JobState::Held); // nothing prints before the answer
    EXPECT_TRUE(desk.charged.isEmpty());

    desk.answer(id, true);
    EXPECT_EQ(desk.state(id), JobState::Pending);
    desk.look();
    ASSERT_EQ(desk.charged.size(), 1);
    EXPECT_EQ(desk.charged.last().chargedPages(), 4);
    desk.look(); // the same count again books nothing more
    EXPECT_EQ(desk.charged.size(), 1);

    // Pages growing from 4 to 6 give a second charge with the same key and the new total of 6.
    desk.spooler.progress(Queue, id, 6, false);
    desk.look();
    ASSERT_EQ(desk.charged.size(), 2);
    EXPECT_EQ(desk.charged.last().chargedPages(), 6);
    EXPECT_EQ(desk.charged.last().key(), desk.charged.first().key());

    // Finished between two looks: its last count still arrives, once; then it is forgotten.
    desk.spooler.progress(Queue, id, 7, true);
    desk.look();
    ASSERT_EQ(desk.charged.size(), 3);
    EXPECT_EQ(desk.charged.last().chargedPages(), 7);
    // After the finished job's last count is charged, the next look no longer sees it, and the
    // tracker drops it.
    desk.look();
    EXPECT_EQ(desk.charged.size(), 3);
    EXPECT_EQ(desk.tracker.known(), 0);
}

TEST(PrintTracker, RefusedJobIsCancelledAndNeverCharged) {
    Desk desk;
    const int id = desk.spooler.submit(Queue, QStringLiteral("PC03"), 4);
    desk.look();
    desk.answer(id, false);
    EXPECT_TRUE(desk.tracker.isRefused(desk.spooler.peek(Queue, id)->key()));
    EXPECT_FALSE(desk.tracker.answer(desk.spooler.peek(Queue, id)->key(), true)); // answered
    desk.look();
    // The first look still passes the cancelled job in as finished, because it was active before.
    // The second look no longer sees it.
    desk.look();
    EXPECT_EQ(desk.state(id), JobState::Canceled);
    EXPECT_TRUE(desk.charged.isEmpty());
    // Gone from the queue, the refusal is forgotten rather than kept for ever.
    EXPECT_EQ(desk.tracker.known(), 0);
}

TEST(PrintTracker, JobsAreDecidedOneByOneByWhereTheyCameFrom) {
    Desk desk;
    desk.confirm = true;
    const int first = desk.spooler.submit(Queue, QStringLiteral("PC03"), 2);
    const int second = desk.spooler.submit(Queue, QStringLiteral("\\\\PC05"), 1);
    const int stranger = desk.spooler.submit(Queue, QStringLiteral("laptop"), 9);
    // A client job of 0 pages is asked about like any other.
    const int empty = desk.spooler.submit(Queue, QStringLiteral("PC05"), 0);
    desk.look();
    // Every PC's job is asked about, not only the first in the queue; a stranger's prints.
    ASSERT_EQ(desk.asked.size(), 3);
    EXPECT_EQ(desk.asked.at(1).id, second);
    // The three client jobs wait, while the stranger's job is released rather than held.
    EXPECT_EQ(desk.tracker.waiting().size(), 3);
    EXPECT_EQ(desk.state(stranger), JobState::Pending);
    EXPECT_EQ(desk.state(first), JobState::Held);

    desk.answer(second, true);
    desk.answer(empty, true);
    desk.look();
    ASSERT_EQ(desk.charged.size(), 1); // a job of 0 pages is not charged
    EXPECT_EQ(jobMachine(desk.charged.first().host), QStringLiteral("PC05"));
    // The stranger's job finishes with 9 pages, yet it is not charged.
    desk.spooler.progress(Queue, stranger, 9, true);
    desk.look();
    EXPECT_EQ(desk.charged.size(), 1); // nor is a stranger's
    // Only the first job is still waiting, since both PC05 jobs have been answered.
    EXPECT_EQ(desk.tracker.waiting().size(), 1);
}

TEST(PrintTracker, WithoutConfirmationHeldJobsPrintAtOnceAndAreCharged) {
    Desk desk;
    desk.confirm = false;
    const int id = desk.spooler.submit(Queue, QStringLiteral("PC03"), 3);
    desk.look();
    // Without confirmation nothing is asked: the held job is released and its 3 pages are charged
    // in the same look.
    EXPECT_TRUE(desk.asked.isEmpty());
    EXPECT_EQ(desk.state(id), JobState::Pending);
    ASSERT_EQ(desk.charged.size(), 1);
}

TEST(PrintTracker, ARepeatedIdAfterASpoolerRestartIsAnotherJob) {
    Desk desk;
    desk.confirm = false;
    // The two jobs differ only in the value passed last, 1000 here and 2000 after the restart.
    const int before = desk.spooler.submit(Queue, QStringLiteral("PC03"), 2, {}, 1000);
    desk.look();
    desk.spooler.restart();
    desk.spooler.holdNewJobs(Queue, true);
    const int after = desk.spooler.submit(Queue, QStringLiteral("PC03"), 2, {}, 2000);
    // After the restart the id is reused, so the id alone cannot tell the two jobs apart.
    ASSERT_EQ(before, after);
    desk.look();
    ASSERT_EQ(desk.charged.size(), 2);
    // The keys differ both when compared and as text.
    EXPECT_NE(desk.charged.at(0).key(), desk.charged.at(1).key());
    EXPECT_NE(desk.charged.at(0).key().text(), desk.charged.at(1).key().text());
}

} // namespace
} // namespace lanora::printing
