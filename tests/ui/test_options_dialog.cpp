// The options dialog's settings pages: every page keeps what OK confirms and nothing that
// Cancel drops, bad values are refused beside their field, and OK reaches the running server.
// Opens the server's sockets: run only under scripts/netns-run.

#include "desk/control_commands.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"
#include "support/text.h"
#include "test_options_fixture.h"

#include <QJsonArray>
#include <QLabel>

using namespace lanora;
using lanora::test::OptionsTest;
using enum net::TClientState;

namespace {

using lanora::test::s;

class OptionsDialogTest : public OptionsTest {
protected:
    // The value as a fresh start of the server reads it back.
    QString stored(const QString& setting) {
        settings::SettingsStore fresh(runtime->registry(), home.home(), clock);
        EXPECT_FALSE(fresh.LoadSettings());
        EXPECT_FALSE(fresh.LoadViewSettings());
        EXPECT_FALSE(fresh.LoadSteInterval());
        return fresh.getByName(setting).value_or(s("<none>"));
    }
};

// The stored text can differ from the typed text. NoError false stores true, and PrintConfirm true
// stores false. ZFont1 #0000ff stores 16711680, which is 0xFF0000, so blue is the highest byte;
// #102030 likewise gives 0x302010 = 3153936. BWDownload 50 stores 50 × 1024 × 1024 = 52428800.
struct RoundTrip {
    const char* page;
    const char* control;
    const char* typed;
    const char* setting;
    const char* stored;
};

// One or more values of every settings page, including the ones shown in another unit than
// they are stored in (megabytes, inverted switches, colours as #rrggbb).
const RoundTrip roundTrips[] = {
    {"General", "StartTime", "08:30", "StartTime", "08:30:00"},
    {"General", "Anonymous", "Walk-in", "Anonymous", "Walk-in"},
    {"Client", "CLNUser", "cafeadmin", "CLNUser", "cafeadmin"},
    {"Client", "NoCost", "true", "NoCost", "true"},
    {"Client", "ShadowDirs", "DE", "ShadowDirs", "DE"},
    {"Options", "ServerTcp", "7120", "ServerTcp", "7120"},
    {"Options", "NoError", "false", "NoError", "true"},
    {"Sync", "Sync_Sch_Int", "15", "Sync_Sch_Int", "15"},
    {"Sync", "SyncOption", "2", "SyncOption", "2"},
    {"Sync", "Sync_ShowLog", "false", "Sync_ShowLog", "false"},
    {"Network", "MultiCastIP", "230.4.4.50", "MultiCastIP", "230.4.4.50"},
    {"Badwords", "AutoMsg", "Mind your language", "AutoMsg", "Mind your language"},
    {"Pricing", "HourPrice", "2.5", "HourPrice", "2.5"},
    {"Pricing", "VatValue", "18", "VatValue", "18"},
    {"Pricing", "CurrencyFormat", "3", "CurrencyFormat", "3"},
    {"Packages", "DefaultPrepaid", "true", "DefaultPrepaid", "true"},
    {"Buttons", "b1", "20", "b1", "20"},
    {"Printer / Tickets", "PrintConfirm", "true", "PrintConfirm", "false"},
    {"Printer / Tickets", "TicketPrefix", "TX", "TicketPrefix", "TX"},
    {"Printer / Tickets", "Company", "Cafe Nine", "Company", "Cafe Nine"},
    {"Monitoring", "ZFont1", "#0000ff", "ZFont1", "16711680"},
    {"Monitoring", "MonitorColor", "#102030", "MonitorColor", "3153936"},
    {"Banners", "MRInterval", "30000", "MRInterval", "30000"},
    {"Bandwidth", "BWDownload", "50", "BWDownload", "52428800"},
};

// For each case, Cancel must leave both the stored value and the shown value unchanged. OK must
// then store the converted value, and a reopened dialog shows the typed text again, so the display
// converts back.
TEST_F(OptionsDialogTest, EveryPageKeepsWhatOkConfirmsAndNothingThatCancelDrops) {
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(c.control);
        const QString name = s(c.control);
        // Read before any dialog opens, as the baseline for the Cancel check.
        const QString before = stored(s(c.setting));
        QString shownBefore;
        {
            auto dialog = open();
            ASSERT_TRUE(dialog->selectPage(s(c.page)));
            shownBefore = valueOf(*dialog, name);
            // A typed value equal to the current one would let a lost write pass unnoticed.
            ASSERT_NE(shownBefore, s(c.typed)) << "the case must change the value";
            type(*dialog, name, s(c.typed));
            dialog->reject();
        }
        EXPECT_EQ(stored(s(c.setting)), before);
        {
            auto dialog = open();
            EXPECT_EQ(valueOf(*dialog, name), shownBefore);
            type(*dialog, name, s(c.typed));
            ASSERT_TRUE(dialog->apply());
        }
        EXPECT_EQ(stored(s(c.setting)), s(c.stored));
        auto reopened = open();
        EXPECT_EQ(valueOf(*reopened, name), s(c.typed));
    }
}

// message only has to appear within the error text, not match it whole.
struct Refusal {
    const char* page;
    const char* control;
    const char* typed;
    const char* message;
};

const Refusal refusals[] = {
    {"Pricing", "HourPrice", "-1", "Must not be negative."},
    {"Pricing", "MinimalCost", "-0.5", "Must not be negative."},
    {"Pricing", "VatValue", "abc", "Enter a number."},
    {"Pricing", "VatValue", "101", "Must be at most 100."},
    {"Pricing", "Currency", "ABCDEFGHIJK", "At most 10 characters."},
    {"Printer / Tickets", "TicketULen", "31", "from 0 to 30"},
    {"Options", "Key", "ABCDEFGHIJK", "At most 10 characters."},
    {"Options", "ServerUdp", "0", "from 1 to 65535"},
    {"Options", "ClientUdp", "65536", "from 1 to 65535"},
    {"Options", "ServerTcp", "7x", "from 1 to 65535"},
    {"Banners", "MRInterval", "0", "from 1 to"},
    {"Network", "MultiCastIP", "230.4.4", "230.4.4.46"},
    {"Client", "ShadowDirs", "AB", "C to Z"},
    {"Monitoring", "ZColor1", "blue", "#rrggbb"},
};

// One good change and one bad change go in together. apply fails, switches to the bad field's page
// and shows the reason in that control's "Error" label. Anonymous keeps its starting "Guest" in
// both the registry and the running store.
TEST_F(OptionsDialogTest, BadValuesAreRefusedBesideTheirFieldAndNothingIsKept) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.control);
        const QString name = s(c.control);
        auto dialog = open();
        // No refusal case sits on General, so a page equal to the case's page shows that apply
        // moved there.
        dialog->selectPage(s("General"));
        // A good change on another page must not slip through either.
        type(*dialog, s("Anonymous"), s("Someone"));
        type(*dialog, name, s(c.typed));
        EXPECT_FALSE(dialog->apply());
        EXPECT_EQ(dialog->currentPage(), s(c.page));
        const QLabel* error = control<QLabel>(*dialog, name + s("Error"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->text().contains(s(c.message))) << error->text().toStdString();
        EXPECT_EQ(stored(s("Anonymous")), s("Guest"));
        EXPECT_EQ(runtime->settingsStore().server().Anonymous, s("Guest"));
        dialog->reject();
    }
}

// Refused on the command line, while the dialog makes a minute of it.
const Refusal channelRefusals[] = {
    {"Sync", "Sync_Sch_Int", "0", "from 1 to"},
};

// The front desk on the command line changes settings by name: every value the dialog refuses
// is refused there too, in the same words, and nothing is kept.
TEST_F(OptionsDialogTest, SettingsSetRefusesWhatTheDialogRefusesInTheSameWords) {
    // The command table is built as the front desk builds it, over the same running hub, store,
    // database and clock.
    desk::ControlContext context{runtime->hub(), runtime->settingsStore(), runtime->database(),
                                 runtime->clock()};
    desk::ControlCommands table;
    desk::OperatorCalls calls;
    desk::addServerCommands(table, context, calls);
    QList<Refusal> all(std::begin(refusals), std::end(refusals));
    all.append(QList<Refusal>(std::begin(channelRefusals), std::end(channelRefusals)));
    for (const Refusal& c : all) {
        SCOPED_TRACE(c.control);
        // Here the control name doubles as the setting name.
        const QString before = stored(s(c.control));
        // A settings request is {cmd: settings, args: [set, name, value]}, and the answer carries
        // ok and error.
        QJsonObject request{{s("cmd"), s("settings")},
                            {s("args"), QJsonArray{s("set"), s(c.control), s(c.typed)}}};
        const QJsonObject answer = table.execute(request);
        EXPECT_FALSE(answer.value(s("ok")).toBool());
        const QString error = answer.value(s("error")).toString();
        EXPECT_TRUE(error.contains(s(c.message))) << error.toStdString();
        EXPECT_EQ(stored(s(c.control)), before);
    }
}

// The PCs know only the current key: while any is listed, OK and settings set both refuse
// another one, in the same words, and the server keeps speaking the key its PCs know.
TEST_F(OptionsDialogTest, TheKeyStaysWhilePcsAreListedInTheDialogAndOnTheCommandLine) {
    {
        // With no PCs listed yet, the key change goes through and reaches the hub.
        auto dialog = open();
        type(*dialog, s("Key"), s("CAFE1"));
        ASSERT_TRUE(dialog->apply()) << errors.join(s("; ")).toStdString();
    }
    EXPECT_EQ(runtime->hub().settings().Key, s("CAFE1"));

    net::TClientData ping;
    ping.Key = net::TCafeKey::fromText(s("CAFE1"));
    ping.Command = net::cmPing;
    ping.Info.SendMode = net::smServer;
    ping.Info.Host = net::THostName::fromText(s("PC1"));
    runtime->hub().OnData(ping.encode(), s("127.0.0.2"));
    ASSERT_EQ(runtime->hub().VornClients().Count(), 1);

    auto dialog = open();
    type(*dialog, s("Key"), s("CAFE2"));
    type(*dialog, s("Anonymous"), s("Someone"));
    // While a PC is listed, the key change blocks the whole OK, including the Anonymous change,
    // with a single error naming the key and the count.
    EXPECT_FALSE(dialog->apply());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(s("Key: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(s("PCs are listed (1)"))) << errors[0].toStdString();

    desk::ControlContext context{runtime->hub(), runtime->settingsStore(), runtime->database(),
                                 runtime->clock()};
    desk::ControlCommands table;
    desk::OperatorCalls calls;
    desk::addServerCommands(table, context, calls);
    const QJsonObject answer = table.execute(
        {{s("cmd"), s("settings")}, {s("args"), QJsonArray{s("set"), s("Key"), s("CAFE2")}}});
    EXPECT_FALSE(answer.value(s("ok")).toBool());
    // The command line answers with exactly the dialog's text.
    EXPECT_EQ(answer.value(s("error")).toString(), errors[0]);

    EXPECT_EQ(stored(s("Anonymous")), s("Guest"));
    EXPECT_EQ(runtime->settingsStore().server().Key, s("CAFE1"));
    EXPECT_EQ(runtime->hub().settings().Key, s("CAFE1"));
    // The same CAFE1 ping is not flagged as a wrong key, so the hub still speaks the old key.
    runtime->hub().OnData(ping.encode(), s("127.0.0.2"));
    EXPECT_TRUE(runtime->hub().WrongKeyPcs().isEmpty());
}

// Only the running guest session takes the new hour price on OK. The game account keeps its own
// 4.0, and Cancel changes nothing.
TEST_F(OptionsDialogTest, ANewHourPriceReachesRunningGuestSessionsOnlyOnOk) {
    sessions::TVornClient& guest = *runtime->hub().VornClients().Add(s("PC1"));
    guest.setAccountType(net::atAnonymous);
    guest.setStatus(csRunning);
    guest.setHourPrice(2.0);
    sessions::TVornClient& game = *runtime->hub().VornClients().Add(s("PC2"));
    game.setAccountType(net::atGame);
    game.setStatus(csRunning);
    game.setHourPrice(4.0);

    {
        auto dialog = open();
        type(*dialog, s("HourPrice"), s("3"));
        dialog->reject();
    }
    EXPECT_DOUBLE_EQ(guest.HourPrice(), 2.0);
    {
        auto dialog = open();
        type(*dialog, s("HourPrice"), s("3"));
        ASSERT_TRUE(dialog->apply());
    }
    EXPECT_DOUBLE_EQ(guest.HourPrice(), 3.0);
    EXPECT_DOUBLE_EQ(game.HourPrice(), 4.0);
    EXPECT_DOUBLE_EQ(runtime->hub().settings().HourPrice, 3.0);

    // OK without a change leaves a rate set for one session alone.
    guest.setHourPrice(1.5);
    // An OK with no change does not push the price again, so a rate set for one session survives.
    ASSERT_TRUE(open()->apply());
    EXPECT_DOUBLE_EQ(guest.HourPrice(), 1.5);
}

TEST_F(OptionsDialogTest, RunAtStartupWritesAndRemovesTheAutostartEntry) {
    const settings::Autostart& entry = runtime->settingsStore().autostart();
    // True runs first, so the second pass must remove the entry the first one wrote.
    for (const bool on : {true, false}) {
        auto dialog = open();
        type(*dialog, s("AutoRun"), on ? s("true") : s("false"));
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(entry.exists(), on);
    }
}

} // namespace
