#pragma once

#include "net/enums.h"
#include "operators/rights.h"
#include "server/remote_control.h"

#include <QString>

namespace lanora::sessions {
class TVornClient;
} // namespace lanora::sessions

namespace lanora::desk {

class ServerRuntime;

// Closing the client program, restarting, logging off and switching off the PCs: the same
// from the window and from the control channel.
enum class PowerCommand { Close, Reboot, Logoff, Shutdown };

struct PowerRule {
    PowerCommand command;
    const char* name; // the control channel's word
    operators::Right right;
    QString question;   // what the window asks first (unless NoConfirm)
    const char* logged; // the log entry's word; nullptr: not logged
    // The log page has always shown closing the client program untranslated.
    bool typeTranslated;
};

const PowerRule& powerRule(PowerCommand command);
const QList<PowerRule>& powerRules();

// Sends the command to `pc` (smSelected) or through it to the mode's group and, once it went
// out, writes its log entry with the installed operator's name.
server::RemoteResult sendPower(ServerRuntime& runtime, PowerCommand command,
                               const sessions::TVornClient& pc, net::TSendMode mode);

} // namespace lanora::desk
