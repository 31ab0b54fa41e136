// The front desk's side of file synchronisation on a started server: which PCs a run takes,
// what their rows and the log say as the PCs report, the folders kept on disk, and the
// exchanges that end by a stop or by silence. The server binds its ports: skips outside
// scripts/netns-run.
#include "desk/sync_desk.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "platform/datetime.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"
#include "sync/sync_definitions.h"

#include "server/test_tcp_peer.h"
#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;
using lanora::test::s;
using sessions::TVornClient;

namespace {

// Folders to mirror must lie outside the program's home: they are made in a folder of their
// own in the temporary folder.
class SyncFolder {
public:
    // The XXXXXX template gives each folder a unique name; QTemporaryDir removes the folder when
    // the object is destroyed.
    SyncFolder() : dir_(QDir::tempPath() + s("/sync-folder-XXXXXX")) {}
    // The trailing slash matches the form in which the desk keeps local paths.
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    // Creates the subfolder when needed and returns its path with a trailing slash.
    QString sub(const QString& name) const {
        QDir(dir_.path()).mkpath(name);
        return path() + name + QLatin1Char('/');
    }
    // Parent folders of the relative path are not created; a failed open fails the test.
    void write(const QString& relative, const QByteArray& bytes) const {
        QFile file(path() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir dir_;
};

// A PC of the list with a socket on its address that hears what the server sends it.
struct ListeningPc {
    TVornClient* client = nullptr;
    // Bound to the PC's address and the server's RemotePort, so datagrams the server sends that PC
    // land here.
    std::unique_ptr<QUdpSocket> socket;

    // The synchronisation commands heard so far.
    QList<net::TClientData> heard(int atLeast = 0) {
        QList<net::TClientData> out;
        // Drains every pending datagram, keeps the decoded ones carrying cmSync or cmSyncCheck,
        // drops the rest, and tells whether atLeast have been kept.
        const auto collect = [&] {
            while (socket->hasPendingDatagrams())
                if (const auto d = net::readDatagram(socket->receiveDatagram().data()))
                    if (d->Command == net::cmSync || d->Command == net::cmSyncCheck)
                        out.append(*d);
            return out.size() >= atLeast;
        };
        // With a count, waits up to 5000 ms for it; with none, the predicate never holds, so
        // collecting goes on for the full 200 ms and whatever came is returned, which also empties
        // the socket.
        if (atLeast > 0)
            test::runUntil(collect, 5000);
        else
            test::runUntil([&] { return collect() && false; }, 200);
        return out;
    }
};

// createShortcut is set only when shortcuts are given.
sync::SyncFolderDraft draft(const QString& local, const QString& remote,
                            QList<sync::SyncShortcut> shortcuts = {}) {
    sync::SyncFolderDraft d;
    d.local = local;
    d.remote = remote;
    d.createShortcut = !shortcuts.isEmpty();
    d.shortcuts = std::move(shortcuts);
    return d;
}

// Fixture with five PCs in the hub's list: ONE and TWO running with sockets that hear the server,
// OLD and ANCIENT free with older versions, and GONE unreachable. Runs are expected to give rows
// to ONE, OLD and TWO, in the order they were added, and to refuse OLD.
class SyncDeskTest : public test::StartedRuntime {
protected:
    ListeningPc one, two;
    SyncFolder games;

    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
        if (!started())
            return;
        listen(one, "ONE", "127.0.0.12", "4.1.16");
        addPc("OLD", "127.0.0.14", "4.0.38", csFree);     // listed, refused
        addPc("ANCIENT", "127.0.0.15", "4.0.36", csFree); // not listed
        addPc("GONE", "127.0.0.16", "4.1.16", csUnreachable);
        listen(two, "TWO", "127.0.0.13", "4.1.16");
        // 3000 bytes, so a run over this folder has something to send.
        games.write(s("game.exe"), QByteArray(3000, 'g'));
    }

    TVornClient* addPc(const char* host, const char* ip, const char* version,
                       net::TClientState state) {
        TVornClient* c = runtime->hub().VornClients().Add(s(host));
        c->setIp(s(ip));
        c->setVersion(s(version));
        c->setStatus(state);
        return c;
    }
    // Every 127.0.0.x address lies on the loopback, so each PC gets its own address on one
    // machine.
    void listen(ListeningPc& pc, const char* host, const char* ip, const char* version) {
        pc.client = addPc(host, ip, version, csRunning);
        pc.socket = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(
            pc.socket->bind(QHostAddress(s(ip)), quint16(runtime->hub().settings().RemotePort)));
    }

    SyncDesk& desk() { return runtime->syncDesk(); }
    settings::ViewSettings& view() { return runtime->settingsStore().view(); }

    // The log's texts, oldest first, each "host|text" (host empty for general lines).
    QStringList logged() const {
        // The desk keeps lines newest first as "time|host|text"; prepending reverses that and the
        // section from field 1 drops the time, so "12:00:00|ONE|5" becomes "ONE|5".
        QStringList out;
        for (const QString& line : runtime->syncDesk().log())
            out.prepend(line.section(QLatin1Char('|'), 1));
        return out;
    }
    // Points into the desk's rows, so it holds only until the rows change; a host without a row
    // gives null.
    const SyncRow* row(const QString& host) {
        for (const SyncRow& r : desk().rows())
            if (r.host == host)
                return &r;
        return nullptr;
    }
    QStringList hosts() {
        QStringList out;
        for (const SyncRow& r : desk().rows())
            out << r.host;
        return out;
    }
    void addGames() {
        // An empty QString from addFolder means the folder was accepted.
        ASSERT_EQ(desk().addFolder(draft(games.path(), s("C:\\Games\\"))), QString());
    }
    // Starts a run and waits until the list is handed to the PCs.
    void run(bool check, bool selectedOnly = false) {
        bool ready = false;
        // Connected before StartSync so a listReady emitted during the call is not missed, and
        // disconnected after because the lambda refers to the local ready.
        const QMetaObject::Connection c =
            QObject::connect(&desk(), &SyncDesk::listReady, &desk(), [&ready] { ready = true; });
        desk().StartSync(check, false, selectedOnly);
        EXPECT_TRUE(test::runUntil([&] { return ready; }, 10000));
        QObject::disconnect(c);
    }
};

TEST_F(SyncDeskTest, ARunListsRecentReachablePcsRefusesOldOnesAndAsksTheOthers) {
    addGames();
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        // The previous pass leaves both PCs syncing, and a run leaves syncing PCs alone, so the
        // flag is cleared first.
        one.client->setSyncing(false);
        two.client->setSyncing(false);
        run(check);
        // ANCIENT and the unreachable GONE get no row; OLD gets one that is refused.
        EXPECT_EQ(hosts(), (QStringList{s("ONE"), s("OLD"), s("TWO")}));
        EXPECT_EQ(row(s("OLD"))->info,
                  s("Please update your client. This version is no longer supported."));
        EXPECT_EQ(row(s("OLD"))->image, SyncImage::Refused);
        for (ListeningPc* pc : {&one, &two}) {
            const SyncRow* r = row(pc->client->Host());
            EXPECT_EQ(r->info, s("Analyzing changes..."));
            EXPECT_EQ(r->image, SyncImage::Busy);
            EXPECT_EQ(r->started, s("12:00:00"));
            EXPECT_TRUE(pc->client->Syncing());
            // Each PC hears exactly one command per run, of the kind the check flag picks, with
            // the server's TCP port as its text.
            const auto told = pc->heard(1);
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told[0].Command, check ? net::cmSyncCheck : net::cmSync);
            EXPECT_EQ(told[0].Info.SendMode, net::smSelected);
            EXPECT_EQ(net::dataText(told[0].Info.Data),
                      QString::number(runtime->hub().settings().TcpPort));
        }
        // The last five lines, oldest first: the refusal, the local analysis, the stream, and one
        // line for each PC asked.
        EXPECT_EQ(
            logged().mid(logged().size() - 5),
            (QStringList{s("OLD|Please update your client. This version is no longer supported."),
                         s("|Analyzing local files..."),
                         s("|Sync stream created. Analyzing clients..."),
                         s("ONE|Analyzing changes..."), s("TWO|Analyzing changes...")}));
    }
    // While their exchanges run, another run leaves them alone.
    desk().StartSync(false, false, false);
    // ONE and TWO are still syncing and OLD is refused, so nobody is asked and nothing is sent.
    EXPECT_EQ(logged().last(), s("|There are no selected clients..."));
    EXPECT_TRUE(one.heard().isEmpty());
}

TEST_F(SyncDeskTest, RunsThatFindNothingToDoSayWhyAndAskNobody) {
    struct Case {
        const char* name;
        bool scheduled;
        int option;
        bool folders;
        QStringList log;
    } cases[] = {
        {"no folders", false, 0, false, {s("|Sync list is empty")}},
        {"scheduled, no folders", true, 0, false, {s("|Running scheduled Sync.")}},
        {"only selected computers, none chosen",
         false,
         1,
         true,
         {s("ONE|Sync is disabled for this client."),
          s("OLD|Please update your client. This version is no longer supported."),
          s("TWO|Sync is disabled for this client."), s("|There are no selected clients...")}},
        {"scheduled, none chosen",
         true,
         1,
         true,
         {s("|Running scheduled Sync."), s("ONE|Sync is disabled for this client."),
          s("OLD|Please update your client. This version is no longer supported."),
          s("TWO|Sync is disabled for this client."), s("|There are no selected clients...")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no folder: only one folder is ever added, so deleting the first,
        // or an empty key when there is none, clears the list.
        desk().deleteFolders({desk().definitions().folders().isEmpty()
                                  ? QString()
                                  : desk().definitions().folders().first().sum});
        if (c.folders)
            addGames();
        // Option 1 is the "only selected computers" mode of the cases; none are selected, so each
        // PC is turned down in the log.
        view().SyncOption = c.option;
        desk().SetSyncEnabled(false); // empties the log
        // Re-enabled so the run may start, with a log that holds only this case's lines.
        desk().SetSyncEnabled(true);
        // A scheduled run without folders logs only that it is running, not that the list is
        // empty.
        desk().StartSync(false, c.scheduled, false);
        EXPECT_EQ(logged(), c.log);
        EXPECT_FALSE(desk().building());
        EXPECT_TRUE(one.heard().isEmpty());
    }
    // Without any PC that may take part the run stops before everything else.
    for (int i = runtime->hub().VornClients().Count() - 1; i >= 0; --i)
        runtime->hub().VornClients().GetItem(i)->setVersion(s("4.0.1"));
    desk().StartSync(true, false, false);
    EXPECT_EQ(logged().last(), s("|There are no Sync supported clients"));
}

TEST_F(SyncDeskTest, AListWithoutBytesEndsTheRunAndResetsTheRows) {
    SyncFolder empty;
    // A folder whose only file is empty gives a list with no bytes.
    empty.write(s("empty.txt"), {});
    ASSERT_EQ(desk().addFolder(draft(empty.path(), s("C:\\Empty\\"))), QString());
    // run() still sees listReady, so the signal comes even for a list that ends the run.
    run(false);
    EXPECT_EQ(logged().last(), s("|Sync list is empty"));
    EXPECT_FALSE(desk().syncing());
    // Rows go back to no info and the idle image, and ONE is neither marked syncing nor sent
    // anything.
    for (const char* host : {"ONE", "TWO"}) {
        EXPECT_EQ(row(s(host))->info, QString());
        EXPECT_EQ(row(s(host))->image, SyncImage::Idle);
    }
    EXPECT_FALSE(one.client->Syncing());
    EXPECT_TRUE(one.heard().isEmpty());
}

// Entries a PC could not hold are named in the log up to a bound, the rest counted.
TEST_F(SyncDeskTest, WhatTheListLeftOutIsLoggedWithinABound) {
    const int bad = SyncDesk::SkippedLogLines + 5;
    for (int i = 0; i < bad; ++i)
        games.write(s("bad?%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    addGames();
    run(true);
    const QStringList log = logged();
    const QStringList named = log.filter(s("|Left out of the list: "));
    // Exactly SkippedLogLines entries are named, starting with bad?00.txt.
    ASSERT_EQ(named.size(), SyncDesk::SkippedLogLines);
    EXPECT_TRUE(named.first().contains(s("bad?00.txt"))) << qPrintable(named.first());
    EXPECT_TRUE(log.contains(s("|5 more entries were left out")));
    // The count of the rest is logged just before the stream line.
    EXPECT_EQ(log.indexOf(s("|5 more entries were left out")) + 1,
              log.indexOf(s("|Sync stream created. Analyzing clients...")));
}

TEST_F(SyncDeskTest, ProgressAndStatesReadAsTheRowsShowThem) {
    desk().StartSync(false, false, false); // rows, no folders
    // ONE started 10 seconds ago, and the estimates below are worked from that.
    one.client->setSyncStart(clock.now() - 10 * platform::OneSecond);
    const qint64 mb = 1024 * 1024;
    // Each case is a report of size and sent bytes. Status reads "size MB / sent MB - percent%",
    // the percent rounded up: 1 of 3 gives 34%. The estimate scales the elapsed time by what is
    // left over what was sent: 2 MB with 1 MB sent leaves 00:00:10, 3 bytes with 1 sent leaves 10
    // * 2 / 1 = 00:00:20, and with nothing sent there is none. Sent values from -1 to -4 are
    // states, not byte counts, and only -3 and -4 mark the row refused.
    struct Case {
        qint64 size, sent;
        const char* info;
        const char* status;
        const char* estimated;
        SyncImage image;
    } cases[] = {
        {0, -1, "Syncing files...", "", "", SyncImage::Idle},
        {2 * mb, 0, "Syncing files...", "2.00 MB / 0.00 MB - 0%", "", SyncImage::Idle},
        {2 * mb, mb, "Syncing files...", "2.00 MB / 1.00 MB - 50%", "00:00:10", SyncImage::Idle},
        {3, 1, "Syncing files...", "0.00 MB / 0.00 MB - 34%", "00:00:20", SyncImage::Idle},
        {1536 * mb, 1536 * mb, "Syncing files...", "1,536.00 MB / 1,536.00 MB - 100%", "00:00:00",
         SyncImage::Idle},
        {0, 0, "Syncing files...", "0.00 MB / 0.00 MB - 100%", "", SyncImage::Idle},
        {0, -2, "Completing...", "0.00 MB / 0.00 MB - 100%", "", SyncImage::Idle},
        {0, -3, "An invalid Client/Server key was provided by the client",
         "0.00 MB / 0.00 MB - 100%", "", SyncImage::Refused},
        {0, -4, "Please update your client. This version is no longer supported.",
         "0.00 MB / 0.00 MB - 100%", "", SyncImage::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.sent);
        Q_EMIT runtime->tcp().onSyncStatus(one.client, c.size, c.sent);
        const SyncRow* r = row(s("ONE"));
        EXPECT_EQ(r->info, s(c.info));
        EXPECT_EQ(r->status, s(c.status));
        EXPECT_EQ(r->estimated, s(c.estimated));
        EXPECT_EQ(r->image, c.image);
        // Each state report is also logged under ONE with the row's info.
        if (c.sent < 0) {
            EXPECT_EQ(logged().last(), s("ONE|") + s(c.info));
        }
    }
    // Reports for ONE leave TWO's row untouched.
    EXPECT_EQ(row(s("TWO"))->info, QString());
}

TEST_F(SyncDeskTest, TheEndOfACheckShowsWhetherThePcNeedsFiles) {
    // No folders, so this only makes rows for the PCs.
    desk().StartSync(false, false, false);
    for (const bool needs : {true, false}) {
        one.client->setNeedSync(needs);
        Q_EMIT runtime->tcp().onSyncStatus(one.client, 100, 50);
        // The last argument is a byte count; 3 * RecordSize comes out as 3 wanted entries.
        Q_EMIT runtime->tcp().onSync(one.client, 0, needs ? 3 * net::TSyncDir::RecordSize : 0);
        const SyncRow* r = row(s("ONE"));
        EXPECT_EQ(r->info, needs ? s("Sync needed...") : s("Files are synced..."));
        EXPECT_EQ(r->image, needs ? SyncImage::Needed : SyncImage::Synced);
        // The end of the check clears the progress left by the 100 / 50 report.
        EXPECT_EQ(r->status, QString());
        EXPECT_EQ(r->estimated, QString());
        EXPECT_EQ(r->wanted, needs ? 3 : 0);
        EXPECT_EQ(logged().last(), s("ONE|") + r->info);
    }
}

TEST_F(SyncDeskTest, AnExchangeWithoutNewsIsGivenUpAfterItsTime) {
    addGames();
    run(false);
    ASSERT_TRUE(one.client->Syncing());
    const double minute = platform::OneMinute;
    // One minute short of the bound, ONE reports and TWO stays silent.
    clock.set(clock.now() + (SyncDesk::StuckMinutes - 1) * minute);
    Q_EMIT runtime->tcp().onSyncStatus(one.client, 3000, 1000); // news for ONE only
    desk().clearStuck();
    EXPECT_TRUE(one.client->Syncing());
    clock.set(clock.now() + 2 * minute);
    // TWO's last news is now StuckMinutes + 1 minutes old, so it is given up; ONE's is two minutes
    // old and stays.
    desk().clearStuck();
    EXPECT_TRUE(one.client->Syncing());
    EXPECT_FALSE(two.client->Syncing());
    EXPECT_EQ(row(s("TWO"))->info, s("The client stopped answering."));
    clock.set(clock.now() + SyncDesk::StuckMinutes * minute);
    desk().clearStuck();
    // With no news for StuckMinutes more minutes, ONE is given up too.
    EXPECT_FALSE(one.client->Syncing());
    // A PC that was given up takes part in the next run.
    one.heard();
    run(true);
    // A PC that was given up is no longer syncing, so the check run asks ONE again.
    EXPECT_EQ(one.heard(1).size(), 1);
}

TEST_F(SyncDeskTest, TheLogKeepsItsNewestLinesAndIsEmptiedWhileHidden) {
    view().Sync_LogSize = 3;
    for (int i = 1; i <= 5; ++i)
        desk().AddSyncLog(QString::number(i), s("ONE"));
    EXPECT_EQ(logged(), (QStringList{s("ONE|3"), s("ONE|4"), s("ONE|5")}));
    // Stored lines start with the clock's time and are kept newest first.
    EXPECT_EQ(desk().log().first(), s("12:00:00|ONE|5"));
    view().Sync_ShowLog = false;
    desk().AddSyncLog(s("6"));
    // With the log hidden, adding a line empties the log, and the new line is not kept.
    EXPECT_TRUE(desk().log().isEmpty());
}

TEST_F(SyncDeskTest, SettingsChangedByNameReachTheScheduleAndTheSwitch) {
    settings::SettingsStore& store = runtime->settingsStore();
    // There is no schedule until Sync_Sch is switched on.
    EXPECT_EQ(desk().scheduledEvery(), 0);
    QString error;
    ASSERT_TRUE(store.setByName(s("Sync_Sch_Int"), s("7"), &error)) << qPrintable(error);
    ASSERT_TRUE(store.setByName(s("Sync_Sch"), s("1"), &error)) << qPrintable(error);
    // The interval set beforehand takes effect once the schedule is on, and later changes follow
    // it.
    EXPECT_EQ(desk().scheduledEvery(), 7);
    ASSERT_TRUE(store.setByName(s("Sync_Sch_Int"), s("2"), &error));
    EXPECT_EQ(desk().scheduledEvery(), 2);

    desk().AddSyncLog(s("before"));
    QList<bool> switched;
    QObject::connect(&desk(), &SyncDesk::enabledChanged, &desk(),
                     [&switched](bool on) { switched.append(on); });
    // "0" reads as false: the desk turns off, empties its log and reports the switch.
    ASSERT_TRUE(store.setByName(s("Sync_Enabled"), s("0"), &error));
    EXPECT_FALSE(desk().enabled());
    EXPECT_TRUE(desk().log().isEmpty());
    // Switching back through the desk writes the setting, and both changes come out of
    // enabledChanged.
    desk().SetSyncEnabled(true);
    EXPECT_TRUE(store.view().Sync_Enabled);
    EXPECT_EQ(switched, (QList<bool>{false, true}));
}

TEST_F(SyncDeskTest, FoldersAreRefusedWithAReasonAndKeptAsThePageKeepsThem) {
    const QString a = games.sub(s("a")), b = games.sub(s("b")), c = games.sub(s("c"));
    const sync::SyncShortcut launcher{s("Launcher"), s("launch.exe")};
    // Refused: nothing changes and the reason comes back.
    for (const QString& refused : {runtime->home().root(), s("/"), s("/etc"), a + s("missing")})
        EXPECT_NE(desk().addFolder(draft(refused, s("C:\\X\\"))), QString()) << qPrintable(refused);
    // A remote of only a drive root is refused too, and no refusal leaves an entry behind.
    EXPECT_NE(desk().addFolder(draft(a, s("C:\\"))), QString());
    EXPECT_TRUE(desk().definitions().entries().isEmpty());

    ASSERT_EQ(desk().addFolder(draft(a, s("C:\\A\\"), {launcher})), QString());
    ASSERT_EQ(desk().addFolder(draft(b, s("C:\\B\\"))), QString());
    ASSERT_EQ(desk().addFolder(draft(c, s("C:\\C\\"))), QString());
    // The same folder again is not added twice; its shortcuts are.
    ASSERT_EQ(desk().addFolder(draft(b, s("C:\\Other\\"), {launcher})), QString());
    // sum is the key by which folders are found, edited and deleted.
    const auto keyOf = [this](int i) { return desk().definitions().folders().at(i).sum; };
    ASSERT_EQ(desk().definitions().folders().size(), 3);
    EXPECT_EQ(desk().definitions().folders().at(1).remoteDir, s("C:\\B\\"));
    EXPECT_EQ(desk().definitions().shortcutsOf(keyOf(1)), QList{launcher});

    // A refused edit keeps the folder as it was.
    const QString keyA = keyOf(0);
    // /usr is refused, and A keeps its place at index 0.
    EXPECT_NE(desk().editFolder(keyA, draft(s("/usr"), s("C:\\A\\"))), QString());
    EXPECT_EQ(desk().definitions().FindSyncFolder(keyA), 0);
    // Editing A into C, which is defined already: A goes, C stays and gains A's shortcut.
    ASSERT_EQ(desk().editFolder(keyA, draft(c, s("C:\\A\\"), {launcher})), QString());
    ASSERT_EQ(desk().definitions().folders().size(), 2);
    EXPECT_EQ(desk().definitions().folders().at(1).localDir, c);
    // The draft's remote is not taken: C keeps C:\C\.
    EXPECT_EQ(desk().definitions().folders().at(1).remoteDir, s("C:\\C\\"));
    EXPECT_EQ(desk().definitions().shortcutsOf(keyOf(1)), QList{launcher});

    // What was saved reads back the same, shortcuts with their own folders.
    desk().setSyncComputers({s("ONE"), s("TWO")});
    ASSERT_TRUE(desk().SaveSyncLists());
    // A second desk on the same runtime reads what the first one saved.
    SyncDesk reread(*runtime);
    ASSERT_TRUE(reread.LoadSyncLists());
    EXPECT_EQ(reread.definitions().entries(), desk().definitions().entries());
    EXPECT_EQ(reread.definitions().shortcutsOf(keyOf(1)), QList{launcher});
    EXPECT_EQ(reread.SyncComputers(), (QStringList{s("ONE"), s("TWO")}));

    // Deleting C drops its shortcut too; the two entries left are B and its shortcut.
    desk().deleteFolders({keyOf(1)});
    ASSERT_EQ(desk().definitions().entries().size(), 2); // B and its shortcut
    // The deletion is on disk without a SaveSyncLists call, so a reload also finds two entries.
    ASSERT_TRUE(reread.LoadSyncLists());
    EXPECT_EQ(reread.definitions().entries().size(), 2);
}

// Stopping one PC ends its exchange only; the other goes on to its end.
TEST_F(SyncDeskTest, StoppingOnePcLeavesTheOtherGoing) {
    addGames();
    const quint16 port = quint16(runtime->hub().settings().TcpPort);
    std::atomic<int> listsRead{0};
    std::promise<void> twoMayAnswer;
    // Each call plays a PC's side of the TCP exchange on its own thread, from the given address.
    // ip and answerWhen are copied because they belong to this call, while the counter and the
    // port stay alive until the futures are joined.
    const auto check = [&](const QString& ip, std::shared_future<void> answerWhen) {
        return std::async(std::launch::async, [&, ip, answerWhen] {
            test::TcpPeer peer(ip, port);
            peer.send(test::requestHeader(8));
            // After the request header comes the options record; its last 8 bytes, little-endian,
            // give the length of the list that follows.
            const QByteArray opts = peer.read(net::SyncOpts::RecordSize + 8);
            ++listsRead;
            // A PC without a future never answers and waits for the server to close. The other
            // waits for the test's go, reads the list, answers with a zero count and reads to the
            // end.
            if (answerWhen.valid())
                answerWhen.wait();
            else
                return peer.readToEnd().size();
            peer.read(qFromLittleEndian<qint64>(opts.right(8).constData()));
            peer.send(test::le64(0));
            return peer.readToEnd().size();
        });
    };
    run(true);
    QList<TVornClient*> ended;
    // Records, in order, each PC whose exchange has ended.
    QObject::connect(&runtime->tcp(), &server::TcpChannel::onSync, &desk(),
                     [&](TVornClient* c, qint64, qint64) { ended.append(c); });
    auto first = check(s("127.0.0.12"), {});
    auto second = check(s("127.0.0.13"), twoMayAnswer.get_future().share());
    // Both PCs have read their options, so both exchanges are open.
    ASSERT_TRUE(test::runUntil([&] { return listsRead == 2; }));
    // Stopping ONE ends only its exchange, and its row reads as synced though it never answered.
    ASSERT_TRUE(desk().stopHost(s("ONE")));
    ASSERT_TRUE(test::runUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList{one.client});
    EXPECT_EQ(row(s("ONE"))->info, s("Files are synced..."));
    EXPECT_TRUE(two.client->Syncing());
    // One worker is left, serving TWO.
    EXPECT_TRUE(test::runUntil([&] { return runtime->tcp().workerCount() == 1; }));
    EXPECT_EQ(ended.size(), 1);
    // Releases TWO, which ends on its own answer.
    twoMayAnswer.set_value();
    ASSERT_TRUE(test::runUntil([&] { return ended.size() == 2; }));
    EXPECT_EQ(row(s("TWO"))->info, s("Files are synced..."));
    EXPECT_FALSE(desk().stopHost(s("NOBODY")));
    // Joins both peer threads.
    first.get();
    second.get();
}

} // namespace
