// lanora-restriction-shots --home DIR --out DIR
// Writes pictures of the "Restrictions" dialog as a PC's set arrives (its General and its Disk
// Restrictions page) and of the "Server Restrictions" dialog of this machine (its General and
// its Application page) as PNG files. Only the registry in the home folder is touched.

#include "net/restriction_record.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "restrictions/policy_store.h"
#include "ui/restrictions/restrictions_dialog.h"
#include "ui/restrictions/restrictions_editor.h"
#include "ui/restrictions/server_restrictions_dialog.h"
#include "ui/restrictions/this_desktop.h"
#include "ui/shots/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A café's usual lockdown: no context menus, no Task Manager, no Control Panel, the floppy
// and the system drive hidden, and only a few programs allowed.
net::TRestrictionRecord cafeSet() {
    net::TRestrictionRecord set;
    for (int i : {0, 2, 5})
        set.General[i] = 1;
    for (int i : {1, 3, 11, 19})
        set.InternetExplorer[i] = 1;
    for (int i : {19, 27, 34, 66})
        set.ControlPanel[i] = 1;
    set.HiddenDrives = 0b101;    // A: and C:
    set.PreventedDrives = 0b100; // C:
    set.AppRestrictions = true;
    for (const char* app : {"notepad.exe", "firefox.exe", "steam.exe", "vlc.exe"})
        set.Apps.append(net::TAppName::fromText(s(app)));
    return set;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-restriction-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    QTemporaryDir scratch;
    const platform::HomeFolder home(folders->home.isEmpty() ? scratch.path() : folders->home);
    home.ensureExists();
    platform::Registry registry(home.file(s("registry.db")));
    ui::RestrictionsPrompt quiet{[](const QString&) { return false; }, [](const QString&) {},
                                 [](const QString&, const QString&) { return QString(); },
                                 [](const QString&, const QString&) { return QString(); }};

    ui::RestrictionsDialog client(s("PC02"), cafeSet(), {}, quiet);
    shots::save(client, out, s("restrictions-general.png"));
    client.editor().pages().setCurrentIndex(3);
    shots::save(client, out, s("restrictions-disks.png"));

    restrictions::PolicyStore(registry).apply(cafeSet());
    ui::ServerRestrictionsDialog server(registry, ui::thisDesktop(), quiet);
    shots::save(server, out, s("server-restrictions-general.png"));
    server.editor().pages().setCurrentIndex(2);
    server.editor()
        .flags(restrictions::FlagGroup::ControlPanel)
        .scrollToItem(server.editor().flags(restrictions::FlagGroup::ControlPanel).item(24),
                      QAbstractItemView::PositionAtTop);
    shots::save(server, out, s("server-restrictions-control-panel.png"));
    server.editor().pages().setCurrentIndex(4);
    server.editor().appName().setText(s("solitaire.exe"));
    server.editor().apps().setCurrentRow(1);
    shots::save(server, out, s("server-restrictions-application.png"));
    return 0;
}
