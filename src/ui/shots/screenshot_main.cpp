// lanora-window-shots --home DIR --out DIR [--wait SECONDS]
// Starts the server with its window on the given home, lets the PCs report for a while, opens
// a few sessions at the desk as a café would have them, then writes pictures of the window
// (details view, icon view, an open client menu with its "Other", "Prepaid", "Advanced" and
// "Control" sub-menus, the shutdown countdown bar, the System Log page, the window of an operator
// with fewer rights), of a PC's screen capture and application list as they arrive, and of the
// session dialogs (payment, time-limited login, add time) as PNG
// files. It opens the server's sockets: run it only inside scripts/netns-run.

#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "sessions/vorn_client.h"
#include "ui/desk_commands.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_prepaid.h"
#include "ui/main_window.h"
#include "ui/remote/application_window.h"
#include "ui/remote/screen_window.h"
#include "ui/server_status_window.h"
#include "ui/system_log_page.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTimer>

#include <cstdio>

using namespace lanora;

namespace {

sessions::TVornClient* firstIn(desk::ServerRuntime& runtime, net::TClientState state) {
    sessions::TVornClients& list = runtime.hub().VornClients();
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Status() == state)
            return list.GetItem(i);
    return nullptr;
}

// The room a café has in the evening, opened at the desk on the free PCs: guests playing and
// paying, prepaid time, a game, a paused guest and one who has finished and still owes.
struct Room {
    QList<std::pair<sessions::TVornClient*, int>> begun; // with minutes ago they began
    sessions::TVornClient* paused = nullptr;
    sessions::TVornClient* owing = nullptr;
    sessions::TVornClient* shown = nullptr; // the PC selected for the side panel
};

Room openSessions(desk::ServerRuntime& runtime) {
    QList<sessions::TVornClient*> free;
    sessions::TVornClients& list = runtime.hub().VornClients();
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Status() == net::TClientState::csFree)
            free << list.GetItem(i);
    Room room;
    if (free.size() < 6)
        return room;
    try {
        desk::AnonymousLogin(runtime, *free[0], net::atAnonymous);
        room.begun.append({free[0], 75});
        desk::TimeAnswer hour;
        hour.minutes = 60;
        hour.amount = hour.total = 2;
        desk::AdvPrepaidLogin(runtime, {free[1]}, net::atPrePaid, hour);
        desk::AnonymousLogin(runtime, *free[2], net::atGame);
        room.begun.append({free[2], 20});
        desk::AnonymousLogin(runtime, *free[3], net::atAnonymous);
        room.begun.append({free[3], 40});
        desk::AnonymousLogin(runtime, *free[4], net::atAnonymous);
        room.begun.append({free[4], 95});
        room.paused = free[3];
        room.owing = free[4];
        room.shown = free[0];
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not open a session: %s\n", e.what());
    }
    return room;
}

// Once the PCs run them, the sessions are dated back so that the room shows used time; then
// one guest takes a break and another finishes.
void settleRoom(desk::ServerRuntime& runtime, const Room& room) {
    const platform::TDateTime now = runtime.clock().now();
    try {
        for (const auto& [client, minutes] : room.begun)
            desk::ChangeStartTime(runtime, *client, now - minutes / (24.0 * 60));
        if (room.paused)
            room.paused->Pause(net::pmPause);
        if (room.owing)
            room.owing->Logout(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not settle the room: %s\n", e.what());
    }
}

void triggerMenuItem(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text) {
            action->trigger();
            return;
        }
}

// The menu as the operator opens it, and one of its sub-menus opened beside it.
void saveMenu(ui::MainWindow& window, QMenu* sub, const QString& file) {
    window.clientMenu().popup(window.mapToGlobal(QPoint(500, 200)));
    QApplication::processEvents();
    if (sub) {
        sub->popup(window.clientMenu().pos() + QPoint(window.clientMenu().width(), 40));
        QApplication::processEvents();
    }
    QWidget* shown = sub ? static_cast<QWidget*>(sub) : &window.clientMenu();
    const bool ok = shown->grab().save(file);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    if (sub)
        sub->hide();
    window.clientMenu().hide();
}

// A night-shift operator who may not log PCs in, sell prepaid time, add or limit time, cancel
// payments or look at the screens.
void installNightShift(desk::ServerRuntime& runtime, ui::MainWindow& window) {
    using operators::Right;
    qint64 denied = 0;
    for (Right r : {Right::CanLogin, Right::GuestPrepaid, Right::AddTime, Right::LimitTime,
                    Right::CancelPayment, Right::ScreenCapture})
        denied |= qint64(1) << int(r);
    runtime.cashiers().AddLevel(QStringLiteral("Night shift"), 0, denied);
    operators::TCashier night(runtime.cashiers());
    night.setUsername(QStringLiteral("night"));
    night.setLevel(QStringLiteral("Night shift"));
    night.Save();
    runtime.settingsStore().view().DRDWay = true;
    window.SetCashier(QStringLiteral("night"), false);
}

// Each dialog is pictured as the operator would see it and then cancelled, so the room is
// left as it was.
void saveDialogs(desk::ServerRuntime& runtime, ui::MainWindow& window, ui::DeskCommands& commands,
                 sessions::TVornClient* owing, const QString& out) {
    QString name;
    ui::DeskPrompt& prompt = commands.prompt();
    // Nobody is there to close a message box: messages go to the error output.
    prompt.error = prompt.inform = [](const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    };
    prompt.exec = [&](QDialog& dialog) {
        if (auto* prepaid = qobject_cast<ui::PrepaidDialog*>(&dialog))
            prepaid->setMinutes(45);
        if (auto* addTime = qobject_cast<ui::AddTimeDialog*>(&dialog))
            addTime->setMinutes(120);
        dialog.show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(name);
        const bool ok = dialog.grab().save(file);
        std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        dialog.hide();
        return false;
    };
    if (sessions::TVornClient* running = firstIn(runtime, net::TClientState::csRunning)) {
        if (running->Price() <= 0)
            running->setPrice(3.5); // a session that has only just begun still shows an amount
        name = QStringLiteral("payment-dialog.png");
        commands.paymentFlow(owing ? *owing : *running);
        name = QStringLiteral("add-time-dialog.png");
        window.selectRows({window.model().rowOf(running)});
        commands.run(desk::ClientAction::LimitTime, {running});
    }
    if (const auto idle = desk::IdleClients(runtime); !idle.isEmpty()) {
        name = QStringLiteral("prepaid-dialog.png");
        commands.run(desk::ClientAction::Prepaid, {idle.first()});
    }
}

} // namespace

// A file of `format` holding `image`, as a PC sends pictures and icons.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An icon of one colour with a letter, standing for a program's own.
QByteArray letterIcon(QColor colour, QChar letter) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 28, 28, 6, 6);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    p.drawText(icon.rect(), Qt::AlignCenter, QString(letter));
    p.end();
    return encoded(icon, "ICO");
}

// A PC's screen as the screen window shows it (the desk's own window stands in for the PC's
// desktop) and the programs open on that PC.
void saveReplyWindows(ui::MainWindow& window, const QString& out) {
    const auto grab = [&out](QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(QLatin1String(name));
        const bool ok = w.grab().save(file);
        std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        w.hide(); // closing would delete these windows, which live on this stack
    };
    ui::ScreenWindow screen(QStringLiteral("PC02"), &window);
    screen.resize(900, 600);
    screen.showCapture(encoded(window.grab().toImage(), "BMP"));
    grab(screen, "screen-capture.png");

    const struct {
        const char* path;
        const char* title;
        QColor colour;
    } programs[] = {
        {"C:\\Program Files\\Steam\\steam.exe", "Steam", QColor(23, 26, 33)},
        {"C:\\Games\\Counter-Strike 2\\game\\bin\\win64\\cs2.exe", "Counter-Strike 2",
         QColor(222, 155, 53)},
        {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "YouTube - Mozilla Firefox",
         QColor(230, 96, 0)},
        {"C:\\Users\\Guest\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe", "Discord",
         QColor(88, 101, 242)},
        {"C:\\Windows\\explorer.exe", "Downloads", QColor(255, 185, 0)},
    };
    QList<net::TAppListItem> items;
    quint32 handle = 0x000A0F12;
    for (const auto& program : programs) {
        net::TAppListItem item;
        item.Handle = handle += 0x1A4;
        item.Path = QString::fromLatin1(program.path);
        item.Title = QString::fromLatin1(program.title);
        item.Icon = letterIcon(program.colour, item.Title.front());
        items << item;
    }
    ui::ApplicationWindow apps(QStringLiteral("PC02"), &window);
    apps.resize(760, 300);
    apps.showList(items);
    grab(apps, "application-list.png");
}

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
    Room room;
    QTimer::singleShot(waitMs / 3, &window, [&] { room = openSessions(runtime); });
    QTimer::singleShot(waitMs * 2 / 3, &window, [&] { settleRoom(runtime, room); });
    QTimer::singleShot(waitMs, &window, [&] {
        window.model().flush();
        window.selectRows({room.shown ? window.model().rowOf(room.shown) : 0});
        save("monitor-details.png");
        window.PopupMenu1Popup();
        saveMenu(window, nullptr, QDir(out).filePath(QStringLiteral("client-menu.png")));
        // The remote commands of the running PC, with their groups.
        saveMenu(window, window.menuAction(desk::ClientAction::Advanced)->menu(),
                 QDir(out).filePath(QStringLiteral("client-menu-advanced.png")));
        saveMenu(window, window.menuAction(desk::ClientAction::Control)->menu(),
                 QDir(out).filePath(QStringLiteral("client-menu-control.png")));
        // The shutdown by time counting down above the PCs.
        runtime.shutdownCountdown().start(45);
        QApplication::processEvents();
        save("monitor-countdown.png");
        runtime.shutdownCountdown().cancel();
        // A free PC's menu: the logins, with the quick minutes and the "Other" ones.
        if (sessions::TVornClient* idle = firstIn(runtime, net::TClientState::csFree)) {
            window.selectRows({window.model().rowOf(idle)});
            window.PopupMenu1Popup();
            saveMenu(window, window.menuAction(desk::ClientAction::Prepaid)->menu(),
                     QDir(out).filePath(QStringLiteral("client-menu-prepaid.png")));
            saveMenu(window, window.menuAction(desk::ClientAction::Other)->menu(),
                     QDir(out).filePath(QStringLiteral("client-menu-other.png")));
            window.selectRows({room.shown ? window.model().rowOf(room.shown) : 0});
        }
        triggerMenuItem(window, QStringLiteral("Iconic"));
        window.model().flush();
        QApplication::processEvents();
        save("monitor-icons.png");
        triggerMenuItem(window, QStringLiteral("Detailed"));
        window.pages().setCurrentWidget(&window.systemLogPage());
        window.systemLogPage().showAll().setChecked(true);
        QApplication::processEvents();
        save("system-log.png");
        window.pages().setCurrentIndex(0);
        saveDialogs(runtime, window, commands, room.owing, out);
        {
            ui::ServerStatusWindow status(runtime, &window);
            status.show();
            QApplication::processEvents();
            const QString file = QDir(out).filePath(QStringLiteral("server-status.png"));
            const bool ok = status.grab().save(file);
            std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        }
        saveReplyWindows(window, out);
        installNightShift(runtime, window);
        window.selectRows({room.shown ? window.model().rowOf(room.shown) : 0});
        QApplication::processEvents();
        save("monitor-night-shift.png");
        window.PopupMenu1Popup();
        saveMenu(window, window.menuAction(desk::ClientAction::Time)->menu(),
                 QDir(out).filePath(QStringLiteral("client-menu-night-shift.png")));
        runtime.settingsStore().view().ViewStyle = 0;
        window.close();
    });
    return QApplication::exec();
}
