/*
 * Derives each simulated PC's host name, MAC and loopback address from its index, and checks that
 * a set of options keeps all traffic on this machine. It also turns the command line into a
 * CommandLine. parseCommandLine registers each option with QCommandLineParser and reads all
 * numbers before refusing bad ones together, then reads addresses and texts. It runs validate() on
 * the finished SimOptions and only then parses the PC-number lists, which need the validated
 * count. Any refusal returns nullopt with one reason in *error.
 */
#include "clientsim/sim_options.h"

#include <QCommandLineParser>
#include <QDir>

namespace lanora::clientsim {

// Pattern PC%1 with width 3 and index 4 gives PC005; width 0 gives PC5.
QString hostNameOf(const SimOptions& options, int index) {
    return options.hostPattern.arg(index + 1, options.numberWidth, 10, QLatin1Char('0'));
}

QString macOf(int index) {
    // A locally administered address (first byte 02) followed by the PC's number.
    const quint32 n = quint32(index) + 1;
    // Index 4 gives 02-4C-00-00-00-05. The low four bytes carry index + 1, so distinct
    // non-negative indexes give distinct addresses.
    const quint8 bytes[6] = {0x02,           0x4C,     quint8(n >> 24), quint8(n >> 16),
                             quint8(n >> 8), quint8(n)};
    QStringList pairs;
    for (quint8 b : bytes)
        pairs << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char('-'));
}

QHostAddress addressOf(const SimOptions& options, int index) {
    return QHostAddress(options.firstIp.toIPv4Address() + quint32(index));
}

namespace {

bool isLoopback(const QHostAddress& a) {
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    // Only the top byte is tested, so any 127.x.x.x counts; an address that is not IPv4 fails
    // through ok.
    return ok && (v >> 24) == 127;
}

bool isMulticast(const QHostAddress& a) {
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    return ok && (v >> 28) == 0xE;
}

} // namespace

QString validate(const SimOptions& o) {
    if (o.count < 1)
        return QStringLiteral("the number of PCs must be at least 1");
    if (!o.hostPattern.contains(QLatin1String("%1")))
        return QStringLiteral("the host-name pattern needs %1 for the PC's number");
    if (!isLoopback(o.firstIp))
        return QStringLiteral("PC addresses must be loopback addresses (127.x.x.x), not %1")
            .arg(o.firstIp.toString());
    const quint64 last = quint64(o.firstIp.toIPv4Address()) + quint64(o.count) - 1;
    if ((last >> 24) != 127 || (o.firstIp.toIPv4Address() & 0xFFFFFF) == 0 ||
        (last & 0xFFFFFF) == 0xFFFFFF)
        return QStringLiteral("%1 PCs from %2 do not fit into 127.0.0.1-127.255.255.254")
            .arg(o.count)
            .arg(o.firstIp.toString());
    if (!isLoopback(o.server))
        return QStringLiteral("the server must be a loopback address (127.x.x.x), not %1")
            .arg(o.server.toString());
    if (!isMulticast(o.group))
        return QStringLiteral("the group must be a multicast address, not %1")
            .arg(o.group.toString());
    // Covers clientPort and serverPort only; the TCP and print ports are range-checked while
    // parsing.
    if (o.clientPort == 0 || o.serverPort == 0)
        return QStringLiteral("ports must not be 0");
    if (o.key.size() > 10)
        return QStringLiteral("the key has at most 10 characters");
    if (o.version.size() > 10)
        return QStringLiteral("the version has at most 10 characters");
    if (o.pingIntervalMs < 0 || o.onlineIntervalMs < 0 || o.replySpreadMs < 0 ||
        o.rebootDelayMs < 0)
        return QStringLiteral("intervals must not be negative");
    // An empty text means usable; parseCommandLine tests it with isEmpty().
    return {};
}

namespace {

std::optional<QList<int>> parseNumbers(const QString& text, int count) {
    QList<int> numbers;
    // Empty parts are skipped, so "1,,3" gives [1, 3] and an empty value gives an empty list.
    // Duplicates are kept, and one bad part refuses the whole text.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > count)
            return std::nullopt;
        numbers << n;
    }
    return numbers;
}

std::optional<QHostAddress> parseIpv4(const QString& text) {
    QHostAddress a;
    // Refuses text that is no address, and IPv6 text such as ::1.
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return a;
}

} // namespace

std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString* error) {
    // Every refusal goes through here. error may be null, and then only the nullopt tells the
    // caller.
    auto fail = [error](const QString& why) -> std::optional<CommandLine> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The name serves as option name, description and value name, so each of these options
    // requires a value.
    auto value = [](const QString& name) { return QCommandLineOption(name, name, name); };

    QCommandLineParser p;
    const QStringList valued = {QStringLiteral("count"),         QStringLiteral("first-ip"),
                                QStringLiteral("host-pattern"),  QStringLiteral("number-width"),
                                QStringLiteral("version"),       QStringLiteral("state"),
                                QStringLiteral("server"),        QStringLiteral("client-port"),
                                QStringLiteral("group"),         QStringLiteral("key"),
                                QStringLiteral("ping-interval"), QStringLiteral("online-interval"),
                                QStringLiteral("reply-spread"),  QStringLiteral("seed"),
                                QStringLiteral("silent"),        QStringLiteral("running"),
                                QStringLiteral("paused"),        QStringLiteral("duration"),
                                QStringLiteral("server-tcp"),    QStringLiteral("files"),
                                QStringLiteral("admin-user"),    QStringLiteral("admin-pass"),
                                QStringLiteral("print-server"),  QStringLiteral("print-queue"),
                                QStringLiteral("sync-root")};
    for (const QString& name : valued)
        p.addOption(value(name));
    p.addOption(QCommandLineOption(QStringLiteral("stats")));
    p.addOption(QCommandLineOption(QStringLiteral("commands")));
    p.addOption(QCommandLineOption(QStringLiteral("compress")));
    p.addOption(QCommandLineOption(QStringLiteral("log-commands")));
    // QCommandLineParser::parse treats its first element as the program name, so one is put in
    // front of the arguments.
    if (!p.parse(QStringList{QStringLiteral("lanora-clientsim")} + arguments))
        return fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    CommandLine c;
    SimOptions& o = c.options;
    bool allNumbers = true;
    // An unset option keeps the fallback. A set value that is no integer, or is below minimum,
    // clears allNumbers but is still returned; the check after the last call then refuses the
    // line, so those fields are never used.
    auto number = [&](const QString& name, int fallback, int minimum) {
        if (!p.isSet(name))
            return fallback;
        bool ok = false;
        const int n = p.value(name).toInt(&ok);
        if (!ok || n < minimum)
            allNumbers = false;
        return n;
    };
    o.count = number(QStringLiteral("count"), o.count, 1);
    o.numberWidth = number(QStringLiteral("number-width"), o.numberWidth, 0);
    o.initialState = net::TClientState(number(QStringLiteral("state"), int(o.initialState), 0));
    o.clientPort = quint16(number(QStringLiteral("client-port"), o.clientPort, 1));
    o.pingIntervalMs = number(QStringLiteral("ping-interval"), o.pingIntervalMs, 0);
    o.onlineIntervalMs = number(QStringLiteral("online-interval"), o.onlineIntervalMs, 0);
    o.replySpreadMs = number(QStringLiteral("reply-spread"), o.replySpreadMs, 0);
    o.seed = quint32(number(QStringLiteral("seed"), 0, 0));
    o.serverTcpPort = quint16(number(QStringLiteral("server-tcp"), o.serverTcpPort, 1));
    c.durationSeconds = number(QStringLiteral("duration"), 0, 0);
    // Unset ports give empty text and 0 here. Set ones above 65535 are refused, so the quint16
    // values cut down above are never returned.
    if (!allNumbers || p.value(QStringLiteral("client-port")).toInt() > 65535 ||
        p.value(QStringLiteral("server-tcp")).toInt() > 65535)
        return fail(QStringLiteral("a numeric option has a value that is not a usable number"));

    if (p.isSet(QStringLiteral("first-ip"))) {
        const auto a = parseIpv4(p.value(QStringLiteral("first-ip")));
        if (!a)
            return fail(QStringLiteral("--first-ip needs an IPv4 address"));
        o.firstIp = *a;
    }
    if (p.isSet(QStringLiteral("group"))) {
        const auto a = parseIpv4(p.value(QStringLiteral("group")));
        if (!a)
            return fail(QStringLiteral("--group needs an IPv4 address"));
        o.group = *a;
    }
    if (p.isSet(QStringLiteral("server"))) {
        const QStringList parts = p.value(QStringLiteral("server")).split(QLatin1Char(':'));
        const auto a = parseIpv4(parts.first());
        bool ok = parts.size() == 1;
        const int port = parts.size() == 2 ? parts[1].toInt(&ok) : o.serverPort;
        if (!a || !ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--server needs ADDRESS or ADDRESS:PORT"));
        o.server = *a;
        o.serverPort = quint16(port);
    }
    if (p.isSet(QStringLiteral("print-server"))) {
        const QStringList parts = p.value(QStringLiteral("print-server")).split(QLatin1Char(':'));
        const auto a = parseIpv4(parts.first());
        bool ok = parts.size() == 1;
        // Same rules as --server, keeping 631 when no port is given.
        const int port = parts.size() == 2 ? parts[1].toInt(&ok) : o.printPort;
        if (!a || !ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--print-server needs ADDRESS or ADDRESS:PORT"));
        o.printServer = *a;
        o.printPort = quint16(port);
    }
    // Empty when unset; runSimCommand then refuses print commands.
    o.printQueue = p.value(QStringLiteral("print-queue"));
    if (p.isSet(QStringLiteral("sync-root"))) {
        const QString root = p.value(QStringLiteral("sync-root"));
        if (root.isEmpty())
            return fail(QStringLiteral("--sync-root needs a folder"));
        // Stored absolute and cleaned, so a relative folder is resolved against the current
        // directory once, here.
        o.syncRoot = QDir::cleanPath(QDir(root).absolutePath());
    }
    if (p.isSet(QStringLiteral("host-pattern")))
        o.hostPattern = p.value(QStringLiteral("host-pattern"));
    if (p.isSet(QStringLiteral("version")))
        o.version = p.value(QStringLiteral("version"));
    if (p.isSet(QStringLiteral("key")))
        o.key = p.value(QStringLiteral("key"));
    o.compress = p.isSet(QStringLiteral("compress"));
    c.stats = p.isSet(QStringLiteral("stats"));
    c.commands = p.isSet(QStringLiteral("commands"));
    c.logCommands = p.isSet(QStringLiteral("log-commands"));
    o.filesFolder = p.value(QStringLiteral("files"));
    o.adminUser = p.value(QStringLiteral("admin-user"));
    o.adminPass = p.value(QStringLiteral("admin-pass"));

    // Runs after every option is read, so the checks see final values. It comes before the PC
    // lists, which need count to be at least 1.
    const QString why = validate(o);
    if (!why.isEmpty())
        return fail(why);

    // Each pair points at the CommandLine field its list fills.
    const std::pair<QString, QList<int>*> lists[] = {{QStringLiteral("silent"), &c.silent},
                                                     {QStringLiteral("running"), &c.running},
                                                     {QStringLiteral("paused"), &c.paused}};
    for (const auto& [name, target] : lists) {
        if (!p.isSet(name))
            continue;
        // With count 4, "2,4" gives [2, 4] and "5" is refused.
        const auto numbers = parseNumbers(p.value(name), o.count);
        if (!numbers)
            return fail(QStringLiteral("--%1 needs PC numbers from 1 to %2, separated by commas")
                            .arg(name)
                            .arg(o.count));
        *target = *numbers;
    }
    return c;
}

// The text lists each option parseCommandLine registers and describes the --commands mode.
QString usage() {
    return QStringLiteral(
        "usage: lanora-clientsim [--count N] [--first-ip 127.0.0.2] [--host-pattern PC%1]\n"
        "         [--number-width W] [--version 4.1.16] [--state 1] [--server 127.0.0.1:710]\n"
        "         [--client-port 711] [--group 230.4.4.46] [--key K] [--ping-interval MS]\n"
        "         [--online-interval MS] [--reply-spread MS] [--seed N] [--compress]\n"
        "         [--silent i,j] [--running i,j] [--paused i] [--duration SECONDS] [--stats]\n"
        "         [--commands] [--log-commands] [--server-tcp 712] [--files DIR]\n"
        "         [--admin-user NAME --admin-pass PASSWORD]\n"
        "         [--print-server 127.0.0.1:631 --print-queue NAME] [--sync-root DIR]\n"
        "Simulates N client PCs on loopback addresses. PC numbers count from 1.\n"
        "Run it only inside scripts/netns-run: addresses outside 127.x.x.x are refused.\n"
        "With --commands, each line on standard input makes a PC act as its customer would:\n"
        "  login N USER PASSWORD   an account typed on the lock screen\n"
        "  call N [MINUTES]        the button that calls the operator\n"
        "  logout N                the customer ends the session\n"
        "  traffic N RECV SENT     set the traffic counters the PC reports\n"
        "  off N | on N            switch the PC off or back on\n"
        "  menu N                  the PC asks the server for the cafeteria menu and prints it\n"
        "  order N ITEM QTY [TOTAL]  the PC sends an order line (its total as given, else 0)\n"
        "  banner N [NAME]         the PC asks for its next banner and fetches it, printing\n"
        "                          its interval and SHA-256; with NAME it fetches that content\n"
        "  print N PAGES           the PC prints a document of PAGES pages to --print-queue\n"
        "  sync-rate N BYTES       the PC's synchronisation runs, the one under way too, take\n"
        "                          at most BYTES a second (0: no limit)\n"
        "Each line is answered on standard output with \"ok\" or \"error: REASON\".\n"
        "The PCs answer capture commands with the files in --files DIR (screen.bmp,\n"
        "thumbnail.png, apps.bin, ...) or small replies of their own, and fetch over TCP what\n"
        "the server offers; --stats prints each fetch with its SHA-256, --log-commands each\n"
        "command a PC hears with its send mode.\n"
        "With --sync-root DIR each PC takes part in file synchronisation: it keeps the\n"
        "server's folders in DIR/<host>/ (C:\\Games\\a.txt as DIR/<host>/C/Games/a.txt),\n"
        "asks for what it lacks or has in another size or time, and prints each check, run\n"
        "and progress on the error output.\n");
}

} // namespace lanora::clientsim
