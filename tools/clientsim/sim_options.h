#pragma once

#include "net/client_state.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lanora::clientsim {

// The key every simulated PC writes into its datagrams unless told otherwise: the server's own
// default, so a fresh server and a fresh simulator understand each other.
inline const QString DefaultKey = QStringLiteral("LANORAKEY");

struct SimOptions {
    int count = 1;
    QHostAddress firstIp{QStringLiteral("127.0.0.2")}; // PC i gets firstIp + i
    QString hostPattern = QStringLiteral("PC%1");      // %1 = the PC's number, from 1
    int numberWidth = 0;                               // zero-pad the number to this width
    QString version = QStringLiteral("4.1.16");
    net::TClientState initialState = net::TClientState::csFree;
    QHostAddress server{QStringLiteral("127.0.0.1")};
    quint16 serverPort = 710;
    quint16 clientPort = 711;
    QHostAddress group{QStringLiteral("230.4.4.46")};
    QString key = DefaultKey;
    int pingIntervalMs = 3000;    // 0: no periodic ping reports
    int onlineIntervalMs = 10000; // 0: no periodic traffic reports
    int replySpreadMs = 0;        // answers to a multicast ping wait a random 0..spread ms
    int rebootDelayMs = 10000;    // a rebooted PC speaks again after this long
    bool compress = false;        // compress every datagram, not only when the server does
    bool showPcName = true;       // what a PC reports in ResInt1 of its pings until told
    QString foregroundApp = QStringLiteral("explorer.exe");
    QString foregroundTitle = QStringLiteral("Desktop");
    QString os = QStringLiteral("Linux (simulated)");
    QString winUser = QStringLiteral("user");
    // The client program's administrator account every PC starts with; a PC with an account
    // takes a new key only with that account's credentials (none: any).
    QString adminUser;
    QString adminPass;
    quint32 seed = 0;            // 0: a fresh random seed
    quint16 serverTcpPort = 712; // where a PC asks for the menu before the server names a port
    QString filesFolder;         // capture replies served from here (see capture_content.h)
    // The café's shared printer: the print server's address and port, and the queue.
    QHostAddress printServer{QStringLiteral("127.0.0.1")};
    quint16 printPort = 631;
    QString printQueue;
    // Each PC keeps synchronised folders in <syncRoot>/<host>/; empty: no PC takes part.
    QString syncRoot;
};

// Names and addresses of PC i (from 0).
QString hostNameOf(const SimOptions& options, int index);
QString macOf(int index); // six upper-case hex pairs joined by "-", unique per index
QHostAddress addressOf(const SimOptions& options, int index);

// Everything the simulator may send to or bind must stay on this machine: PC and server
// addresses inside 127.0.0.0/8, the group a multicast address. Gives the reason for a refusal,
// or an empty text when the options are usable.
QString validate(const SimOptions& options);

// The command line of lanora-clientsim beyond the simulator's own options.
struct CommandLine {
    SimOptions options;
    QList<int> silent;       // PC numbers (from 1) that start switched off
    QList<int> running;      // ... that start with a session running
    QList<int> paused;       // ... that start with a paused session
    int durationSeconds = 0; // 0: until SIGINT or SIGTERM
    bool stats = false;
    bool commands = false;    // read PC actions from standard input, one per line
    bool logCommands = false; // print every command a PC hears, with its send mode
};

// Parses the arguments (without the program name); nothing, with the reason in *error, when
// they are not usable. Checks validate() too.
std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString* error);
QString usage();

} // namespace lanora::clientsim
