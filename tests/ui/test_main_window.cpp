// Opens the server's sockets: skips outside scripts/netns-run. The window runs on the
// system clock, as at the desk.
#include "desk/server_runtime.h"
#include "operators/cashier.h"
#include "platform/paths.h"
#include "qt_app.h"
#include "sessions/custom_pricing_file.h"
#include "support/started_runtime.h"
#include "ui/main_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSqlRecord>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using enum desk::ClientAction;
using enum net::TClientState;

namespace {

// Starts a real server runtime on a temporary home and builds the main window on it; the window's
// prompt is replaced so every closing question is recorded and answered with the value answer
// holds at that moment.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        // Checked before the runtime starts, so a skipped test never opens the server's sockets.
        LANORA_REQUIRE_PRIVATE_NETWORK();
        runtime = std::make_unique<desk::ServerRuntime>(test::runtimeOptions(home));
        // A failed start ends the test here and prints the runtime's error.
        ASSERT_TRUE(runtime->start()) << runtime->error().toStdString();
        window = std::make_unique<MainWindow>(*runtime);
        window->setPrompt([this](const QString& question) {
            questions << question;
            return answer;
        });
    }
    // Adds the host to the hub's client list with the given state; the window's model shows it
    // only after model().flush(). The returned reference lets a test also set the version.
    sessions::TVornClient& pc(const QString& host, net::TClientState state) {
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(host);
        c.setStatus(state);
        return c;
    }

    test::TempHome home;
    std::unique_ptr<desk::ServerRuntime> runtime;
    std::unique_ptr<MainWindow> window;
    QStringList questions;
    // By default the closing question is answered no.
    bool answer = false;
};

TEST_F(MainWindowTest, ClosingAsksAndNoKeepsTheServerRunning) {
    // Answered no: the question is recorded, but the window neither shuts down nor stops the hub.
    window->close();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Are you sure to close Lanora Server?")});
    EXPECT_FALSE(window->shuttingDown());
    EXPECT_TRUE(runtime->hub().Active());

    // The prompt reads answer at each call, so the second close is answered yes.
    answer = true;
    window->close();
    EXPECT_TRUE(window->shuttingDown());
    EXPECT_FALSE(runtime->hub().Active());
}

TEST_F(MainWindowTest, ToolsOfferTheServerStatus) {
    QAction* status = nullptr;
    // Looks through the menu bar's Tools menu for the status item; the last match wins.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Tools"))
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Server Status..."))
                    status = a;
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible()); // the administrator has every window
}

TEST_F(MainWindowTest, WindowAndTrayShowTheProgramsPicture) {
    // A tray entry without a picture is an empty slot the operator cannot find.
    EXPECT_FALSE(window->tray().icon().icon().isNull());
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(MainWindowTest, NoConfirmClosesWithoutAQuestion) {
    // With NoConfirm set the prompt is never called and closing shuts the server down at once.
    runtime->settingsStore().server().NoConfirm = true;
    window->close();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(window->shuttingDown());
    EXPECT_FALSE(runtime->hub().Active());
}

TEST_F(MainWindowTest, StatusBarCountsClientsByState) {
    // Worked count: five clients in all; Online counts only the running PC1, Idle the two free
    // PCs, Unreachable PC4, and the paused PC5 shows only in the total.
    pc(QStringLiteral("PC1"), csRunning);
    pc(QStringLiteral("PC2"), csFree);
    pc(QStringLiteral("PC3"), csFree);
    pc(QStringLiteral("PC4"), csUnreachable);
    pc(QStringLiteral("PC5"), csPaused);
    // The panels are filled by WriteStatus, so it must run after the clients are added.
    window->WriteStatus();
    EXPECT_EQ(window->statusPanel(2), QStringLiteral("Clients: 5"));
    EXPECT_EQ(window->statusPanel(3), QStringLiteral("Online: 1"));
    EXPECT_EQ(window->statusPanel(4), QStringLiteral("Idle: 2"));
    EXPECT_EQ(window->statusPanel(5), QStringLiteral("Unreachable: 1"));
    EXPECT_EQ(window->statusPanel(1), runtime->operatorName());
    // The first panel says which address the PCs are reached from.
    EXPECT_EQ(window->statusPanel(0), runtime->hub().LocalIP());
    EXPECT_TRUE(window->statusPanelHint(0).startsWith(QStringLiteral("Adapter: ")));
}

// PCs cut off because they speak another key are counted and named in the last panel, the
// first few in its text and all of them in its hint, for as long as they do.
TEST_F(MainWindowTest, StatusBarNamesThePcsThatSpeakAnotherKey) {
    // The panel is refreshed on the second tick; before any foreign key is seen it is empty.
    window->secondTick();
    EXPECT_EQ(window->statusPanel(7), QString());
    // A ping sent in server mode under a key other than the hub's; the same record is sent from
    // four hosts, changing only the host name and the source address.
    net::TClientData rec;
    rec.Key = net::TCafeKey::fromText(QStringLiteral("OLDKEY"));
    rec.Command = net::cmPing;
    rec.Info.SendMode = net::smServer;
    for (int pc = 2; pc <= 5; ++pc) {
        rec.Info.Host = net::THostName::fromText(QStringLiteral("PC%1").arg(pc));
        runtime->hub().OnData(rec.encode(), QStringLiteral("127.0.0.%1").arg(pc));
    }
    window->secondTick();
    // Worked example: four PCs, the first three named as host and address and the rest shown as
    // "...".
    EXPECT_EQ(window->statusPanel(7),
              QStringLiteral("Other key: 4 - PC2 127.0.0.2, PC3 127.0.0.3, PC4 127.0.0.4, ..."));
    QString hint;
    // Finds the panel's label by its text to read the hint, which lists every PC one per line, so
    // the fourth PC ends it.
    for (const QLabel* label : window->statusBar()->findChildren<QLabel*>())
        if (label->text() == window->statusPanel(7))
            hint = label->toolTip();
    EXPECT_TRUE(hint.endsWith(QStringLiteral("\nPC5 127.0.0.5"))) << hint.toStdString();

    // PC5 speaks the hub's own key again, so the next tick counts three and the ellipsis goes.
    rec.Key = net::TCafeKey::fromText(runtime->hub().settings().Key);
    runtime->hub().OnData(rec.encode(), QStringLiteral("127.0.0.5"));
    window->secondTick();
    EXPECT_EQ(window->statusPanel(7),
              QStringLiteral("Other key: 3 - PC2 127.0.0.2, PC3 127.0.0.3, PC4 127.0.0.4"));
}

TEST_F(MainWindowTest, SelectionDrivesSidePanelToolBarAndMenu) {
    pc(QStringLiteral("PC1"), csUnreachable);
    pc(QStringLiteral("PC2"), csRunning);
    pc(QStringLiteral("PC3"), csRunning);
    // Flushing brings the three added clients into the model before rows are selected.
    window->model().flush();
    ASSERT_EQ(window->model().rowCount(), 3);
    // With no selection Wakeup is disabled.
    EXPECT_FALSE(window->toolAction(Wakeup)->isEnabled());

    // Selecting a row also sets the hub's selected client and the side panel caption; for the
    // unreachable PC1 Wakeup is enabled and ScreenCapture is not.
    window->selectRows({0});
    EXPECT_EQ(runtime->hub().VornClients().Selected()->Host(), QStringLiteral("PC1"));
    EXPECT_EQ(window->sidePanel().caption(), QStringLiteral("PC1"));
    EXPECT_TRUE(window->toolAction(Wakeup)->isEnabled());
    EXPECT_FALSE(window->toolAction(ScreenCapture)->isEnabled());
    // The menu items' states are set when the menu pops up, so the pop-up runs before they are
    // read.
    window->PopupMenu1Popup();
    EXPECT_TRUE(window->menuAction(Wakeup)->isVisible());
    EXPECT_TRUE(window->menuAction(RemoveFromList)->isEnabled());

    // Two running PCs: the menu allows SwitchClients and hides Wakeup.
    window->selectRows({1, 2});
    EXPECT_FALSE(window->toolAction(ScreenCapture)->isEnabled()); // tool bar: one PC only
    window->PopupMenu1Popup();
    EXPECT_TRUE(window->menuAction(SwitchClients)->isEnabled());
    EXPECT_FALSE(window->menuAction(Wakeup)->isVisible());

    // An empty selection leaves no selected client and the caption "N/A".
    window->selectRows({});
    EXPECT_EQ(window->sidePanel().caption(), QStringLiteral("N/A"));
    EXPECT_EQ(runtime->hub().VornClients().Selected(), nullptr);
}

TEST_F(MainWindowTest, HeaderClickStoresTheSortAndReordersTheRows) {
    // As text "10.1" comes before "4.0.9", as numbers after; the first click puts B first.
    pc(QStringLiteral("B"), csFree).setVersion(QStringLiteral("4.0.9"));
    pc(QStringLiteral("A"), csFree).setVersion(QStringLiteral("10.1"));
    window->model().flush();
    // Emitting the header signal directly stands for a click; the first click stores 11 and -1 in
    // the sort settings and puts B first, and a second click on the same column puts A first.
    window->detailsView().horizontalHeader()->sectionClicked(colVersion);
    EXPECT_EQ(runtime->settingsStore().server().ColumnToSort, 11);
    EXPECT_EQ(runtime->settingsStore().server().ColSort, -1);
    EXPECT_EQ(runtime->hub().VornClients().GetItem(0)->Host(), QStringLiteral("B"));
    window->detailsView().horizontalHeader()->sectionClicked(colVersion);
    EXPECT_EQ(runtime->hub().VornClients().GetItem(0)->Host(), QStringLiteral("A"));
}

// The system log's entries as "type|description", oldest first.
QStringList logged(desk::ServerRuntime& runtime) {
    // Reads every row of the Logging table in the order the query returns them.
    QStringList out;
    for (const QSqlRecord& r : runtime.database().rows(QStringLiteral("SELECT * from Logging")))
        out << r.value(QStringLiteral("DType")).toString() + QLatin1Char('|') +
                   r.value(QStringLiteral("DDesc")).toString();
    return out;
}

class MainWindowOperatorTest : public MainWindowTest {
protected:
    // Adds a "Desk" level whose restrictions mask has a bit set for each withheld right, then a
    // cashier on that level; a mask of zero withholds nothing.
    void addOperator(const QString& name, qint64 restrictions) {
        runtime->cashiers().AddLevel(QStringLiteral("Desk"), 0, restrictions);
        operators::TCashier typed(runtime->cashiers());
        typed.setUsername(name);
        typed.setPassword(QStringLiteral("pw"));
        typed.setLevel(QStringLiteral("Desk"));
        typed.Save();
    }
    // Pops the menu up first so visibility reflects the current cashier and selection, then
    // gathers every action up to Count that exists and is visible.
    std::vector<desk::ClientAction> visibleItems() {
        std::vector<desk::ClientAction> out;
        window->PopupMenu1Popup();
        for (int i = 0; i < int(desk::ClientAction::Count); ++i)
            if (QAction* a = window->menuAction(desk::ClientAction(i)); a && a->isVisible())
                out.push_back(desk::ClientAction(i));
        return out;
    }
};

TEST_F(MainWindowOperatorTest, AddTimeAndRemoveRightsHideExactlyTheirTwoItems) {
    addOperator(QStringLiteral("anna"), (qint64(1) << 0) | (qint64(1) << 49));
    // One PC per state, named by the state's number so the hosts differ.
    for (net::TClientState state : {csRunning, csFree, csUnreachable})
        pc(QStringLiteral("PC%1").arg(int(state)), state);
    window->model().flush();
    for (int row = 0; row < 3; ++row) {
        // The administrator is set again each round because the previous round ended with anna;
        // its visible items, minus AddTime and RemoveFromList, are what anna must see exactly.
        window->SetCashier(runtime->cashiers().GetAdmin()->Username(), true);
        window->selectRows({row});
        std::vector<desk::ClientAction> expected = visibleItems();
        std::erase(expected, AddTime);
        std::erase(expected, RemoveFromList);

        window->SetCashier(QStringLiteral("anna"), false);
        EXPECT_EQ(visibleItems(), expected) << "row " << row;
    }
}

TEST_F(MainWindowOperatorTest, ChangeOperatorLogsTheChangeAndThreeCancelsShutDown) {
    addOperator(QStringLiteral("anna"), 0);
    const QString admin = runtime->cashiers().GetAdmin()->Username();
    window->SetCashier(admin, true);
    QStringList errors;
    window->setMessages({[&](const QString& t) { errors << t; }, [](const QString&) {}});

    // The fake login dialog hands out one answer per call: two empty results, then anna's login,
    // so the third attempt succeeds.
    QList<operators::LoginResult> answers{{}, {}, {true, false, QStringLiteral("anna")}};
    window->setLoginDialog([&] { return answers.takeFirst(); });
    window->ChangeOperator();
    EXPECT_FALSE(window->shuttingDown());
    EXPECT_EQ(window->currentCashier()->Username(), QStringLiteral("anna"));
    EXPECT_EQ(window->statusPanel(1), QStringLiteral("anna"));
    EXPECT_EQ(runtime->operatorName(), QStringLiteral("anna"));
    // The last two log entries are the administrator's logout followed by anna's login.
    const QStringList entries = logged(*runtime);
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.mid(entries.size() - 2),
              (QStringList{QStringLiteral("Cashier Logout|Cashier Logout: ") + admin,
                           QStringLiteral("Cashier Login|Cashier login: anna")}));
    // The two failed attempts before the success report no error.
    EXPECT_TRUE(errors.isEmpty());

    int asked = 0;
    // Every attempt returns an empty result: after three asks one error is reported, the window
    // shuts down and the hub stops.
    window->setLoginDialog([&] { return ++asked, operators::LoginResult{}; }); // cancelled
    window->ChangeOperator();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid Username or Password")});
    EXPECT_TRUE(window->shuttingDown());
    EXPECT_FALSE(runtime->hub().Active());
}

TEST_F(MainWindowOperatorTest, TheFirstLoginLogsNoLogoutAndWithoutLoginTheAdministratorRuns) {
    addOperator(QStringLiteral("anna"), 0);
    // Entries already logged are counted so only the new ones are compared.
    const qsizetype before = logged(*runtime).size();
    runtime->settingsStore().view().DRDWay = false;
    // With DRDWay off, naming anna still installs the administrator, and only a login is logged
    // because no operator was in before.
    window->SetCashier(QStringLiteral("anna"), false);
    const QString admin = runtime->cashiers().GetAdmin()->Username();
    EXPECT_EQ(window->currentCashier()->Username(), admin);
    EXPECT_EQ(logged(*runtime).mid(before),
              QStringList{QStringLiteral("Cashier Login|Cashier login: ") + admin});
}

TEST_F(MainWindowOperatorTest, SystemLogIsAPageOfTheWindow) {
    // The last of the pages, after "Monitoring" and the others.
    const int at = window->pages().indexOf(&window->systemLogPage());
    EXPECT_EQ(at, window->pages().count() - 1);
    EXPECT_GE(at, 1);
    EXPECT_EQ(window->pages().tabText(at), QStringLiteral("System Log"));
}

// Records what the menus ask of the front desk.
class RecordingCommands final : public ClientCommands {
public:
    // Plain runs are not recorded here; each other call is recorded as one line of text.
    void run(desk::ClientAction, const QList<sessions::TVornClient*>&) override {}
    void quickPrepaid(net::TAccountType accountType, int minutes) override {
        // Maps the account type to a word for the record: atPrePaid gives "prepaid", atAnonLimited
        // "limited".
        const char* type = accountType == net::atPrePaid       ? "prepaid"
                           : accountType == net::atAnonLimited ? "limited"
                                                               : "other";
        calls << QStringLiteral("quick %1 %2").arg(QLatin1String(type)).arg(minutes);
    }
    void customLogin(const sessions::CustomTariff& tariff, bool prepaid) override {
        calls << QStringLiteral("custom %1 %2").arg(tariff.Name).arg(prepaid);
    }
    void limitTime(const QList<sessions::TVornClient*>& clients, int type) override {
        calls << QStringLiteral("limit %1 %2").arg(clients.size()).arg(type);
    }
    void remote(const desk::RemoteChoice& choice,
                const QList<sessions::TVornClient*>& clients) override {
        // Records the action's caption, the group as a number, the count of PCs and the on flag,
        // for example "remote Send File mode 1 1 on 0".
        calls << QStringLiteral("remote %1 mode %2 %3 on %4")
                     .arg(QLatin1String(actionCaption(choice.action)))
                     .arg(int(choice.mode))
                     .arg(clients.size())
                     .arg(choice.on);
    }
    void wakeupClients(bool choose) override { calls << QStringLiteral("wake %1").arg(choose); }
    QStringList calls;
};

// Returns the first sub-menu item with exactly that text, or null; the action must have a menu.
QAction* item(QAction* menuAction, const QString& text) {
    for (QAction* a : menuAction->menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(MainWindowTest, QuickPrepaidLimitAndCustomLoginItemsCarryTheirTypeMinutesAndTariff) {
    // Two custom tariffs are saved and loaded so the Custom Login sub-menus have items to pick.
    ASSERT_TRUE(sessions::SaveCustomPricing(
        home.file(platform::files::DataIni),
        {{QStringLiteral("Students"), 2.0}, {QStringLiteral("Night"), 1.5}}));
    runtime->tariffs().LoadCustomPricing();
    RecordingCommands commands;
    window->setCommands(commands);
    // Popping the menu up builds the quick and custom sub-menus the rest of the test walks.
    window->PopupMenu1Popup();

    QAction* prepaid = window->menuAction(desk::ClientAction::Prepaid);
    QAction* playPay = window->menuAction(desk::ClientAction::PlayAndPay);
    ASSERT_TRUE(prepaid->menu() && playPay->menu());
    QStringList captions;
    for (QAction* a : prepaid->menu()->actions())
        captions << a->text();
    // "Login" comes first and the quick times follow.
    EXPECT_EQ(captions.join(QLatin1Char(' ')),
              QStringLiteral("Login 10 15 30 45 60 90 120 180 240"));
    // Worked examples: "30" under Prepaid records prepaid 30; under Play and Pay, "Login" carries
    // 0 minutes and "240" carries 240, both as limited.
    item(prepaid, QStringLiteral("30"))->trigger();
    item(playPay, QStringLiteral("Login"))->trigger();
    item(playPay, QStringLiteral("240"))->trigger();

    QAction* custom = window->menuAction(desk::ClientAction::CustomLogin);
    ASSERT_TRUE(custom->menu());
    QAction* customPlayPay = item(custom, QStringLiteral("Play and Pay"));
    QAction* customPrepaid = item(custom, QStringLiteral("Prepaid"));
    ASSERT_TRUE(customPlayPay && customPrepaid);
    // Night picked under Play and Pay records prepaid as 0, Students under Prepaid as 1.
    item(customPlayPay, QStringLiteral("Night"))->trigger();
    item(customPrepaid, QStringLiteral("Students"))->trigger();
    EXPECT_EQ(commands.calls,
              (QStringList{QStringLiteral("quick prepaid 30"), QStringLiteral("quick limited 0"),
                           QStringLiteral("quick limited 240"), QStringLiteral("custom Night 0"),
                           QStringLiteral("custom Students 1")}));

    // "Limit Time" -> "Prepaid" / "Play and Pay" on the selected PC.
    commands.calls.clear();
    QAction* limit = window->menuAction(desk::ClientAction::LimitTime);
    ASSERT_TRUE(limit->menu());
    // No PC is selected, so both calls carry zero clients; Prepaid passes type 1 and Play and Pay
    // type 2.
    item(limit, QStringLiteral("Prepaid"))->trigger();
    item(limit, QStringLiteral("Play and Pay"))->trigger();
    EXPECT_EQ(commands.calls,
              (QStringList{QStringLiteral("limit 0 1"), QStringLiteral("limit 0 2")}));

    // The tariffs are read afresh for every pop-up.
    ASSERT_TRUE(sessions::SaveCustomPricing(home.file(platform::files::DataIni),
                                            {{QStringLiteral("Late"), 1.0}}));
    // The same customPrepaid action is kept, and the pop-up refills its sub-menu with the one
    // tariff now saved.
    runtime->tariffs().LoadCustomPricing();
    window->PopupMenu1Popup();
    EXPECT_EQ(customPrepaid->menu()->actions().size(), 1);
    EXPECT_NE(item(customPrepaid, QStringLiteral("Late")), nullptr);
}

// Each remote sub-menu item carries its command, its group and its way; the "Selected"
// items name the selected PC.
TEST_F(MainWindowTest, RemoteSubMenusCarryTheirGroupAndWay) {
    // PC7 is selected, so the "Selected" items are named after it.
    pc(QStringLiteral("PC7"), csRunning).setVersion(QStringLiteral("4.0.40"));
    window->model().flush();
    window->selectRows({0});
    RecordingCommands commands;
    window->setCommands(commands);
    window->PopupMenu1Popup();
    // Walks the named sub-menu items in turn, giving null as soon as a step has no menu or no item
    // with that text.
    const auto path = [](QAction* from, const QStringList& texts) {
        for (const QString& text : texts) {
            from = from && from->menu() ? item(from, text) : nullptr;
        }
        return from;
    };
    // In the expected calls the group is 0 for the selected PC, 1 for All Network, 2 for Idle
    // Clients and 3 for Online Clients; the count is 1, the selected PC; the on flag is 0 for
    // Disable or Send and 1 for Active or Send / Run.
    const struct {
        desk::ClientAction action;
        QStringList path;
        const char* call;
    } cases[] = {
        {CloseClient, {QStringLiteral("All Network")}, "remote Close Client mode 1 1 on 1"},
        {SendCommand, {QStringLiteral("Idle Clients")}, "remote Send Command mode 2 1 on 1"},
        {SendMessage, {QStringLiteral("Online Clients")}, "remote Send Message mode 3 1 on 1"},
        {UsbProtection,
         {QStringLiteral("Disable"), QStringLiteral("All Network")},
         "remote USB Protection mode 1 1 on 0"},
        {DeepFreezeControl,
         {QStringLiteral("Active"), QStringLiteral("PC7")},
         "remote Deepfreeze Control mode 0 1 on 1"},
        {SendFile,
         {QStringLiteral("PC7"), QStringLiteral("Send / Run")},
         "remote Send File mode 0 1 on 1"},
        {SendFile,
         {QStringLiteral("All Network"), QStringLiteral("Send")},
         "remote Send File mode 1 1 on 0"},
    };
    for (const auto& c : cases) {
        commands.calls.clear();
        QAction* leaf = path(window->menuAction(c.action), c.path);
        ASSERT_NE(leaf, nullptr) << c.call;
        leaf->trigger();
        EXPECT_EQ(commands.calls, QStringList{QLatin1String(c.call)});
    }
    // Offered only where the command offers it.
    EXPECT_EQ(path(window->menuAction(SendMessage), {QStringLiteral("Idle Clients")}), nullptr);
    EXPECT_EQ(path(window->menuAction(Update), {QStringLiteral("Online Clients")}), nullptr);
    EXPECT_EQ(window->menuAction(ApplicationList)->menu(), nullptr);

    // The tool bar's drop-downs act on the selected PC; the tools menu wakes the PCs.
    commands.calls.clear();
    // The tool bar's drop-downs carry group 0, the selected PC.
    path(window->toolAction(Security),
         {QStringLiteral("Shadow Defender Control"), QStringLiteral("Disable")})
        ->trigger();
    path(window->toolAction(SendFile), {QStringLiteral("Send")})->trigger();
    QAction* wake = nullptr;
    // The wake item is searched in every menu of the menu bar; "Select Computer..." passes true,
    // recorded as 1.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Wakeup Clients"))
                    wake = a;
    ASSERT_NE(wake, nullptr);
    item(wake, QStringLiteral("Select Computer..."))->trigger();
    EXPECT_EQ(
        commands.calls,
        (QStringList{QStringLiteral("remote Shadow Defender Control mode 0 1 on 0"),
                     QStringLiteral("remote Send File mode 0 1 on 0"), QStringLiteral("wake 1")}));
}

// Records the client commands the window runs.
class RunRecorder final : public ClientCommands {
public:
    // Only the actions run are kept, in order.
    void run(desk::ClientAction action, const QList<sessions::TVornClient*>&) override {
        runs.push_back(action);
    }
    void quickPrepaid(net::TAccountType, int) override {}
    void customLogin(const sessions::CustomTariff&, bool) override {}
    void limitTime(const QList<sessions::TVornClient*>&, int) override {}
    void remote(const desk::RemoteChoice&, const QList<sessions::TVornClient*>&) override {}
    void wakeupClients(bool) override {}
    std::vector<desk::ClientAction> runs;
};

TEST_F(MainWindowOperatorTest, ToolBarAndDoubleClickAskTheRightsTheMenuAsks) {
    using operators::Right;
    // anna's level withholds the login and screen-capture rights.
    addOperator(QStringLiteral("anna"),
                (qint64(1) << int(Right::CanLogin)) | (qint64(1) << int(Right::ScreenCapture)));
    pc(QStringLiteral("PC1"), csFree).setVersion(QStringLiteral("4.0.40"));
    window->model().flush();
    RunRecorder commands;
    window->setCommands(commands);
    // DblClick makes double-clicks act; Dbloption picks what they run.
    runtime->settingsStore().server().DblClick = true;
    runtime->settingsStore().view().Dbloption = 0; // a double-click logs a free PC in
    const QModelIndex row = window->model().index(0, 0);
    window->selectRows({0});

    window->SetCashier(runtime->cashiers().GetAdmin()->Username(), true);
    // The administrator sees all three tool bar items, and a double-click runs Login.
    for (desk::ClientAction a : {Login, ScreenCapture, Logout}) {
        EXPECT_TRUE(window->toolAction(a)->isVisible()) << int(a);
    }
    EXPECT_TRUE(window->toolAction(Login)->isEnabled());
    Q_EMIT window->detailsView().doubleClicked(row);
    EXPECT_EQ(commands.runs, std::vector<desk::ClientAction>{Login});

    // For anna the withheld items are hidden and disabled, while Logout stays.
    window->SetCashier(QStringLiteral("anna"), false);
    for (desk::ClientAction a : {Login, ScreenCapture}) {
        EXPECT_FALSE(window->toolAction(a)->isVisible()) << int(a);
        EXPECT_FALSE(window->toolAction(a)->isEnabled()) << int(a);
    }
    EXPECT_TRUE(window->toolAction(Logout)->isVisible());
    // The double-click asks the same login right, so nothing runs.
    Q_EMIT window->detailsView().doubleClicked(row);
    EXPECT_EQ(commands.runs.size(), 1u) << "a double-click runs no login anna may not make";
    runtime->settingsStore().view().Dbloption = 1; // prepaid: anna may
    // The same double-click now runs Prepaid, recorded after the earlier Login.
    Q_EMIT window->detailsView().doubleClicked(row);
    EXPECT_EQ(commands.runs, (std::vector<desk::ClientAction>{Login, Prepaid}));
}

TEST_F(MainWindowTest, AdminLoginIsOfferedWhileTheSettingAllowsIt) {
    pc(QStringLiteral("PC1"), csFree).setVersion(QStringLiteral("4.0.40"));
    window->model().flush();
    window->selectRows({0});
    // Mlng is read at each pop-up: set, AdminLogin is shown and enabled; cleared, the next pop-up
    // hides it.
    runtime->settingsStore().view().Mlng = true;
    window->PopupMenu1Popup();
    EXPECT_TRUE(window->menuAction(AdminLogin)->isVisible());
    EXPECT_TRUE(window->menuAction(AdminLogin)->isEnabled());
    runtime->settingsStore().view().Mlng = false;
    window->PopupMenu1Popup();
    EXPECT_FALSE(window->menuAction(AdminLogin)->isVisible());
}

// The minute buttons, the quick login items, the tray icon and the clock change as soon as
// their settings do, by the options' OK or by name.
TEST_F(MainWindowTest, QuickTimesTrayAndClockFollowTheirSettingsAtOnce) {
    settings::SettingsStore& store = runtime->settingsStore();
    auto captions = [&](desk::ClientAction parent) {
        QStringList out;
        for (QAction* a : window->menuAction(parent)->menu()->actions())
            out << a->text();
        return out.join(QLatin1Char(' '));
    };
    QString why;
    // Setting b1 by name to 20 changes the first quick time: the Prepaid captions and side button
    // 0 show it without another pop-up.
    ASSERT_TRUE(store.setByName(QStringLiteral("b1"), QStringLiteral("20"), &why))
        << why.toStdString();
    EXPECT_EQ(captions(Prepaid), QStringLiteral("Login 20 15 30 45 60 90 120 180 240"));
    EXPECT_EQ(window->sidePanel().quickButton(0).text(), QStringLiteral("20"));

    // A draft that differs only in the ninth quick time; once applied, Play and Pay and side
    // button 8 show 300.
    settings::SettingsDraft was{store.server(), store.view()};
    settings::SettingsDraft now = was;
    now.view.QuickTimeButtons[8] = 300;
    ASSERT_FALSE(store.applyChanges(was, now));
    EXPECT_EQ(captions(PlayAndPay), QStringLiteral("Login 20 15 30 45 60 90 120 180 300"));
    EXPECT_EQ(window->sidePanel().quickButton(8).text(), QStringLiteral("300"));
    // A zero quick time is refused by name.
    EXPECT_FALSE(store.setByName(QStringLiteral("b2"), QStringLiteral("0"), &why));

    // Clearing ShowClock empties panel 6 and setting it fills it again.
    ASSERT_TRUE(store.setByName(QStringLiteral("ShowClock"), QStringLiteral("false"), &why));
    EXPECT_TRUE(window->statusPanel(6).isEmpty());
    ASSERT_TRUE(store.setByName(QStringLiteral("ShowClock"), QStringLiteral("true"), &why));
    EXPECT_FALSE(window->statusPanel(6).isEmpty());

    // With TrayIcon off the icon hides; it comes back only while the window is hidden to the tray,
    // and turning TrayIcon on shows it again.
    ASSERT_TRUE(store.setByName(QStringLiteral("TrayIcon"), QStringLiteral("false"), &why));
    EXPECT_FALSE(window->tray().icon().isVisible());
    window->hideToTray(); // the only way back to a hidden window stays
    EXPECT_TRUE(window->tray().icon().isVisible());
    window->showFromTray();
    EXPECT_FALSE(window->tray().icon().isVisible());
    ASSERT_TRUE(store.setByName(QStringLiteral("TrayIcon"), QStringLiteral("true"), &why));
    EXPECT_TRUE(window->tray().icon().isVisible());
}

TEST_F(MainWindowOperatorTest, TheRenamedAdministratorStaysInstalled) {
    // The administrator is in before the rename; changes counts operatorChanged signals.
    const QString admin = runtime->cashiers().GetAdmin()->Username();
    window->SetCashier(admin, true);
    int changes = 0;
    QObject::connect(window.get(), &MainWindow::operatorChanged, [&] { ++changes; });
    operators::TCashier renamed(runtime->cashiers());
    renamed.setUsername(QStringLiteral("boss"));
    // Saves the administrator under the new name, given the old one.
    renamed.SaveAdmin(admin);
    runtime->setOperatorName(QStringLiteral("boss")); // as the "Administrator" tab does
    // The window looks the operator up by the runtime's new name and keeps it installed as
    // administrator, updating the status panel and signalling the change once.
    window->followRenamedOperator();
    ASSERT_NE(window->currentCashier(), nullptr);
    EXPECT_EQ(window->currentCashier()->Username(), QStringLiteral("boss"));
    EXPECT_TRUE(window->currentCashier()->Admin());
    EXPECT_EQ(window->statusPanel(1), QStringLiteral("boss"));
    EXPECT_EQ(changes, 1);
}

} // namespace
