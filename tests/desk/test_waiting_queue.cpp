// The waiting queue in the registry: entries survive a restart, identifiers stay unique and a
// freed PC is offered to the customer waiting for it first.

#include "desk/waiting_queue.h"

#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// open() builds a new Registry on the same file, so calling it again stands in for a restart that
// reads back what was written.
class WaitingQueueTest : public ::testing::Test {
protected:
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(14, 30, 0)};
    test::TempHome home;
    std::unique_ptr<platform::Registry> registry = open();

    std::unique_ptr<platform::Registry> open() {
        return std::make_unique<platform::Registry>(home.file(platform::files::Registry));
    }
};

TEST_F(WaitingQueueTest, EntriesSurviveARestartWithUniqueIds) {
    {
        WaitingQueue queue(*registry, clock);
        ASSERT_TRUE(queue.add(s("ann"), s("NA")));
        // Names are trimmed, and two entries added in the same clock tick still get different IDs.
        ASSERT_TRUE(queue.add(s("  bob "), s("PC05"))); // the same tick: another identifier
        clock.advanceSeconds(60);
        ASSERT_TRUE(queue.add(s("cem"), {}));
        QueueRefusal why = QueueRefusal::None;
        // The duplicate check ignores case, and the reason is passed back through the pointer.
        EXPECT_FALSE(queue.add(s("ANN"), {}, &why));
        EXPECT_EQ(why, QueueRefusal::AlreadyQueued);
        EXPECT_FALSE(queue.add(s("   "), {}, &why));
        EXPECT_EQ(why, QueueRefusal::EmptyName);
    }
    registry = open();
    WaitingQueue queue(*registry, clock);
    const QList<QueueEntry> all = queue.entries();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].user, s("ann"));
    // A host of "NA" is read back as no host.
    EXPECT_EQ(all[0].host, QString());
    EXPECT_EQ(all[1].user, s("bob"));
    EXPECT_EQ(all[1].host, s("PC05"));
    EXPECT_NE(all[0].id, all[1].id);
    // The third entry carries the time of its adding, 60 seconds after the first two.
    EXPECT_DOUBLE_EQ(all[2].time, clock.now());

    EXPECT_TRUE(queue.remove(all[0].id));
    // A removed ID is gone, so removing it again fails.
    EXPECT_FALSE(queue.remove(all[0].id));
    ASSERT_EQ(queue.entries().size(), 2);
    EXPECT_EQ(queue.entries()[0].user, s("bob")) << "the others stay as they were";
}

TEST_F(WaitingQueueTest, AFreedPcIsOfferedToItsOwnCustomerFirst) {
    WaitingQueue queue(*registry, clock);
    // An empty queue offers no one.
    EXPECT_FALSE(queue.offerFor(s("PC05")));
    queue.add(s("ann"), {});
    clock.advanceSeconds(1);
    queue.add(s("bob"), s("PC07"));
    clock.advanceSeconds(1);
    queue.add(s("cem"), s("PC05"));

    // The customer waiting for this PC wins over earlier customers with no PC or another PC.
    EXPECT_EQ(queue.offerFor(s("PC05"))->user, s("cem"));
    EXPECT_EQ(queue.offerFor(s("PC07"))->user, s("bob"));
    EXPECT_EQ(queue.offerFor(s("PC01"))->user, s("ann")) << "else the first in the queue";
}

TEST_F(WaitingQueueTest, AnEntryIsTheStoredRecord) {
    QueueEntry e{s("ann"), s("PC05"), 123456u, platform::encodeDate(2026, 5, 9)};
    const QByteArray bytes = e.encode();
    ASSERT_EQ(bytes.size(), QueueEntry::RecordSize);
    // Texts are stored length first: byte 0 holds 3 and is followed by the name, and the host's
    // length, 4, sits at byte 256.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes.mid(1, 3), QByteArray("ann"));
    EXPECT_EQ(bytes[256], 4);
    const QueueEntry back = QueueEntry::decode(bytes);
    EXPECT_EQ(back.user, e.user);
    EXPECT_EQ(back.host, e.host);
    EXPECT_EQ(back.id, e.id);
    EXPECT_EQ(back.time, e.time);
}

} // namespace
