// lanora-server [-DUMP] [--home DIR] [--headless] [--set NAME=VALUE]... [--restore-backup FILE]

#include "app/headless_entry.h"
#include "app/unix_signals.h"
#include "app/window_entry.h"
#include "db/restore.h"
#include "desk/banner_commands.h"
#include "desk/cafe_commands.h"
#include "desk/control_channel.h"
#include "desk/control_context.h"
#include "desk/error_log.h"
#include "desk/member_commands.h"
#include "desk/print_commands.h"
#include "desk/remote_commands.h"
#include "desk/report_commands.h"
#include "desk/restriction_commands.h"
#include "desk/server_runtime.h"
#include "desk/session_commands.h"
#include "desk/sync_commands.h"
#include "desk/ticket_commands.h"
#include "desk/timer_commands.h"
#include "platform/single_instance.h"
#include "ui/qt_document_printer.h"
#include "ui/reports/chart_renderer.h"

#include <QCoreApplication>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace lanora;

namespace {

// Collects what parse finds: runtime options handed on to the ServerRuntime, the headless switch,
// a backup file to restore instead of serving, and the first error met, which ends parsing.
struct CommandLine {
    desk::RuntimeOptions runtime;
    bool headless = false;
    QString restoreFile;
    QString error;
};

// Reads the full argument list, program name included, so index 1 is the first real word. An
// option with a value takes the next word through the value lambda. A missing value or an unknown
// word sets error and stops the loop, leaving earlier options filled in. For example, "--home
// /srv/x --set a=b" sets home to "/srv/x" and appends "a=b".
CommandLine parse(const QStringList& args) {
    CommandLine cl;
    // The trace switch counts only as the very first argument.
    cl.runtime.debug = args.size() > 1 && args.at(1) == QLatin1String("-DUMP");
    // Starts past "-DUMP" when it was given. A later "-DUMP" falls to the unknown-argument branch.
    for (qsizetype i = cl.runtime.debug ? 2 : 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Advances i past the value it takes, so the loop's own ++i lands on the next option.
        auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                cl.error = QStringLiteral("%1 needs a value").arg(a);
            else
                into = args.at(++i);
        };
        if (a == QLatin1String("--home")) {
            value(cl.runtime.home);
        } else if (a == QLatin1String("--headless")) {
            cl.headless = true;
        } else if (a == QLatin1String("--set")) {
            // The assignment is kept whole: nothing here checks for "=" or splits NAME from VALUE.
            QString assignment;
            value(assignment);
            cl.runtime.settingAssignments.append(assignment);
        } else if (a == QLatin1String("--restore-backup")) {
            value(cl.restoreFile);
        } else {
            cl.error = QStringLiteral("unknown argument %1").arg(a);
        }
        if (!cl.error.isEmpty())
            break;
    }
    return cl;
}

void say(const QString& text) {
    std::fprintf(stderr, "lanora-server: %s\n", qPrintable(text));
}

} // namespace

// The window needs a QApplication; everything else runs on a QCoreApplication.
bool wantsWindow(int argc, char** argv) {
    // Runs on raw argv before any application object exists, because the answer decides which
    // application type is built. It matches exact words only and does not know which words are
    // option values. A restore never opens the window, since it ends before the runtime starts.
    for (int i = 1; i < argc; ++i) {
        const QLatin1String a(argv[i]);
        if (a == QLatin1String("--headless") || a == QLatin1String("--restore-backup"))
            return false;
    }
    return true;
}

int main(int argc, char** argv) {
    // Everything the server writes in its home folder is the operator's alone.
    ::umask(077);
    const bool window = wantsWindow(argc, argv);
    // Must come before the application object is built, because the platform and runtime folder it
    // sets are read when the GUI application starts.
    if (!window)
        app::HeadlessApplication::prepare();
    std::unique_ptr<QCoreApplication> app =
        window ? app::makeWindowApplication(argc, argv)
               : std::make_unique<app::HeadlessApplication>(argc, argv);
    // A start that fails says why on standard error and, in the window program, in a box.
    auto fail = [window](const QString& text) {
        say(text);
        if (window)
            app::showStartError(text);
        return 1;
    };
    QCoreApplication::setApplicationName(QStringLiteral("lanora-server"));
    const CommandLine cl = parse(QCoreApplication::arguments());
    if (!cl.error.isEmpty()) {
        say(cl.error);
        say(QStringLiteral("usage: lanora-server [-DUMP] [--home DIR] [--headless] "
                           "[--set NAME=VALUE]... [--restore-backup FILE]"));
        return 2;
    }

    // One server per home folder; a second start brings the running window forward.
    const QString home = platform::HomeFolder::resolve(cl.runtime.home);
    platform::SingleInstance instance(home);
    // A second start counts as success (exit 0), whether or not a window was raised.
    if (!instance.acquire()) {
        if (window)
            instance.raiseRunning();
        say(QStringLiteral("already running with the home folder %1").arg(home));
        return 0;
    }
    // Held in a local, so whatever it returns lasts until main returns.
    const auto temporaryClaim = platform::wipeTemporaryFolder(platform::programTempFolder());

    // The restore runs only once this process holds the home folder's single instance, and it
    // exits without starting the runtime or the control channel.
    if (!cl.restoreFile.isEmpty()) {
        const db::RestoreResult result = db::restoreBackup(cl.restoreFile, home);
        if (!result.ok()) {
            say(result.error);
            return 1;
        }
        say(QStringLiteral("restored %1 into %2").arg(cl.restoreFile, home));
        return 0;
    }

    // Stop requests are caught before anything starts, so that a SIGTERM at any moment
    // after start-up runs the ordinary shutdown path.
    app::UnixSignals stop({SIGTERM, SIGINT});
    // Headless, login keeps its default value, so the operator name is set only by a window login
    // that allowed running and named a cashier.
    operators::LoginResult login;
    if (window) {
        const auto loggedIn = app::loginAtStart(home, cl.runtime.settingAssignments);
        // A cancelled or refused login ends the program quietly with 0.
        if (!loggedIn)
            return 0;
        login = *loggedIn;
    }
    desk::ServerRuntime runtime(cl.runtime);
    if (login.CanRun && !login.Cashier.isEmpty())
        runtime.setOperatorName(login.Cashier);
    if (!runtime.start())
        return fail(runtime.error());
    // Every command family is registered before listen below, so the first request already finds
    // the full command table. The printer and chart renderer are handed over by pointer and live
    // until main returns.
    desk::ControlChannel control(desk::controlContext(runtime, window), runtime.home());
    desk::addSessionCommands(control.commands(), runtime);
    desk::addMemberCommands(control.commands(), runtime);
    ui::QtDocumentPrinter printer;
    desk::addTicketCommands(control.commands(), runtime, &printer);
    desk::addRemoteCommands(control.commands(), runtime);
    desk::addTimerCommands(control.commands(), runtime);
    desk::addCafeCommands(control.commands(), runtime);
    desk::addBannerCommands(control.commands(), runtime);
    desk::addRestrictionCommands(control.commands(), runtime);
    desk::addPrintCommands(control.commands(), runtime);
    desk::addSyncCommands(control.commands(), runtime);
    ui::QtChartRenderer charts(runtime.hub().Currency());
    desk::addReportCommands(control.commands(), runtime, &printer, &charts);
    // The runtime has already started here, so it is shut down before the failure is reported.
    if (!control.listen()) {
        runtime.shutdown();
        return fail(control.error());
    }
    std::fprintf(stderr, "lanora-server: running, home %s\n", qPrintable(runtime.home().root()));

    if (window) {
        // A signal (the desktop session or the system going down) takes the window's own
        // shutdown path without asking the operator.
        const int rc =
            app::runWindow(runtime, *app, login, &instance, [&stop](std::function<void()> down) {
                QObject::connect(&stop, &app::UnixSignals::received, &stop, std::move(down));
            });
        // The channel closes before the runtime shuts down, so no request is handled while the
        // runtime is going down.
        control.close();
        runtime.shutdown();
        return rc;
    }
    // setHandler keeps a raw pointer; errors lives in main's scope, which lasts until exec
    // returns.
    desk::ErrorHandler errors(runtime.home(), runtime.clock());
    static_cast<app::HeadlessApplication&>(*app).setHandler(&errors);
    // Same order as the window path: channel, then runtime, then quit ends exec and main returns
    // its code.
    QObject::connect(&stop, &app::UnixSignals::received, app.get(), [&] {
        control.close();
        runtime.shutdown();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
