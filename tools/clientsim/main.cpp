// lanora-clientsim: simulated client PCs for demos and end-to-end runs.
// It opens sockets: run it only inside scripts/netns-run.

#include "clientsim/client_simulator.h"
#include "clientsim/sim_commands.h"
#include "clientsim/udp_endpoint.h"
#include "net/payloads.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace lanora::clientsim;

namespace {

// SIGINT and SIGTERM arrive as a readable descriptor, so the event loop ends cleanly.
class StopSignals {
public:
    // Must run before QCoreApplication and any thread exist, since threads take the signal mask of
    // the one that creates them.
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        // Blocking is what lets the descriptor see them; unblocked, SIGINT or SIGTERM would end
        // the process at once, skipping sim.stop() and the final statistics.
        sigprocmask(SIG_BLOCK, &set_, nullptr);
        // The descriptor becomes readable once either signal is pending; its contents are never
        // read, since the first readiness already quits.
        fd_ = signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals() {
        if (fd_ >= 0)
            close(fd_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return fd_; }

private:
    sigset_t set_{};
    int fd_ = -1;
};

QString sendModeName(lanora::net::TSendMode mode) {
    // Indexed by the mode's value: 1 gives smAll, and 7, beyond the table, gives "mode 7".
    static const char* const names[] = {"smSelected", "smAll", "smIdle", "smOnline", "smServer"};
    return mode < std::size(names) ? QLatin1String(names[mode])
                                   : QStringLiteral("mode %1").arg(int(mode));
}

// Totals since start plus the change since `before`: sent 500 after 420 last time prints "sent 500
// (+80)".
QString statsLine(const ClientSimulator& sim, const SimStats& before) {
    const SimStats& now = sim.stats();
    return QStringLiteral("clientsim: %1 PCs (%2 silent), sent %3 (+%4), received %5 (+%6)")
        .arg(sim.count())
        .arg(sim.silentCount())
        .arg(now.sent)
        .arg(now.sent - before.sent)
        .arg(now.received)
        .arg(now.received - before.received);
}

QString menuLines(const QString& host, const Fetched& f) {
    using lanora::net::TCafeItem;
    if (!f.ok())
        return QStringLiteral("clientsim: %1 menu: not available\n").arg(host);
    // The menu's first 4 bytes precede fixed-size item records, so the count is the rest divided
    // by the record size.
    QString out = QStringLiteral("clientsim: %1 menu: %2 items\n")
                      .arg(host)
                      .arg((f.menu.size() - 4) / TCafeItem::RecordSize);
    // Only whole records are printed; a trailing partial record is left out.
    for (qsizetype at = 4; at + TCafeItem::RecordSize <= f.menu.size();
         at += TCafeItem::RecordSize) {
        const TCafeItem item = TCafeItem::decode(f.menu.sliced(at, TCafeItem::RecordSize));
        out += QStringLiteral("clientsim: %1 menu item %2 price %3 stock %4\n")
                   .arg(host, item.Name.text())
                   .arg(item.Price, 0, 'f', 2)
                   .arg(item.Qty);
    }
    return out;
}

// What a PC's lock screen got of a banner: the record's name and interval, and the content.
QString bannerLine(const QString& host, const Fetched& f) {
    // A fetch that succeeded but brought zero bytes is shown as not available too.
    const QString got =
        f.ok() && f.bytes > 0
            ? QStringLiteral("%1 bytes, sha256 %2").arg(f.bytes).arg(QString::fromLatin1(f.sha256))
            : QStringLiteral("not available");
    return QStringLiteral("clientsim: %1 banner \"%2\" interval %3: %4\n")
        .arg(host, f.banner.Name.text())
        .arg(f.banner.Interval)
        .arg(got);
}

// Lines typed on standard input become customer actions at the PCs; each gets its answer.
class StdinCommands {
public:
    StdinCommands(ClientSimulator& sim, QTextStream& out)
        : sim_(sim), out_(out), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readSome(); });
    }

private:
    void readSome() {
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input or a read error stops listening, but the simulator keeps running.
        if (n <= 0) { // end of input: the PCs go on as they are
            notifier_.setEnabled(false);
            return;
        }
        // Bytes gather until a newline; a partial line waits for the next read.
        pending_.append(chunk, n);
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            // Trimming drops a carriage return and surrounding spaces; blank lines give no answer.
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty())
                out_ << runSimCommand(sim_, line) << Qt::endl;
        }
        // A fragment over 4096 bytes without a newline is thrown away, and what follows starts a
        // fresh line.
        if (pending_.size() > MaxLine) // no sane command is this long
            pending_.clear();
    }

    static constexpr qsizetype MaxLine = 4096;
    ClientSimulator& sim_;
    QTextStream& out_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

} // namespace

int main(int argc, char* argv[]) {
    // Created first, before the application object, so the signal mask is in place before Qt
    // starts anything.
    StopSignals stopSignals;
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);

    // The first argument is the program itself.
    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << usage();
        return 0;
    }
    QString why;
    const auto commandLine = parseCommandLine(arguments, &why);
    if (!commandLine) {
        err << "lanora-clientsim: " << why << "\n" << usage();
        // Exit code 2 marks bad arguments, 1 a socket that could not be bound.
        return 2;
    }

    ClientSimulator sim(commandLine->options);
    // PC numbers on the command line count from 1. Sessions and silence are set before start(), so
    // the first reports already carry them.
    for (int n : commandLine->running)
        sim.startSession(n - 1);
    for (int n : commandLine->paused)
        sim.startSession(n - 1, true);
    for (int n : commandLine->silent)
        sim.pc(n - 1).goSilent();
    try {
        sim.start();
    } catch (const EndpointError& e) {
        err << "lanora-clientsim: " << e.what() << "\n";
        return 1;
    }

    QSocketNotifier stopNotifier(stopSignals.fd(), QSocketNotifier::Read);
    // A stop signal or the end of the duration both make exec() return, and the code after it then
    // stops the simulator.
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    if (commandLine->durationSeconds > 0)
        QTimer::singleShot(commandLine->durationSeconds * 1000, &app, &QCoreApplication::quit);

    // The stdin reader exists only when commands were asked for.
    std::optional<StdinCommands> commands;
    if (commandLine->commands)
        commands.emplace(sim, out);

    if (commandLine->logCommands)
        QObject::connect(&sim, &ClientSimulator::received, &app,
                         [&](int index, const lanora::net::TClientData& d) {
                             // Pings are left out of the log.
                             if (d.Command != lanora::net::cmPing)
                                 out << "clientsim: " << sim.pc(index).host() << " heard "
                                     << lanora::net::commandName(d.Command) << " "
                                     << sendModeName(d.Info.SendMode) << Qt::endl;
                         });
    // What a PC's customer sees of the menu (one line per item) and of a banner, on the error
    // output, so that it never mixes with the answers to the commands.
    QObject::connect(&sim, &ClientSimulator::fetched, &app, [&](int index, const Fetched& f) {
        if (f.kind == lanora::net::TransferKind::Menu)
            err << menuLines(sim.pc(index).host(), f) << Qt::flush;
        if (f.kind == lanora::net::TransferKind::Banner)
            err << bannerLine(sim.pc(index).host(), f) << Qt::flush;
    });
    QObject::connect(
        &sim, &ClientSimulator::printed, &app, [&](int index, const lanora::clientsim::Printed& p) {
            err << "clientsim: " << sim.pc(index).host() << " print " << p.pages << " pages: "
                << (p.ok() ? QStringLiteral("job %1").arg(p.job)
                           : QStringLiteral("refused, %1").arg(p.problem))
                << Qt::endl;
        });
    QObject::connect(&sim, &ClientSimulator::synced, &app,
                     [&](int index, const lanora::clientsim::SyncReport& r) {
                         err << "clientsim: " << sim.pc(index).host() << " " << describe(r)
                             << Qt::endl;
                     });
    QObject::connect(&sim, &ClientSimulator::syncProgress, &app,
                     [&](int index, qint64 total, qint64 received) {
                         err << "clientsim: " << sim.pc(index).host() << " sync progress "
                             << received << " of " << total << " bytes" << Qt::endl;
                     });
    if (commandLine->stats)
        QObject::connect(&sim, &ClientSimulator::fetched, &app, [&](int index, const Fetched& f) {
            out << "clientsim: " << sim.pc(index).host() << " fetched kind " << int(f.kind)
                << (f.path.isEmpty() ? QString() : QLatin1Char(' ') + f.path) << ": "
                << (f.ok() ? QStringLiteral("%1 bytes, sha256 %2")
                                 .arg(f.bytes)
                                 .arg(QString::fromLatin1(f.sha256))
                           : QStringLiteral("not available"))
                << Qt::endl;
        });

    // Holds the totals of the last printed line; starting at zero, the first line's change equals
    // its totals.
    SimStats before;
    QTimer statsTimer;
    if (commandLine->stats) {
        QObject::connect(&statsTimer, &QTimer::timeout, &app, [&] {
            out << statsLine(sim, before) << Qt::endl;
            before = sim.stats();
        });
        // A statistics line every 10 seconds.
        statsTimer.start(10 * 1000);
    }

    const int result = app.exec();
    // Stopped before the last line, so its counts are final.
    sim.stop();
    if (commandLine->stats)
        out << statsLine(sim, before) << Qt::endl;
    return result;
}
