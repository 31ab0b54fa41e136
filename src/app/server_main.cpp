// lanora-server [-DUMP] [--home DIR] [--headless] [--set NAME=VALUE]... [--restore-backup FILE]

#include "app/unix_signals.h"
#include "db/restore.h"
#include "desk/control_channel.h"
#include "desk/server_runtime.h"
#include "desk/session_commands.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace lanora;

namespace {

struct CommandLine {
    desk::RuntimeOptions runtime;
    bool headless = false;
    QString restoreFile;
    QString error;
};

CommandLine parse(const QStringList& args) {
    CommandLine cl;
    // The trace switch counts only as the very first argument.
    cl.runtime.debug = args.size() > 1 && args.at(1) == QLatin1String("-DUMP");
    for (qsizetype i = cl.runtime.debug ? 2 : 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanora-server"));
    const CommandLine cl = parse(app.arguments());
    if (!cl.error.isEmpty()) {
        say(cl.error);
        say(QStringLiteral("usage: lanora-server [-DUMP] [--home DIR] [--headless] "
                           "[--set NAME=VALUE]... [--restore-backup FILE]"));
        return 2;
    }

    if (!cl.restoreFile.isEmpty()) {
        const QString home = platform::HomeFolder::resolve(cl.runtime.home);
        const db::RestoreResult result = db::restoreBackup(cl.restoreFile, home);
        if (!result.ok()) {
            say(result.error);
            return 1;
        }
        say(QStringLiteral("restored %1 into %2").arg(cl.restoreFile, home));
        return 0;
    }

    if (!cl.headless) {
        say(QStringLiteral("this build has no window yet; start it with --headless"));
        return 2;
    }

    desk::ServerRuntime runtime(cl.runtime);
    if (!runtime.start()) {
        say(runtime.error());
        return 1;
    }
    desk::ControlChannel control(
        {runtime.hub(), runtime.settingsStore(), runtime.database(), runtime.clock()},
        runtime.home());
    desk::addSessionCommands(control.commands(), runtime);
    if (!control.listen()) {
        say(control.error());
        runtime.shutdown();
        return 1;
    }
    std::fprintf(stderr, "lanora-server: running, home %s\n", qPrintable(runtime.home().root()));

    app::UnixSignals stop({SIGTERM, SIGINT});
    QObject::connect(&stop, &app::UnixSignals::received, &app, [&] {
        control.close();
        runtime.shutdown();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
