// Saved sessions: restore at start, reading back, the relogin check and session names.
#include "test_session_owner.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::test;
using platform::RegRoot;
using sessions::SessionStore;
using sessions::TSureRec;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

constexpr double Minute = 1.0 / (24 * 60);

// put writes an encoded record straight into the store key under the host's name, just as a saved
// session would look.
class SessionStoreTest : public ::testing::Test {
protected:
    SessionOwner owner;

    void put(const QString& host, const TSureRec& rec) {
        ASSERT_TRUE(owner.registry.writeBinary(RegRoot::CurrentUser, SessionStore::StoreKey, host,
                                               rec.encode()));
    }
    // Records default to version 15; version 14 records are the ones restore and ReadReg drop.
    TSureRec record(const QString& host, qint32 version = 15) {
        TSureRec rec;
        rec.Host = net::ShortString<30>::fromText(host);
        rec.Version = version;
        return rec;
    }
    QStringList storedHosts() const {
        return owner.registry.valueNames(RegRoot::CurrentUser, SessionStore::StoreKey);
    }
};

// Restore rebuilds only valid records for hosts not yet in the list, returns how many it added,
// and deletes old-version, truncated and non-binary values, while a record for a PC already listed
// is kept but not restored.
TEST_F(SessionStoreTest, RestoreRebuildsUnreachableClientsAndDropsForeignRecords) {
    const double now = owner.clockValue.now();
    TSureRec paused = record(QStringLiteral("PC-A"));
    // The padded user comes back trimmed as Guest.
    paused.User = net::ShortString<30>::fromText(QStringLiteral("  Guest  "));
    paused.IP = net::ShortString<15>::fromText(QStringLiteral("10.0.0.9"));
    paused.Mac = net::TMacAdStr::fromText(QStringLiteral("00-11-22-33-44-0A"));
    paused.AccountType = net::atAnonymous;
    paused.StartTime = now - 30 * Minute;
    paused.PauseTime = now - 10 * Minute;
    paused.LastTime = now - 11 * Minute;
    paused.PausedSec = 60;
    paused.Price = 2.5;
    paused.TotalTime = 45;
    paused.Clientver = net::ShortString<10>::fromText(QStringLiteral("4.0.37"));
    put(QStringLiteral("PC-A"), paused);
    put(QStringLiteral("PC-OLD"), record(QStringLiteral("PC-OLD"), 14));
    sessions::TVornClient& live = addPc(owner, QStringLiteral("PC-LIVE"), csRunning);
    put(QStringLiteral("PC-LIVE"), record(QStringLiteral("PC-LIVE")));
    // A binary value cut to its first 2000 bytes is not read as a record and is deleted.
    owner.registry.writeBinary(RegRoot::CurrentUser, SessionStore::StoreKey,
                               QStringLiteral("PC-SHORT"), paused.encode().left(2000));
    owner.registry.writeString(RegRoot::CurrentUser, SessionStore::StoreKey,
                               QStringLiteral("PC-TEXT"), QStringLiteral("not a record"));

    EXPECT_EQ(owner.store.restore(owner.clients), 1);

    EXPECT_EQ(storedHosts(), (QStringList{QStringLiteral("PC-A"), QStringLiteral("PC-LIVE")}));
    EXPECT_EQ(owner.clients.Count(), 2);
    EXPECT_EQ(live.Status(), csRunning);
    sessions::TVornClient* a = owner.clients.GetFromHost(QStringLiteral("PC-A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Status(), csUnreachable);
    // A restored client is unreachable, and its saved price of 2.5 picks the owed icon.
    EXPECT_EQ(a->Icon(), icUnreachableOwed); // unreachable with a price
    EXPECT_EQ(a->User(), QStringLiteral("Guest"));
    EXPECT_EQ(a->Ip(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(a->MacAddr(), QStringLiteral("00-11-22-33-44-0A"));
    EXPECT_EQ(a->Version(), QStringLiteral("4.0.37"));
    EXPECT_EQ(a->AccountType(), net::atAnonymous);
    EXPECT_EQ(a->TotalTime(), 45);
    EXPECT_EQ(a->PausedSec(), 60);
    EXPECT_EQ(a->PauseTime(), paused.PauseTime) << "no automatic pause replaces the saved one";
    EXPECT_EQ(a->LastTime(), paused.LastTime);
}

TEST_F(SessionStoreTest, ARestoredPauseCountsTheServersDowntimeWhenResumed) {
    const double now = owner.clockValue.now();
    TSureRec rec = record(QStringLiteral("PC-P"));
    rec.AccountType = net::atAnonymous;
    rec.StartTime = now - 30 * Minute;
    // Start 30 minutes back and pause 10 minutes back: 20 minutes used before the pause.
    rec.PauseTime = now - 10 * Minute; // 20 minutes used, then paused
    rec.LastTime = now - 9 * Minute;
    put(QStringLiteral("PC-P"), rec);
    owner.store.restore(owner.clients);
    sessions::TVornClient& c = *owner.clients.GetFromHost(QStringLiteral("PC-P"));

    // The 50 minutes the server was down fall inside the saved pause, so the resume books 10 + 50
    // = 60 paused minutes and used time stays 20.
    owner.clockValue.advanceSeconds(50 * 60); // the server was down, then the PC reports again
    auto context = owner.context();
    sessions::reconcile(c, report(csPaused, net::atAnonymous), context);
    c.Pause(net::pmResume);
    sessions::reconcile(c, report(csRunning, net::atAnonymous), context);

    EXPECT_EQ(c.PausedSec(), 60 * 60);
    EXPECT_EQ(c.UsedMinutes(), 20);
}

TEST_F(SessionStoreTest, RestoreWithoutAStoreDoesNothing) {
    EXPECT_EQ(owner.store.restore(owner.clients), 0);
    EXPECT_EQ(owner.clients.Count(), 0);
    EXPECT_FALSE(owner.store.ReadReg(QStringLiteral("PC-1")));
    // Reading a missing record does not create the store key.
    EXPECT_FALSE(owner.registry.keyExists(RegRoot::CurrentUser, SessionStore::StoreKey));
}

TEST_F(SessionStoreTest, ReadRegKeepsValidRecordsAndDeletesTheRest) {
    TSureRec held = record(QStringLiteral("PC-1"));
    held.RemainTime = 0;
    TSureRec marked = record(QStringLiteral("PC-2"));
    marked.RemainTime = 1;
    TSureRec limited = record(QStringLiteral("PC-3"));
    limited.RemainTime = 1;
    limited.AccountType = net::atAnonLimited;
    put(QStringLiteral("PC-1"), held);
    put(QStringLiteral("PC-2"), marked);
    put(QStringLiteral("PC-3"), limited);
    put(QStringLiteral("PC-4"), record(QStringLiteral("PC-4"), 14));
    owner.registry.writeDWord(RegRoot::CurrentUser, SessionStore::StoreKey, QStringLiteral("PC-5"),
                              7);

    // PC-1 with no remaining time is kept; PC-2 with remaining time but no account type is
    // dropped, while PC-3, limited, is kept; version 14, a DWORD value and a missing host read
    // nothing, and every record not read is deleted.
    struct Case {
        const char* host;
        bool read;
    } cases[] = {{"PC-1", true},  {"PC-2", false}, {"PC-3", true},
                 {"PC-4", false}, {"PC-5", false}, {"PC-6", false}};
    for (const Case& c : cases) {
        const QString host = QLatin1String(c.host);
        EXPECT_EQ(owner.store.ReadReg(host).has_value(), c.read) << c.host;
        EXPECT_EQ(owner.hasSaved(host), c.read) << c.host;
    }
}

TEST_F(SessionStoreTest, CheckReloginTakesAnOpenSessionBackFromItsRecord) {
    sessions::TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csFree);
    TSureRec rec = record(QStringLiteral("PC-1"));
    rec.User = net::ShortString<30>::fromText(QStringLiteral("Guest"));
    rec.StartTime = owner.clockValue.now() - 5 * Minute;
    rec.TotalTime = 30;
    rec.RemainTime = 25;
    rec.UsedTime = 5;
    rec.BytesSent = 99;
    rec.AccountType = net::atAnonLimited;
    put(QStringLiteral("PC-1"), rec);

    // A record holding used and remaining minutes is copied back into the client: user, total,
    // bytes, account type and start.
    EXPECT_TRUE(owner.store.CheckRelogin(c));
    EXPECT_EQ(c.User(), QStringLiteral("Guest"));
    EXPECT_EQ(c.TotalTime(), 30);
    EXPECT_EQ(c.BytesSent(), 99u);
    EXPECT_EQ(c.AccountType(), net::atAnonLimited);
    EXPECT_EQ(c.StartTime(), rec.StartTime);
}

TEST_F(SessionStoreTest, CheckReloginFallsBackToTheClientsOwnTime) {
    // A record the server wrote never holds used and remaining minutes, so it is never taken.
    struct Case {
        double startMinutesAgo;
        qint64 total;
        bool expected;
    } cases[] = {{0, 0, false}, {0, 30, true}, {3, 0, true}};
    for (const Case& k : cases) {
        SessionOwner o;
        sessions::TVornClient& c = addPc(o, QStringLiteral("PC-1"), csFree);
        c.setStartTime(k.startMinutesAgo > 0 ? o.clockValue.now() - k.startMinutesAgo * Minute : 0);
        c.setTotalTime(k.total);
        o.store.CopyReg(c);
        c.setUser(QStringLiteral("kept"));
        EXPECT_EQ(o.store.CheckRelogin(c), k.expected) << k.startMinutesAgo << " " << k.total;
        EXPECT_EQ(c.User(), QStringLiteral("kept"));
    }
    SessionOwner o;
    sessions::TVornClient& member = addPc(o, QStringLiteral("PC-1"), csFree);
    member.setAccountType(net::atMember);
    member.setTotalTime(30);
    // A member session with a total is still refused.
    EXPECT_FALSE(o.store.CheckRelogin(member)) << "only a session without account type";
}

TEST_F(SessionStoreTest, ScratchClientsAreNeverSavedAndSessionNamesGoByMac) {
    // A client built with true as its second argument is never written to the store, and its
    // session name is not saved by MAC.
    sessions::TVornClient scratch(owner, true);
    scratch.setHost(QStringLiteral("PC-S"));
    owner.store.CopyReg(scratch);
    EXPECT_FALSE(owner.hasSaved(QStringLiteral("PC-S")));
    scratch.setSessionName(QStringLiteral("Night"));
    EXPECT_EQ(owner.store.readSessionName(scratch.MacAddr()), QString());

    sessions::TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csRunning);
    // A listed client's session name is stored under its MAC through the owner's saveSessionName;
    // an empty name reads back empty.
    c.setSessionName(QStringLiteral("Night"));
    EXPECT_EQ(owner.store.readSessionName(QStringLiteral("00-11-22-33-44-55")),
              QStringLiteral("Night"));
    c.setSessionName(QString());
    EXPECT_EQ(owner.store.readSessionName(QStringLiteral("00-11-22-33-44-55")), QString());
}

} // namespace
