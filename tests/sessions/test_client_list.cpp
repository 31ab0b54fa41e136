/*
 * Checks the client list built on the recording owner. It covers insertion order, lookups by host,
 * user, IP and MAC, counts by state, sorting by the owner's column and direction, removal together
 * with the saved session, and driving every client's timers from one call. hosts() reads back host
 * names in current list order so whole sequences can be compared.
 */
#include "fake_client_owner.h"
#include "sessions/vorn_clients.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::sessions;
using enum net::TAccountType;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

class ClientListTest : public ::testing::Test {
protected:
    test::FakeClientOwner owner;
    TVornClients list{owner};

    QStringList hosts() const {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetItem(i)->Host();
        return out;
    }
};

TEST_F(ClientListTest, HostNamesAreCaseSensitiveUserNamesAreNot) {
    TVornClient* upper = list.Add(QStringLiteral("PC1"));
    TVornClient* lower = list.Add(QStringLiteral("pc1"));
    ASSERT_NE(upper, lower);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFromHost(QStringLiteral("PC1")), upper);
    EXPECT_EQ(list.GetFromHost(QStringLiteral("pc1")), lower);
    // Host lookup is exact: a different case or a trailing space finds nothing.
    EXPECT_EQ(list.GetFromHost(QStringLiteral("Pc1")), nullptr);
    EXPECT_EQ(list.GetFromHost(QStringLiteral("PC1 ")), nullptr);

    upper->setUser(QStringLiteral("Alice "));
    lower->setUser(QStringLiteral("bob"));
    // User lookup ignores case and surrounding spaces on both the stored name and the searched
    // name.
    EXPECT_EQ(list.GetFromUser(QStringLiteral("  ALICE")), upper);
    EXPECT_EQ(list.GetFromUser(QStringLiteral("Bob")), lower);
    EXPECT_EQ(list.GetFromUser(QStringLiteral("carol")), nullptr);
}

TEST_F(ClientListTest, AddedClientIsNewAndListedInOrder) {
    TVornClient* c = list.Add(QStringLiteral("PC7"));
    EXPECT_EQ(c->Host(), QStringLiteral("PC7"));
    EXPECT_EQ(c->Status(), csNew);
    EXPECT_EQ(c->Icon(), icNew);
    // A new client's silence timer runs from Add, yet entering csNew raises no status callback and
    // saves nothing.
    EXPECT_TRUE(c->NetstatTimer().enabled);
    EXPECT_EQ(owner.count(QStringLiteral("status")), 0);
    EXPECT_EQ(owner.count(QStringLiteral("save")), 0);
    list.Add(QStringLiteral("PC2"));
    EXPECT_EQ(hosts(), (QStringList{QStringLiteral("PC7"), QStringLiteral("PC2")}));
    // Indexes out of range on either side return null.
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST_F(ClientListTest, LookupsByAddress) {
    TVornClient* a = list.Add(QStringLiteral("A"));
    TVornClient* b = list.Add(QStringLiteral("B"));
    TVornClient* twin = list.Add(QStringLiteral("C"));
    a->setIp(QStringLiteral("10.0.0.2"));
    a->setMacAddr(QStringLiteral("00-1A-2B-3C-4D-5E"));
    b->setIp(QStringLiteral(" 10.0.0.3"));
    b->setMacAddr(QStringLiteral("00-1A-2B-3C-4D-5F"));
    twin->setIp(QStringLiteral("10.0.0.2"));

    struct Case {
        const char* ip;
        TVornClient* found;
    };
    const Case byIp[] = {{"10.0.0.2", a},
                         {" 10.0.0.2 ", a},
                         {"10.0.0.3", nullptr},
                         {"10.0.0.4", nullptr},
                         {"", nullptr}};
    for (const Case& k : byIp)
        EXPECT_EQ(list.GetFromIp(QString::fromLatin1(k.ip)), k.found) << k.ip;

    // MAC lookup is exact, so a leading space or lower-case hex finds nothing. The ip field
    // carries the MAC text here.
    const Case byMac[] = {
        {"00-1A-2B-3C-4D-5F", b}, {" 00-1A-2B-3C-4D-5F", nullptr}, {"00-1a-2b-3c-4d-5f", nullptr}};
    for (const Case& k : byMac)
        EXPECT_EQ(list.GetFromMac(QString::fromLatin1(k.ip)), k.found) << k.ip;
}

TEST_F(ClientListTest, CountsByState) {
    for (net::TClientState status : {csRunning, csRunning, csFree, csUnreachable, csPaused, csNew,
                                     csRunningVariant, csLoginPending})
        list.Add(QStringLiteral("PC%1").arg(list.Count()))->setStatus(status);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.OnlineCount(), 2);
    EXPECT_EQ(list.WaitingCount(), 1);
    EXPECT_EQ(list.UnreachableCount(), 1);
}

TEST_F(ClientListTest, SortComparesTextsIgnoringCase) {
    // The three sessions started 20, 100 and 3 minutes ago. Direction 1 expects 100, 20, 3, which
    // is what text comparison gives and numeric ascending order does not; -1 reverses it.
    owner.sortColumn = 5; // used minutes
    for (int minutes : {20, 100, 3}) {
        TVornClient* c = list.Add(QStringLiteral("M%1").arg(minutes));
        c->setAccountType(atAnonymous);
        c->setStartTime(owner.clockValue.now() - minutes * platform::OneMinute);
        c->setStatus(csRunning);
    }
    owner.clear();
    list.Sort();
    EXPECT_EQ(hosts(),
              (QStringList{QStringLiteral("M100"), QStringLiteral("M20"), QStringLiteral("M3")}));
    // One sort raises exactly one update, for the whole list: null client with the force flag set
    // to 1.
    ASSERT_EQ(owner.count(QStringLiteral("update")), 1);
    EXPECT_EQ(owner.calls.last().client, nullptr);
    EXPECT_EQ(owner.calls.last().a, 1);

    owner.sortDirection = -1;
    list.Sort();
    EXPECT_EQ(hosts(),
              (QStringList{QStringLiteral("M3"), QStringLiteral("M20"), QStringLiteral("M100")}));

    owner.sortColumn = 0;
    owner.sortDirection = 1;
    // On column 0 the renamed hosts must come out in case-insensitive order: PCa, pcB, pcc.
    list.GetItem(0)->setHost(QStringLiteral("pcB"));
    list.GetItem(1)->setHost(QStringLiteral("PCa"));
    list.GetItem(2)->setHost(QStringLiteral("pcc"));
    list.Sort();
    EXPECT_EQ(hosts(),
              (QStringList{QStringLiteral("PCa"), QStringLiteral("pcB"), QStringLiteral("pcc")}));
}

TEST_F(ClientListTest, RemovingAClientDropsItAndItsSavedSession) {
    TVornClient* keep = list.Add(QStringLiteral("PC1"));
    TVornClient* gone = list.Add(QStringLiteral(" PC2 "));
    gone->setHost(QStringLiteral("PC2")); // tidied after it was listed under the name it sent
    list.setSelected(gone);
    EXPECT_EQ(owner.only(QStringLiteral("select")).last().client, gone);

    // Removal finds the client by pointer despite the rename. It clears the selection that pointed
    // at it, and asks the owner to delete the saved session under the current host, not the name
    // it was added with.
    EXPECT_TRUE(list.RemoveClient(gone));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), keep);
    EXPECT_EQ(list.GetFromHost(QStringLiteral(" PC2 ")), nullptr);
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(owner.deletedSessions, QStringList{QStringLiteral("PC2")});

    // A client on the same owner that was never added, and null, are both refused. Neither touches
    // the list nor deletes another saved session.
    TVornClient stranger(owner);
    EXPECT_FALSE(list.RemoveClient(&stranger));
    EXPECT_FALSE(list.RemoveClient(nullptr));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(owner.deletedSessions.size(), 1);
}

TEST_F(ClientListTest, TimersOfEveryListedPcAreServiced) {
    TVornClient* a = list.Add(QStringLiteral("A"));
    TVornClient* b = list.Add(QStringLiteral("B"));
    a->setStatus(csFree);
    b->setStatus(csFree);
    // Both silence timers start at Add. At 10 s only b restarts, so at 15 s a has been silent 15 s
    // and goes unreachable while b (5 s) stays free. Ten seconds later b reaches 15 s too.
    owner.clockValue.advanceMs(10000);
    b->restartNetstatTimer();
    owner.clockValue.advanceMs(5000);
    list.serviceTimers(owner.clockValue.tickMs());
    EXPECT_EQ(a->Status(), csUnreachable);
    EXPECT_EQ(b->Status(), csFree);
    owner.clockValue.advanceMs(10000);
    list.serviceTimers(owner.clockValue.tickMs());
    EXPECT_EQ(b->Status(), csUnreachable);
}

} // namespace
