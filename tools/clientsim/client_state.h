#pragma once

#include "net/client_data.h"
#include "platform/clock.h"

#include <QString>

namespace lanora::clientsim {

// What a lock-screen client keeps about itself and its session, and reports in every datagram.
struct ClientState {
    net::TClientState status = net::TClientState::csFree; // csRunning, csFree or csPaused
    QString user;
    QString password;
    platform::TDateTime startTime = 0;
    int remainTime = 0; // minutes, -1 without a limit
    int usedTime = 0;   // minutes
    net::TAccountType accountType = net::atNull;
    platform::TDateTime expireDate = 0;
    quint8 paymentType = 0; // of a member session
    double cost = 0;        // last cost the server told
    QString message;        // last message the server showed
    QString style;          // skin name, reported in pings
    QString adminUser;      // administrator credentials, reported in pings
    QString adminPass;
    bool showPcName = true;
    bool shutdownDisabled = false;
    QString newKey; // a key the server told, with the administrator's credentials
};

// What the client does next, beyond changing its state.
enum class Reaction {
    None,
    ReportLogin,  // answer with a cmLogin report
    ReportLogout, // answer with a cmLogout report
    PowerOff,     // fall silent for good
    Reboot,       // fall silent, then start again at the lock screen
    ChangeKey,    // speak the key in ClientState::newKey from now on
};

// Obeys one command from the server as a lock-screen client does.
Reaction obey(ClientState& state, const net::TClientData& command);

// A session running since `now` with no limit: what a PC that was in use when the simulator
// started reports.
void startOpenSession(ClientState& state, platform::TDateTime now);

// The customer ended the session at the PC, which goes back to its lock screen. A member's
// session is over; any other stays with the PC until the desk settles it.
void endByCustomer(ClientState& state);

// One minute of the client's own clock: a running session uses a minute and, when limited,
// loses one; at the end of its time the PC locks itself.
void tickMinute(ClientState& state);

} // namespace lanora::clientsim
