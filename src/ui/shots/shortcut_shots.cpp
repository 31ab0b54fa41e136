// lanora-shortcut-shots --home DIR --out DIR
// Fills the home folder with a few programs and documents of a café's desk PC and a
// "shortcuts.ini" that points at them and at some web addresses, then writes pictures of the
// "Shortcuts" page in its details view and its icon view, and of the box that adds one, as
// PNG files. It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/server_runtime.h"
#include "platform/clock.h"
#include "ui/main_window.h"
#include "ui/shortcuts/shortcuts_page.h"
#include "ui/shots/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QInputDialog>
#include <QStandardPaths>

#include <cstdio>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void save(QWidget& widget, const QString& folder, const char* name) {
    shots::save(widget, folder, s(name));
}

QString put(const QString& folder, const char* name, const QByteArray& bytes,
            bool executable = false) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(s(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without a desktop session there is no icon theme; the pictures show a common one.
    QStringList iconFolders = QIcon::themeSearchPaths();
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconFolders << data + s("/icons");
    QIcon::setThemeSearchPaths(iconFolders);
    QIcon::setThemeName(s("Adwaita"));
    const auto folders = shots::shotFolders(app.arguments(), "lanora-shortcut-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    // Nobody is there to answer "Are you sure to close Lanora Server?" at the end.
    options.settingAssignments << s("NoConfirm=true");
    platform::SystemClock clock;
    desk::ServerRuntime runtime(options, clock);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }

    const QString desk = runtime.home().file(s("Desk"));
    const QByteArray elf("\x7f"
                         "ELF\x02\x01\x01",
                         7);
    const QString rows[][2] = {
        {s("Price List"), put(desk, "Price List 2026.pdf", "%PDF-1.4\n")},
        {s("House Rules"), put(desk, "House Rules.txt", "No food at the PCs.\n")},
        {s("Solitaire"), put(desk, "solitaire", elf, true)},
        {s("Calculator"), put(desk, "org.example.Calculator.desktop",
                              "[Desktop Entry]\nName=Calculator\nIcon=accessories-calculator\n")},
        {s("Opening Hours"), put(desk, "opening-hours.ods", "PK")},
        {s("Café Playlist"), put(desk, "playlist.m3u", "#EXTM3U\n")},
    };
    QByteArray ini = "[Shortcuts]\r\n";
    for (const auto& [description, path] : rows)
        ini += description.toUtf8() + '=' + path.toUtf8() + "\r\n";
    ini += "\r\n[www]\r\n1=http://www.example.com/\r\n2=https://tickets.example.org/booking\r\n"
           "3=http://weather.example.net/today\r\n";
    put(runtime.home().root(), "shortcuts.ini", ini);

    ui::MainWindow window(runtime);
    window.resize(1000, 560);
    ui::ShortcutsPage& page = window.shortcutsPage();
    window.pages().setCurrentWidget(&page);
    window.show();
    QApplication::processEvents();

    auto& view = runtime.settingsStore().view();
    view.ShortcutDetailed = 3;
    view.ShortcutGrid = true;
    page.setView(true, true);
    page.selectRow(page.rowOf(s("Solitaire")));
    save(window, out, "shortcuts-details.png");

    view.ShortcutDetailed = 0;
    page.setView(false, true);
    page.selectRow(page.rowOf(s("http://www.example.com/")));
    save(window, out, "shortcuts-icons.png");

    // The box of "WWW", as the operator types an address.
    ui::ShortcutsPrompt prompt = page.prompt();
    prompt.input = [&](const QString& title, const QString& label,
                       const QString& text) -> std::optional<QString> {
        QInputDialog box(&window);
        ui::prepareInputBox(box, title, label, text + s("www.example.org/menu"));
        save(box, out, "shortcuts-add-web.png");
        return std::nullopt;
    };
    page.setPrompt(prompt);
    page.AddWeb();

    window.close(); // the window's one shutdown path
    return 0;
}
