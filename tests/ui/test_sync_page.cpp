// The "Sync" page: its buttons and menu items run what their tags say on the PCs they name,
// the client list's selection is what "Selected" means, and the folder list adds, edits and
// deletes folders through the folder dialog. Opens the server's sockets: run only under
// scripts/netns-run.

#include "desk/sync_desk.h"
#include "net/client_data.h"
#include "qt_app.h"
#include "sessions/vorn_client.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/sync/sync_folder_dialog.h"
#include "ui/sync/sync_page.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace lanora;
using lanora::test::s;
using ui::SyncPage;

namespace {

// A started server with three PCs that listen on their own loopback addresses, a folder of
// games to offer them (in the temporary folder, apart from the home) and the page on the
// server's SyncDesk. Questions are answered with `answer`,
// the folder dialog is handled by `fill` (none: cancelled); everything said is written down.
class SyncPageTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        ASSERT_TRUE(folders.isValid());
        games = folders.filePath(s("Games"));
        ASSERT_TRUE(QDir().mkpath(games + s("/Steam")));
        QFile exe(games + s("/Steam/steam.exe"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("MZ game");
        exe.close();
        const quint16 port = quint16(runtime->hub().settings().RemotePort);
        for (const auto& [host, ip] :
             {std::pair{"PC1", "127.0.0.2"}, {"PC2", "127.0.0.3"}, {"PC3", "127.0.0.4"}}) {
            sessions::TVornClient& pc = *runtime->hub().VornClients().Add(s(host));
            pc.setIp(s(ip));
            pc.setVersion(s("4.1.16"));
            pc.setStatus(net::TClientState::csFree);
            auto socket = std::make_unique<QUdpSocket>();
            ASSERT_TRUE(socket->bind(QHostAddress(s(ip)), port));
            sockets.emplace_back(s(host), std::move(socket));
        }
        page = std::make_unique<SyncPage>(desk(), [this] { return showLog; });
        ui::SyncPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        // A refusal brings the dialog back; a fill that keeps being refused is cancelled, so a
        // wrong refusal fails the test instead of hanging it.
        prompt.error = [this](const QString& e) {
            said << e;
            if (said.size() >= 10)
                fill = nullptr;
        };
        prompt.exec = [this](ui::SyncFolderDialog& dialog) { return fill ? fill(dialog) : false; };
        page->setPrompt(prompt);
    }
    void TearDown() override {
        page.reset();
        runtime.reset();
    }

    desk::SyncDesk& desk() { return runtime->syncDesk(); }
    sessions::TVornClient& pc(const char* host) {
        return *runtime->hub().VornClients().GetFromHost(s(host));
    }

    // Adds the games folder through the page, as the operator does.
    void addGames(const QString& remote = s("C:\\Games\\")) {
        bool once = true; // a refusal brings the dialog back: cancel it then
        fill = [&](ui::SyncFolderDialog& d) {
            d.chooseFolder(games);
            d.remoteEdit().setText(remote);
            return std::exchange(once, false);
        };
        page->addFolder();
        fill = nullptr;
        ASSERT_TRUE(said.isEmpty()) << qPrintable(said.join(u'\n'));
    }

    // What the PCs were told since the last look, as "host command", once any list being
    // built is handed out. The send path sends at once; waits for `count` at most.
    QStringList told(int count = 0) {
        const QDeadlineTimer guard(10000);
        while (desk().building() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QStringList out;
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (auto& [host, socket] : sockets)
                while (socket->hasPendingDatagrams())
                    if (const auto record = net::readDatagram(socket->receiveDatagram().data());
                        record && record->Command != net::cmPing)
                        out << host + s(" ") + QString::number(int(record->Command));
        } while (out.size() < count && !guard.hasExpired());
        out.sort();
        return out;
    }
    // A new round: no PC is in an exchange any more.
    void endExchanges() {
        for (const char* host : {"PC1", "PC2", "PC3"})
            pc(host).setSyncing(false);
    }
    void select(const QStringList& hosts) {
        QTreeWidget& list = page->clientList();
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            list.topLevelItem(i)->setSelected(hosts.contains(list.topLevelItem(i)->text(0)));
    }
    QStringList folderRows(int column) {
        QStringList out;
        for (int i = 0; i < page->folderList().topLevelItemCount(); ++i)
            out << page->folderList().topLevelItem(i)->text(column);
        return out;
    }

    QTemporaryDir folders{QDir::tempPath() + s("/sync-page-XXXXXX")};
    QString games;
    std::vector<std::pair<QString, std::unique_ptr<QUdpSocket>>> sockets;
    std::unique_ptr<SyncPage> page;
    QStringList asked, said;
    bool answer = true;
    bool showLog = true;
    std::function<bool(ui::SyncFolderDialog&)> fill;
};

const QString sync = QString::number(int(net::cmSync));
const QString check = QString::number(int(net::cmSyncCheck));

// Every control with a tag, in an order that leaves rows for the "Selected" ones to select
// from: which PCs hear which command. Stopping starts nothing.
TEST_F(SyncPageTest, EveryTaggedControlRunsItsActionOnThePcsItNames) {
    addGames();
    ASSERT_EQ(desk().definitions().folders().size(), 1);
    QToolButton& syncNow = page->syncButton();
    QToolButton& stop = page->stopButton();
    const struct {
        const char* control;
        std::function<void()> press;
        QStringList selected;
        QStringList heard;
    } cases[] = {
        {"Analyze",
         [&] { page->analyzeButton().click(); },
         {},
         {s("PC1 ") + check, s("PC2 ") + check, s("PC3 ") + check}},
        {"Sync now",
         [&] { syncNow.click(); },
         {},
         {s("PC1 ") + sync, s("PC2 ") + sync, s("PC3 ") + sync}},
        {"Sync now > All",
         [&] { syncNow.menu()->actions().at(0)->trigger(); },
         {s("PC2")},
         {s("PC1 ") + sync, s("PC2 ") + sync, s("PC3 ") + sync}},
        {"Sync now > Selected",
         [&] { syncNow.menu()->actions().at(1)->trigger(); },
         {s("PC1"), s("PC3")},
         {s("PC1 ") + sync, s("PC3 ") + sync}},
        {"check the selected",
         [&] { page->run(SyncPage::CheckSelected); },
         {s("PC2")},
         {s("PC2 ") + check}},
        {"Stop", [&] { stop.click(); }, {}, {}},
        {"Stop > All", [&] { stop.menu()->actions().at(0)->trigger(); }, {}, {}},
        {"Stop > Selected", [&] { stop.menu()->actions().at(1)->trigger(); }, {s("PC1")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        endExchanges();
        select(c.selected);
        EXPECT_EQ(desk().selectedHosts(), c.selected);
        told();
        c.press();
        EXPECT_EQ(told(int(c.heard.size())), c.heard);
    }
    EXPECT_EQ(syncNow.popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(stop.popupMode(), QToolButton::MenuButtonPopup);
}

// The selection is the desk's list of selected hosts; progress rewriting the rows neither
// loses it nor reports a change, and a new list of rows keeps the hosts still there.
TEST_F(SyncPageTest, TheClientListsSelectionIsTheSelectedHostsThroughProgressAndNewRows) {
    addGames();
    page->run(SyncPage::CheckAll);
    told(3);
    QTreeWidget& list = page->clientList();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(2)->setSelected(true);
    EXPECT_EQ(desk().selectedHosts(), (QStringList{s("PC1"), s("PC3")}));
    list.topLevelItem(0)->setSelected(false);
    EXPECT_EQ(desk().selectedHosts(), QStringList{s("PC3")});

    Q_EMIT runtime->tcp().onSyncStatus(&pc("PC3"), 4 << 20, 1 << 20);
    EXPECT_TRUE(list.topLevelItem(2)->isSelected());
    EXPECT_EQ(list.topLevelItem(2)->text(SyncPage::StatusColumn), desk().rows().at(2).status);
    EXPECT_FALSE(list.topLevelItem(2)->text(SyncPage::StatusColumn).isEmpty());
    EXPECT_EQ(desk().selectedHosts(), QStringList{s("PC3")});

    // PC2 goes: the list is made anew without it.
    list.topLevelItem(1)->setSelected(true);
    pc("PC2").setStatus(net::TClientState::csUnreachable);
    endExchanges();
    page->run(SyncPage::CheckAll);
    told(2);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(1)->text(SyncPage::HostColumn), s("PC3"));
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    EXPECT_EQ(desk().selectedHosts(), QStringList{s("PC3")});
    list.clearSelection();
    EXPECT_TRUE(desk().selectedHosts().isEmpty());
}

// Adding, editing and deleting folders: the rows show the definitions (the key hidden), the
// dialog opens filled for an edit, a refusal reaches the operator and leaves the list alone,
// and deleting asks first, by the button or the Delete key.
TEST_F(SyncPageTest, TheFolderListAddsEditsAndDeletesThroughTheDialog) {
    fill = [&](ui::SyncFolderDialog& d) {
        d.chooseFolder(games);
        d.shortcutBox().setChecked(true);
        EXPECT_TRUE(d.addShortcutFile(games + s("/Steam/steam.exe")));
        return true;
    };
    page->addFolder();
    ASSERT_EQ(page->folderList().topLevelItemCount(), 1);
    EXPECT_EQ(folderRows(SyncPage::FolderNameColumn), QStringList{s("Games")});
    EXPECT_EQ(folderRows(SyncPage::LocalColumn), QStringList{games + s("/")});
    EXPECT_EQ(folderRows(SyncPage::RemoteColumn), QStringList{s("C:\\Games\\")});
    EXPECT_EQ(folderRows(SyncPage::KeyColumn),
              QStringList{desk().definitions().folders().at(0).sum});
    EXPECT_TRUE(page->folderList().isColumnHidden(SyncPage::KeyColumn));

    // Refused folders change nothing and say why; the dialog comes back as it was left, until
    // the operator cancels.
    for (const char* refused : {"/", "/etc/"}) {
        SCOPED_TRACE(refused);
        said.clear();
        QStringList seen;
        fill = [&](ui::SyncFolderDialog& d) {
            seen << d.localEdit().text();
            if (seen.size() == 1)
                d.localEdit().setText(s(refused));
            return seen.size() == 1;
        };
        page->addFolder();
        EXPECT_EQ(said.size(), 1);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen.at(1), s(refused));
        EXPECT_EQ(page->folderList().topLevelItemCount(), 1);
    }

    sync::SyncFolderDraft shown;
    fill = [&](ui::SyncFolderDialog& d) {
        shown = d.draft();
        d.remoteEdit().setText(s("D:\\Games\\"));
        return true;
    };
    Q_EMIT page->folderList().itemDoubleClicked(page->folderList().topLevelItem(0), 0);
    EXPECT_EQ(shown.local, games + s("/"));
    EXPECT_EQ(shown.remote, s("C:\\Games\\"));
    EXPECT_TRUE(shown.createShortcut);
    EXPECT_EQ(shown.shortcuts, (QList<sync::SyncShortcut>{{s("steam"), s("Steam\\steam.exe")}}));
    EXPECT_EQ(folderRows(SyncPage::RemoteColumn), QStringList{s("D:\\Games\\")});
    EXPECT_EQ(desk().definitions().shortcutsOf(folderRows(SyncPage::KeyColumn).at(0)),
              shown.shortcuts);

    // Cancelled: nothing changes.
    fill = [&](ui::SyncFolderDialog& d) {
        d.remoteEdit().setText(s("E:\\"));
        return false;
    };
    page->editFolder(page->folderList().topLevelItem(0));
    EXPECT_EQ(folderRows(SyncPage::RemoteColumn), QStringList{s("D:\\Games\\")});

    page->deleteFolders(); // nothing selected: nothing asked
    EXPECT_TRUE(asked.isEmpty());
    page->folderList().topLevelItem(0)->setSelected(true);
    answer = false;
    page->deleteButton().click();
    EXPECT_EQ(asked, QStringList{s("Are you sure to delete selected items?")});
    EXPECT_EQ(page->folderList().topLevelItemCount(), 1);
    answer = true;
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&page->folderList(), &del);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(page->folderList().topLevelItemCount(), 0);
    EXPECT_TRUE(desk().definitions().entries().isEmpty());
}

// "Enable Sync" off takes the page's controls with it; the log shows only with "Show Sync log",
// each line cut at "|" into its columns.
TEST_F(SyncPageTest, ControlsFollowEnableSyncAndTheLogFollowsShowSyncLog) {
    page->show();
    desk().AddSyncLog(s("Sync list is empty"));
    desk().AddSyncLog(s("Files are synced..."), s("PC1"));
    QTreeWidget& log = page->logList();
    EXPECT_TRUE(log.isVisible());
    ASSERT_EQ(log.topLevelItemCount(), 2);
    EXPECT_EQ(log.topLevelItem(0)->text(SyncPage::LogHostColumn), s("PC1"));
    EXPECT_EQ(log.topLevelItem(0)->text(SyncPage::TextColumn), s("Files are synced..."));
    EXPECT_EQ(log.topLevelItem(0)->text(SyncPage::TimeColumn),
              desk().log().at(0).section(QLatin1Char('|'), 0, 0));
    EXPECT_EQ(log.topLevelItem(1)->text(SyncPage::LogHostColumn), QString());

    showLog = false;
    page->refresh();
    EXPECT_FALSE(log.isVisible());

    desk().SetSyncEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{
             &page->addButton(), &page->deleteButton(), &page->analyzeButton(), &page->syncButton(),
             &page->stopButton(), &page->folderList()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    desk().SetSyncEnabled(true);
    EXPECT_TRUE(page->syncButton().isEnabled());
    EXPECT_TRUE(page->folderList().isEnabled());
}

} // namespace
