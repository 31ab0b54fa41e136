// The restriction desk on a started server: restriction sets and the web filter's rules sent
// to the PCs, the forbidden-word check of the titles they report, and the control commands.
// The server binds its ports: skips outside scripts/netns-run.
#include "desk/client_events.h"
#include "desk/control_commands.h"
#include "desk/restriction_commands.h"
#include "desk/restriction_desk.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "platform/registry.h"
#include "restrictions/policy_store.h"
#include "server/vorn_class.h"

#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSqlRecord>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;
using lanora::test::s;
using net::TRestrictionRecord;

namespace {

// A PC of the list with a socket on its address that hears what the server sends it.
struct ListeningPc {
    // Set by listen from the hub's client list; it stays null for a test whose runtime did not
    // start.
    sessions::TVornClient* client = nullptr;
    // Bound in listen to this PC's own address on the settings' RemotePort, so each datagram the
    // server addresses to this PC arrives here.
    std::unique_ptr<QUdpSocket> socket;
    // Every datagram decoded so far, kept across calls. The of method never removes entries, so
    // its counts are cumulative unless a test clears this list first.
    QList<net::TClientData> heard;

    // What came so far of `command`; waits for `atLeast` of them, or a moment when none is
    // expected, since a datagram that should not come can only be given time.
    QList<net::TClientData> of(net::TCafeCommand command, int atLeast = 0) {
        // Drains the socket into heard, then keeps only the entries that carry the asked command.
        // A datagram that readDatagram cannot decode is dropped and never counted.
        const auto count = [&] {
            while (socket->hasPendingDatagrams())
                if (const auto d = net::readDatagram(socket->receiveDatagram().data()))
                    heard.append(*d);
            QList<net::TClientData> out;
            for (const net::TClientData& d : heard)
                if (d.Command == command)
                    out.append(d);
            return out;
        };
        // With atLeast above zero the wait ends once enough have come, or after 5000 ms. With zero
        // the predicate never holds, so the full 200 ms always passes and a stray datagram has
        // time to arrive.
        if (atLeast > 0)
            test::runUntil([&] { return count().size() >= atLeast; }, 5000);
        else
            test::runUntil([] { return false; }, 200);
        // Counted once more after the wait, so the result holds whatever the last poll brought in,
        // even when the wait timed out.
        return count();
    }
};

// Each test gets a started server with two listening PCs, IDLE in the free state and BUSY running,
// and a command table that holds the restriction commands bound to this runtime.
class RestrictionDeskTest : public test::StartedRuntime {
protected:
    ListeningPc idle, busy;
    ControlCommands table;

    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
        // Outside the private network the runtime does not start, and then no PC and no command is
        // set up.
        if (!started())
            return;
        // Separate loopback addresses let both sockets bind the same RemotePort on one machine.
        // The two states matter later: only the running PC counts as in session.
        listen(idle, "IDLE", "127.0.0.12", csFree);
        listen(busy, "BUSY", "127.0.0.13", csRunning);
        addRestrictionCommands(table, *runtime);
    }

    // Adds host to the hub's client list with a fixed client version and the given state, then
    // binds the socket. A failed bind aborts SetUp through ASSERT_TRUE.
    void listen(ListeningPc& pc, const char* host, const char* ip, net::TClientState state) {
        pc.client = runtime->hub().VornClients().Add(s(host));
        pc.client->setIp(s(ip));
        pc.client->setVersion(s("4.1.16"));
        pc.client->setStatus(state);
        pc.socket = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(
            pc.socket->bind(QHostAddress(s(ip)), quint16(runtime->hub().settings().RemotePort)));
    }

    RestrictionDesk& desk() { return runtime->restrictionDesk(); }
    QString tcpPort() { return QString::number(runtime->hub().settings().TcpPort); }

    // Reads the file the desk writes before it announces a set. A file that cannot be opened
    // yields an empty array, so a comparison fails instead of crashing.
    QByteArray restrictionFile() {
        QFile file(home.file(platform::files::Restrictions));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The forbidden-word settings as the "Badwords" page applies them.
    void badWords(const QStringList& words, bool autoClose, const QString& message = {},
                  bool showMessage = false) {
        // The store validates and keeps the settings first. Its server settings are then handed to
        // the hub, so the hub's check sees the new list, message and flags.
        ASSERT_TRUE(runtime->settingsStore().SetBadList(words, message, showMessage, autoClose));
        runtime->hub().setSettings(runtime->settingsStore().server());
    }

    // The PC reports its foreground window as the hub hands it over.
    void reports(ListeningPc& pc, const QString& title) {
        // 0x2040 is only a marker: a close request must carry this handle back unchanged.
        net::TRunningApp app;
        app.Handle = 0x2040;
        app.Text = net::ShortString<255>::fromUtf8(title);
        app.FileName = net::ShortString<50>::fromText(s("browser.exe"));
        // Calls the hub's check directly, as if the PC had reported this window, with no traffic
        // from the PC's socket.
        runtime->hub().hooks().checkBadWords(*pc.client, app);
    }

    // Builds the object the control table executes: the given flags (such as all) plus cmd and
    // args. A key already present in flags is overwritten.
    QJsonObject run(const QString& cmd, const QStringList& args, QJsonObject flags = {}) {
        flags.insert(s("cmd"), cmd);
        flags.insert(s("args"), QJsonArray::fromStringList(args));
        return table.execute(flags);
    }
    // Same as run, but records a failure that shows the full answer when ok is not true. The
    // answer is returned either way.
    QJsonObject must(const QString& cmd, const QStringList& args, QJsonObject flags = {}) {
        const QJsonObject answer = run(cmd, args, flags);
        EXPECT_TRUE(answer.value(s("ok")).toBool())
            << cmd.toStdString() << " " << QJsonDocument(answer).toJson().toStdString();
        return answer;
    }
};

// Each case sets the bad-word settings again and clears what BUSY heard. A hit must set the
// forbidden-app icon. Exactly one terminate request must reach BUSY only when autoClose is also
// on, and it must echo the title, the handle, the message and the show flag.
TEST_F(RestrictionDeskTest, AForbiddenTitleSetsTheWarningIconAndClosesTheWindowOnce) {
    const struct {
        const char* title;
        bool autoClose;
        bool hit;
    } cases[] = {
        {"Google Search - casino", true, false}, // a search page never counts
        {"lanora bet", true, false},
        {"Notepad", true, false},
        {"Best Bets", true, true}, // "bet", in lower case
        {"  CASINO royale ", true, true},
        {"Best Bets", false, true}, // marked, not closed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        badWords({s("casino"), s("bet")}, c.autoClose, s("Kapatıldı: oyun yasak"), true);
        busy.client->setStatus(csRunning);
        // Cleared so that each case counts only its own terminate requests.
        busy.heard.clear();
        reports(busy, s(c.title));
        EXPECT_EQ(busy.client->Icon() == sessions::TClientIcon::icForbiddenApp, c.hit);
        // A hit with autoClose waits for one request. Any other case gets the full 200 ms, so an
        // unwanted request would still be caught.
        const auto closes = busy.of(net::cmTerminateRunning, c.hit && c.autoClose ? 1 : 0);
        ASSERT_EQ(closes.size(), c.hit && c.autoClose ? 1 : 0);
        if (closes.isEmpty())
            continue;
        const auto request = net::takePayload<net::TRunningApp>(closes[0].Info.Data);
        EXPECT_EQ(request.Text.utf8(), s(c.title));
        EXPECT_EQ(request.Handle, 0x2040u);
        EXPECT_EQ(request.Msg.utf8(), s("Kapatıldı: oyun yasak"));
        EXPECT_TRUE(request.ShowMsg);
        EXPECT_EQ(closes[0].Info.Host.text(), s("BUSY"));
    }
    // IDLE reported nothing, so through all six cases it must have heard no terminate request.
    EXPECT_TRUE(idle.of(net::cmTerminateRunning).isEmpty());
}

// The same window reported twice in a row is logged once. The first two Best Bets reports make one
// row, Notepad breaks the run, and the last Best Bets makes the second row.
TEST_F(RestrictionDeskTest, AWindowThatStaysInFrontIsLoggedOnce) {
    // Set before badWords, whose setSettings call passes the store's server settings, this flag
    // included, on to the hub.
    runtime->settingsStore().server().AutoLog = true;
    badWords({s("bet")}, false);
    reports(busy, s("Best Bets"));
    reports(busy, s("Best Bets"));
    reports(busy, s("Notepad"));
    reports(busy, s("Best Bets"));
    QStringList logged;
    for (const QSqlRecord& r :
         runtime->database().rows(s("select DDesc from Logging where DType = 'Forbidden Word'")))
        logged << r.value(0).toString();
    EXPECT_EQ(logged, (QStringList{s("Forbidden Word: BUSY: bet: Best Bets"),
                                   s("Forbidden Word: BUSY: bet: Best Bets")}));
}

// Apps is filled but AppRestrictions stays false, so the app count written to the file must be
// zero.
TEST_F(RestrictionDeskTest, ARestrictionSetIsWrittenThenAnnouncedWithTheTcpPort) {
    TRestrictionRecord set;
    set.InternetExplorer[1] = 1;
    set.Apps = {net::TAppName::fromText(s("game.exe"))}; // listed, but restrictions are off
    ASSERT_TRUE(desk().sendRestrictions(set, idle.client));
    const QByteArray file = restrictionFile();
    ASSERT_EQ(file.size(), TRestrictionRecord::RecordSize);
    EXPECT_EQ(file.mid(TRestrictionRecord::AppCountAt, 4), QByteArray(4, '\0'));
    // The byte at offset 1 holds InternetExplorer[1], set to 1 above.
    EXPECT_EQ(file[1], 1);
    const auto told = idle.of(net::cmSendRestriction, 1);
    ASSERT_EQ(told.size(), 1);
    // The announcement carries only the server's TCP port as text; the set itself travels in the
    // file.
    EXPECT_EQ(net::dataText(told[0].Info.Data), tcpPort());
    EXPECT_EQ(told[0].Info.SendMode, net::smSelected);
    EXPECT_TRUE(busy.of(net::cmSendRestriction).isEmpty());

    // With nullptr the set goes to every PC, free or running, and is marked smAll.
    ASSERT_TRUE(desk().sendRestrictions(set, nullptr));
    // Two rather than one, because heard still holds the announcement from the first send.
    EXPECT_EQ(idle.of(net::cmSendRestriction, 2).size(), 2);
    const auto toAll = busy.of(net::cmSendRestriction, 1);
    ASSERT_EQ(toAll.size(), 1);
    EXPECT_EQ(toAll[0].Info.SendMode, net::smAll);
}

TEST_F(RestrictionDeskTest, NothingIsSentWhenTheFileCannotBeWritten) {
    // A directory made at the file's path makes the write fail. The send must then stop before any
    // announcement goes out.
    ASSERT_TRUE(QDir(home.root()).mkdir(platform::files::Restrictions));
    const server::RemoteResult result = desk().sendRestrictions(TRestrictionRecord{}, nullptr);
    EXPECT_FALSE(result.sent);
    EXPECT_TRUE(result.refusal.contains(s("restrictions.dat"))) << result.refusal.toStdString();
    EXPECT_TRUE(idle.of(net::cmSendRestriction).isEmpty());
    EXPECT_TRUE(busy.of(net::cmSendRestriction).isEmpty());
}

// A named PC gets the rules whatever its state. With nullptr they go only to the PCs in session.
TEST_F(RestrictionDeskTest, RulesGoToOnePcOrToThePcsInSession) {
    ASSERT_TRUE(desk().sendRules(idle.client));
    const auto one = idle.of(net::cmRules, 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(net::dataText(one[0].Info.Data), tcpPort());
    EXPECT_TRUE(busy.of(net::cmRules).isEmpty());

    ASSERT_TRUE(desk().sendRules(nullptr));
    EXPECT_EQ(busy.of(net::cmRules, 1).size(), 1);
    // Still one: that is the message from the first send. The broadcast skipped IDLE because it is
    // free.
    EXPECT_EQ(idle.of(net::cmRules).size(), 1) << "a PC at its lock screen is not in session";
}

// Adding a client sends the rules only while the filter is active. heard is cleared on each pass,
// so each pass counts only its own messages.
TEST_F(RestrictionDeskTest, ANewPcGetsTheRulesOnlyWhileTheFilterIsOn) {
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        idle.heard.clear();
        settings::TFilterData filter;
        filter.Active = active;
        ASSERT_TRUE(runtime->settingsStore().SetFilterData(filter));
        runtime->hub().setSettings(runtime->settingsStore().server());
        runtime->clientEvents().OnClientAdd(idle.client);
        EXPECT_EQ(idle.of(net::cmRules, active ? 1 : 0).size(), active ? 1 : 0);
    }
}

// All cases change one shared set in turn. A refused case must leave the set equal to its copy
// taken before, so the final checks see only what the accepted cases did.
TEST_F(RestrictionDeskTest, FieldsChangeOnlyWhatTheyName) {
    const struct {
        const char* field;
        const char* value;
        const char* error; // empty: accepted
    } cases[] = {
        {"ie.NoBrowserContextMenu", "1", ""},
        {"ie.nobrowsercontextmenu", "0", ""}, // names as the registry compares them
        {"cp.DisableTaskMgr", "1", ""},
        {"cp.{645FF040-5081-101B-9F08-00AA002F954E}", "1", ""},
        {"general.Btn_Back", "1", ""},
        {"hide", "ALL", ""},
        {"prevent", "ac", ""},
        {"reboot", "1", ""},
        {"apps", " Game.EXE ,chat.exe,game.exe,", ""},
        {"ie.DisableTaskMgr", "1",
         "ie.DisableTaskMgr is no field: give ie.NAME, cp.NAME or "
         "general.NAME (policy names), hide, prevent, reboot or apps"},
        {"ie.", "1",
         "ie. is no field: give ie.NAME, cp.NAME or general.NAME (policy names), "
         "hide, prevent, reboot or apps"},
        {"cp.DisableTaskMgr", "yes", "cp.DisableTaskMgr takes 0 or 1, not yes"},
        {"hide", "C1", "hide takes drive letters like ACD, ALL or none, not C1"},
        {"hide", "", "hide takes drive letters like ACD, ALL or none"},
        {"apps", "c:\\games\\x.exe",
         "c:\\games\\x.exe is no program file name of at most 30 "
         "characters"},
        {"apps", "averyveryverylongprogramname.exe",
         "averyveryverylongprogramname.exe is no "
         "program file name of at most 30 characters"},
        {"apps", ",", "apps takes program names like a.exe,b.exe or none"},
    };
    TRestrictionRecord set;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TRestrictionRecord before = set;
        try {
            setRestrictionField(set, s(c.field), s(c.value));
            EXPECT_STREQ(c.error, "");
        } catch (const ControlError& e) {
            EXPECT_EQ(e.message(), s(c.error));
            EXPECT_EQ(set, before);
        }
    }
    // Zero because the second case, a lower-case spelling of the same name, set this field back to
    // 0.
    EXPECT_EQ(set.InternetExplorer[1], 0);
    // Index 19 is where cp.DisableTaskMgr lands, as the set-command test also shows; index 64
    // comes from the other cp case.
    EXPECT_EQ(set.ControlPanel[19], 1);
    EXPECT_EQ(set.ControlPanel[64], 1);
    EXPECT_EQ(set.General[6], 1);
    EXPECT_EQ(set.HiddenDrives, net::AllDrivesMask);
    // Letters count from A at bit 0, so "ac" sets bits 0 and 2: 1 + 4 = 5.
    EXPECT_EQ(set.PreventedDrives, 5u);
    EXPECT_TRUE(set.Reboot);
    EXPECT_TRUE(set.AppRestrictions);
    // The accepted apps value was trimmed, lower-cased and stripped of the empty tail and the
    // repeated game.exe, with first-seen order kept. Setting it also turned AppRestrictions on.
    EXPECT_EQ(set.Apps, (QList<net::TAppName>{net::TAppName::fromText(s("game.exe")),
                                              net::TAppName::fromText(s("chat.exe"))}));
    // "none" empties the list and turns the flag off; for hide it clears every bit.
    setRestrictionField(set, s("apps"), s("none"));
    setRestrictionField(set, s("hide"), s("none"));
    EXPECT_FALSE(set.AppRestrictions);
    EXPECT_TRUE(set.Apps.isEmpty());
    EXPECT_EQ(set.HiddenDrives, 0u);
}

// The shown index is the array position plus one: InternetExplorer[1] shows as 2, ControlPanel[66]
// as 67.
TEST_F(RestrictionDeskTest, ASetIsShownByGroupWithItsDrivesAndPrograms) {
    TRestrictionRecord set;
    set.InternetExplorer[1] = 1;
    set.ControlPanel[66] = 1;
    set.HiddenDrives = net::AllLettersMask; // every letter shows "ALL" checked too
    set.PreventedDrives = 5 | (quint64(1) << net::AllDrivesBit);
    set.AppRestrictions = true;
    set.Apps = {net::TAppName::fromText(s("game.exe"))};
    const QJsonObject shown = describeRestrictions(set);
    EXPECT_EQ(shown[u"ie"].toArray(),
              (QJsonArray{QJsonObject{{s("index"), 2},
                                      {s("name"), s("NoBrowserContextMenu")},
                                      {s("caption"), s("Disable right-click context menu")}}}));
    EXPECT_EQ(shown[u"cp"].toArray(),
              (QJsonArray{QJsonObject{{s("index"), 67},
                                      {s("name"), s("NoStartButton")},
                                      {s("caption"), s("Hide Start Button (All Versions)")}}}));
    EXPECT_TRUE(shown[u"general"].toArray().isEmpty());
    // 26 letters plus ALL: setting all the letters makes ALL show as checked too.
    EXPECT_EQ(shown[u"hide"].toArray().size(), 27);
    EXPECT_EQ(shown[u"hide"].toArray().last().toString(), s("ALL"));
    // Bits 0 and 2 give A and C, and the AllDrivesBit adds ALL at the end.
    EXPECT_EQ(shown[u"prevent"].toArray(), (QJsonArray{s("A"), s("C"), s("ALL")}));
    EXPECT_FALSE(shown[u"reboot"].toBool());
    EXPECT_TRUE(shown[u"appRestrictions"].toBool());
    EXPECT_EQ(shown[u"apps"].toArray(), QJsonArray{s("game.exe")});
}

TEST_F(RestrictionDeskTest, SetStartsFromTheLastSetSentAndSendSendsItAsItIs) {
    // Before any set has been sent, send has nothing to resend, and nothing goes out.
    const QJsonObject none = run(s("restrictions send"), {s("IDLE")});
    EXPECT_EQ(none[u"error"].toString(), s("No restriction set has been sent yet."));
    EXPECT_TRUE(idle.of(net::cmSendRestriction).isEmpty());

    // The FIELD VALUE pairs follow the host. This first set goes to IDLE and becomes the base for
    // the next set.
    must(s("restrictions set"), {s("IDLE"), s("ie.NoBrowserContextMenu"), s("1"), s("reboot"),
                                 s("1"), s("hide"), s("CD")});
    EXPECT_EQ(idle.of(net::cmSendRestriction, 1).size(), 1);
    // With all, no host comes first and the pairs start at once.
    must(s("restrictions set"), {s("cp.DisableTaskMgr"), s("1"), s("hide"), s("D")},
         {{s("all"), true}});
    EXPECT_EQ(busy.of(net::cmSendRestriction, 1).size(), 1);
    const TRestrictionRecord sent = TRestrictionRecord::decode(restrictionFile());
    EXPECT_EQ(sent.InternetExplorer[1], 1) << "kept from the set before";
    EXPECT_EQ(sent.ControlPanel[19], 1);
    // hide D replaced the earlier CD, so only bit 3 is left: 8.
    EXPECT_EQ(sent.HiddenDrives, 8u);
    // The second set did not give reboot, so it is false even though the first set asked for it.
    EXPECT_FALSE(sent.Reboot) << "a restart is asked for each time";

    const QByteArray file = restrictionFile();
    must(s("restrictions send"), {s("BUSY")});
    // Two, because heard already holds the announcement from the set sent with all.
    EXPECT_EQ(busy.of(net::cmSendRestriction, 2).size(), 2);
    // Send writes nothing new: the file is byte for byte what the last set wrote.
    EXPECT_EQ(restrictionFile(), file);

    // The cases: a field with no value, an unknown field after a valid pair (the whole command is
    // refused), an unknown host whose error text is not checked, send with both a host and all,
    // and send with neither.
    const struct {
        QString cmd;
        QStringList args;
        QJsonObject flags;
        QString error;
    } refused[] = {
        {s("restrictions set"),
         {s("IDLE"), s("reboot")},
         {},
         s("give FIELD VALUE pairs after "
           "HOST or --all")},
        {s("restrictions set"),
         {s("IDLE"), s("hide"), s("none"), s("colour"), s("1")},
         {},
         s("colour is no field: give ie.NAME, cp.NAME or general.NAME (policy names), hide, "
           "prevent, reboot or apps")},
        {s("restrictions set"), {s("PC9"), s("reboot"), s("1")}, {}, {}},
        {s("restrictions send"), {s("IDLE")}, {{s("all"), true}}, s("give HOST or --all")},
        {s("restrictions send"), {}, {}, s("give HOST or --all")},
    };
    for (const auto& c : refused) {
        const QJsonObject answer = run(c.cmd, c.args, c.flags);
        SCOPED_TRACE(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_FALSE(answer[u"ok"].toBool());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(answer[u"error"].toString(), c.error);
        }
    }
    EXPECT_EQ(restrictionFile(), file) << "a refused set writes nothing";
}

// Adding trims the word, and a duplicate is found regardless of case. A blank word is refused. The
// autoClose and message settings survive the changes, and remove also ignores case.
TEST_F(RestrictionDeskTest, BadWordsChangeTheListAndKeepWhatAHitDoes) {
    badWords({s("casino")}, true, s("closed"), true);
    must(s("badwords add"), {s(" bet ")});
    const QJsonObject listed = must(s("badwords list"), {});
    // bet, added last, comes before casino in the listing, as on the file's first line below.
    EXPECT_EQ(listed[u"words"].toArray(), (QJsonArray{s("bet"), s("casino")}));
    EXPECT_TRUE(listed[u"autoClose"].toBool());
    EXPECT_TRUE(listed[u"showMessage"].toBool());
    EXPECT_EQ(listed[u"message"].toString(), s("closed"));
    EXPECT_EQ(run(s("badwords add"), {s("BET")})[u"error"].toString(),
              s("\"BET\" is already listed"));
    EXPECT_EQ(run(s("badwords add"), {s("  ")})[u"error"].toString(),
              s("give one word or phrase on one line"));

    // The check uses the new word at once, and the file holds it for the next start.
    reports(busy, s("Best Bets"));
    // autoClose is still on from the settings above, so the new word closes the window on the
    // first report.
    EXPECT_EQ(busy.of(net::cmTerminateRunning, 1).size(), 1);
    QFile words(home.file(platform::files::BadWords));
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    EXPECT_EQ(words.readAll().split('\n').first().trimmed(), QByteArray("bet"));

    // Removed even though the case differs from the stored word.
    must(s("badwords remove"), {s("Casino")});
    EXPECT_EQ(must(s("badwords list"), {})[u"words"].toArray(), QJsonArray{s("bet")});
    EXPECT_EQ(run(s("badwords remove"), {s("casino")})[u"error"].toString(),
              s("\"casino\" is not listed"));
}

// A run-only list an earlier run left behind is gone once the server has started.
class RunOnlyListAtStart : public test::StartedRuntime {
protected:
    // The set is written to the registry file before the server starts. The block ends, and its
    // registry objects with it, before StartedRuntime::SetUp opens the same file.
    void SetUp() override {
        test::application();
        {
            platform::Registry registry(home.file(platform::files::Registry));
            TRestrictionRecord set;
            set.General[5] = 1;
            set.AppRestrictions = true;
            restrictions::setAppList(set, {s("game.exe")}, s("lanora-server"));
            ASSERT_TRUE(restrictions::PolicyStore(registry).apply(set));
            // Read back to show the list and its flag really are stored before the start.
            ASSERT_TRUE(restrictions::PolicyStore(registry).read().AppRestrictions);
        }
        StartedRuntime::SetUp();
    }
};

// After the start, the app list and its flag are gone, while the unrelated General[5] flag is
// kept.
TEST_F(RunOnlyListAtStart, IsDroppedAndTheFlagsStay) {
    const TRestrictionRecord now = restrictions::PolicyStore(runtime->registry()).read();
    EXPECT_FALSE(now.AppRestrictions);
    EXPECT_TRUE(now.Apps.isEmpty());
    EXPECT_EQ(now.General[5], 1);
}

} // namespace
