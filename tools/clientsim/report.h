#pragma once

#include "clientsim/client_state.h"
#include "net/client_data.h"
#include "net/commands.h"

#include <QByteArray>
#include <QString>

namespace lanora::clientsim {

// Who a PC is on the wire.
struct Identity {
    QString host;
    QString mac;
    QString version;
    QString key;
    QString winUser;
};

// What a PC shows in the foreground, reported with every ping.
struct Foreground {
    QString fileName;
    QString title;
    QString os;
};

// A datagram from the PC to the server: the common fields every client datagram carries
// (key, smServer, host, MAC, version, status, user, Windows user and the session's times)
// with the given command; the caller fills the command's own fields.
net::TClientData clientRecord(const Identity& who, const ClientState& state,
                              net::TCafeCommand command);

// The periodic report: foreground window, OS, administrator account and skin in Data, and
// whether the PC shows its name in ResInt1.
net::TClientData pingReport(const Identity& who, const ClientState& state, const Foreground& fg);

// The traffic report: bytes received and sent so far.
net::TClientData onlineReport(const Identity& who, const ClientState& state, quint32 received,
                              quint32 sent);

// The bytes that go on the wire, zlib-compressed when asked.
QByteArray wireBytes(const net::TClientData& record, bool compressed);

} // namespace lanora::clientsim
