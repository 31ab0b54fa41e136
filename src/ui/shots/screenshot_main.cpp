// lanora-window-shots --home DIR --out DIR [--wait SECONDS]
// Starts the server with its window on the given home, lets the PCs report for a while, then
// writes pictures of the window (details view, icon view, an open client menu) as PNG files.
// It opens the server's sockets: run it only inside scripts/netns-run.

#include "desk/server_runtime.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace lanora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const char* name, const QString& fallback = {}) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QString out = value("--out");
    if (out.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "usage: lanora-window-shots --home DIR --out DIR [--wait S]\n");
        return 2;
    }
    desk::RuntimeOptions options;
    options.home = value("--home");
    options.settingAssignments << QStringLiteral("NoConfirm=true");
    desk::ServerRuntime runtime(options);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }
    ui::MainWindow window(runtime);
    window.resize(1400, 800);
    window.show();

    auto save = [&](const char* name) {
        const QString file = QDir(out).filePath(QLatin1String(name));
        const bool ok = window.grab().save(file);
        std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    };
    const int waitMs = value("--wait", QStringLiteral("8")).toInt() * 1000;
    QTimer::singleShot(waitMs, &window, [&] {
        window.model().flush();
        window.selectRows({0});
        save("monitor-details.png");
        window.PopupMenu1Popup();
        window.clientMenu().popup(window.mapToGlobal(QPoint(500, 200)));
        QApplication::processEvents();
        const QString menuFile = QDir(out).filePath(QStringLiteral("client-menu.png"));
        window.clientMenu().grab().save(menuFile);
        window.clientMenu().hide();
        runtime.settingsStore().view().ViewStyle = 0;
        window.close();
    });
    return QApplication::exec();
}
