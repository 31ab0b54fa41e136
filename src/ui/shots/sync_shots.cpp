// lanora-sync-shots --home DIR --out DIR
// Defines two synchronised folders (a games folder with a desktop shortcut and an office
// folder), lists four PCs and runs a synchronisation: one PC is fetching files, one is in step,
// one still lacks files and one is too old to take part. Then writes pictures of the "Sync"
// page with its log, of the folder dialog editing the games folder and of the options page
// "Sync" as PNG files. The folders are made in a scratch folder of the temporary folder and
// removed at the end.
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/client_events.h"
#include "desk/server_runtime.h"
#include "desk/sync_desk.h"
#include "platform/registry.h"
#include "sessions/vorn_client.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/shots/shot_support.h"
#include "ui/sync/sync_folder_dialog.h"
#include "ui/sync/sync_page.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The wall clock moved back by a settable number of seconds, so that the run started "earlier"
// has been going a while when the pictures are taken.
class ShiftedClock final : public platform::Clock {
public:
    platform::TDateTime now() const override {
        return system_.now() - double(secondsBack) * platform::OneMinute / 60;
    }
    qint64 tickMs() const override { return system_.tickMs() - secondsBack * 1000; }
    qint64 secondsBack = 0;

private:
    platform::SystemClock system_;
};

void writeFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(size);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-sync-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    QTemporaryDir scratch(QDir::tempPath() + s("/sync-shots-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    const QString games = scratch.filePath(s("Games"));
    const QString office = scratch.filePath(s("Office"));
    writeFile(games + s("/Steam/steam.exe"), 4 << 20);
    writeFile(games + s("/Counter-Strike 2/cs2.exe"), 1 << 20);
    writeFile(games + s("/Counter-Strike 2/game/pak01.vpk"), 24 << 20);
    writeFile(office + s("/LibreOffice/program/soffice.exe"), 2 << 20);

    desk::RuntimeOptions options;
    options.home = folders->home;
    // Nobody is there to answer "Are you sure to close Lanora Server?" at the end.
    options.settingAssignments << s("NoConfirm=true") << s("SyncOption=1") << s("Sync_Sch=true")
                               << s("Sync_Sch_Int=30");
    ShiftedClock clock;
    desk::ServerRuntime runtime(options, clock);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }
    desk::SyncDesk& sync = runtime.syncDesk();
    QString refused = sync.addFolder({games,
                                      s("C:\\Games\\"),
                                      true,
                                      {{s("Steam"), s("Steam\\steam.exe")},
                                       {s("Counter-Strike 2"), s("Counter-Strike 2\\cs2.exe")}}});
    refused += sync.addFolder({office, s("D:\\Office\\"), false, {}});
    if (!refused.isEmpty())
        std::fprintf(stderr, "a folder was refused: %s\n", qPrintable(refused));

    // Four PCs: three recent enough, one too old to take part.
    struct Pc {
        const char* host;
        const char* ip;
        const char* version;
        const char* mac;
    };
    const Pc pcs[] = {{"PC01", "127.0.0.11", "4.1.16", "00-1A-2B-3C-4D-01"},
                      {"PC02", "127.0.0.12", "4.1.16", "00-1A-2B-3C-4D-02"},
                      {"PC03", "127.0.0.13", "4.1.16", "00-1A-2B-3C-4D-03"},
                      {"PC04", "127.0.0.14", "4.0.38", "00-1A-2B-3C-4D-04"}};
    sessions::TVornClients& list = runtime.hub().VornClients();
    for (const Pc& pc : pcs) {
        sessions::TVornClient& client = *list.Add(s(pc.host));
        client.setIp(s(pc.ip));
        client.setVersion(s(pc.version));
        client.setMacAddr(s(pc.mac));
        client.setStatus(net::TClientState::csFree);
        runtime.registry().writeString(platform::RegRoot::CurrentUser, desk::ClientsKey, s(pc.mac),
                                       s(pc.host));
    }
    runtime.registry().writeString(platform::RegRoot::CurrentUser, desk::ClientsKey,
                                   s("00-1A-2B-3C-4D-05"), s("PC05"));
    sync.setSyncComputers({s("PC01"), s("PC02"), s("PC03")});

    ui::MainWindow window(runtime);
    window.resize(1180, 700);
    ui::SyncPage& page = window.syncPage();
    window.pages().setCurrentWidget(&page);
    window.show();
    QApplication::processEvents();

    // The run began four minutes ago; the list is built and the PCs were asked.
    clock.secondsBack = 240;
    page.run(ui::SyncPage::SyncAll);
    const QDeadlineTimer guard(20000);
    while (sync.building() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.secondsBack = 0;
    server::TcpChannel& tcp = runtime.tcp();
    sessions::TVornClient* pc01 = list.GetFromHost(s("PC01"));
    sessions::TVornClient* pc02 = list.GetFromHost(s("PC02"));
    sessions::TVornClient* pc03 = list.GetFromHost(s("PC03"));
    Q_EMIT tcp.onSyncStatus(pc01, 0, -1);
    Q_EMIT tcp.onSyncStatus(pc01, 29 << 20, 11 << 20);
    pc02->setNeedSync(false);
    pc02->setSyncing(false);
    Q_EMIT tcp.onSync(pc02, 0, 0);
    pc03->setNeedSync(true);
    pc03->setSyncing(false);
    Q_EMIT tcp.onSync(pc03, 0, 3);
    QApplication::processEvents();
    page.clientList().topLevelItem(0)->setSelected(true);
    shots::save(window, out, s("sync-page.png"));

    // Editing the games folder: its paths and its two shortcuts.
    ui::SyncPrompt prompt = page.prompt();
    prompt.exec = [&](ui::SyncFolderDialog& dialog) {
        dialog.shortcutList().setCurrentItem(dialog.shortcutList().topLevelItem(1));
        // The tree reads the disk on a thread of its own and sorts what arrives: let it.
        dialog.show();
        const QDeadlineTimer read(1500);
        while (!read.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        shots::save(dialog, out, s("sync-folder-dialog.png"));
        dialog.hide();
        return false;
    };
    page.setPrompt(prompt);
    page.editFolder(page.folderList().topLevelItem(0));

    // The options page "Sync": the run is for the selected computers, every half hour.
    ui::OptionsDialog optionsDialog(runtime, ui::OptionsPrompts::boxes(&window));
    optionsDialog.selectPage(s("Sync"));
    shots::save(optionsDialog, out, s("sync-options.png"));
    optionsDialog.reject();

    window.close(); // the window's one shutdown path
    return 0;
}
