// lanora-window-shots --home DIR --out DIR [--wait SECONDS]
// Starts the server with its window on the given home, lets the PCs report for a while, then
// writes pictures of the window (details view, icon view, an open client menu) and of the
// session dialogs (payment, time-limited login, add time) as PNG files.
// It opens the server's sockets: run it only inside scripts/netns-run.

#include "desk/server_runtime.h"
#include "sessions/vorn_client.h"
#include "ui/desk_commands.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_prepaid.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace lanora;

namespace {

sessions::TVornClient* firstIn(desk::ServerRuntime& runtime, int state) {
    sessions::TVornClients& list = runtime.hub().VornClients();
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Status() == state)
            return list.GetItem(i);
    return nullptr;
}

// Each dialog is pictured as the operator would see it and then cancelled, so the room is
// left as it was.
void saveDialogs(desk::ServerRuntime& runtime, ui::MainWindow& window, ui::DeskCommands& commands,
                 const QString& out) {
    QString name;
    ui::DeskPrompt& prompt = commands.prompt();
    prompt.exec = [&](QDialog& dialog) {
        if (auto* prepaid = qobject_cast<ui::PrepaidDialog*>(&dialog))
            prepaid->setMinutes(45);
        if (auto* addTime = qobject_cast<ui::AddTimeDialog*>(&dialog))
            addTime->setMinutes(30);
        dialog.show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(name);
        const bool ok = dialog.grab().save(file);
        std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        dialog.hide();
        return false;
    };
    if (sessions::TVornClient* running = firstIn(runtime, 0)) {
        if (running->Price() <= 0)
            running->setPrice(3.5); // a session that has only just begun still shows an amount
        name = QStringLiteral("payment-dialog.png");
        commands.paymentFlow(*running);
        name = QStringLiteral("add-time-dialog.png");
        window.selectRows({window.model().rowOf(running)});
        commands.run(desk::ClientAction::LimitTime, {running});
    }
    if (sessions::TVornClient* free = firstIn(runtime, 1)) {
        name = QStringLiteral("prepaid-dialog.png");
        commands.run(desk::ClientAction::Prepaid, {free});
    }
}

} // namespace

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
    options.settingAssignments << QStringLiteral("NoConfirm=true")
                               << QStringLiteral("HourPrice=2"); // so that the dialogs price
    desk::ServerRuntime runtime(options);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }
    ui::MainWindow window(runtime);
    ui::DeskCommands commands(runtime, window);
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
        saveDialogs(runtime, window, commands, out);
        runtime.settingsStore().view().ViewStyle = 0;
        window.close();
    });
    return QApplication::exec();
}
