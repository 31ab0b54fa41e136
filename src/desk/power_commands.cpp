/*
 * Holds the table of power commands and sends one of them through the remote control. Each row
 * carries the command's control word, the right it needs, the window's question and its log word.
 * A command is logged only once it actually went out.
 */
#include "desk/power_commands.h"

#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"

namespace lanora::desk {

using operators::Right;
using server::RemoteControl;

const QList<PowerRule>& powerRules() {
    static const QList<PowerRule> rules{
        {PowerCommand::Close, "close", Right::CloseOrvelClient,
         QStringLiteral("Are you sure to close selected client?"), "Close OrvelClient", false},
        {PowerCommand::Reboot, "reboot", Right::RebootSystem,
         QStringLiteral("Are you sure to reboot selected client?"), "Reboot", true},
        {PowerCommand::Logoff, "logoff", Right::CanLogoff,
         QStringLiteral("Are you sure to logoff selected client?"), nullptr, false},
        {PowerCommand::Shutdown, "shutdown", Right::ShutdownSystem,
         QStringLiteral("Are you sure to shutdown selected client?"), "Shutdown", true},
    };
    return rules;
}

const PowerRule& powerRule(PowerCommand command) {
    // The rows are listed in PowerCommand's order, so the enum value is the row index; reordering
    // either the enum or the rows breaks this lookup.
    return powerRules()[int(command)];
}

server::RemoteResult sendPower(ServerRuntime& runtime, PowerCommand command,
                               const sessions::TVornClient& pc, net::TSendMode mode) {
    RemoteControl& remote = runtime.remote();
    server::RemoteResult result;
    switch (command) {
    case PowerCommand::Close:
        result = remote.CloseClient(pc, mode);
        break;
    case PowerCommand::Reboot:
        result = remote.Reboot(pc, mode);
        break;
    case PowerCommand::Logoff:
        result = remote.Logoff(pc, mode);
        break;
    case PowerCommand::Shutdown:
        result = remote.ShutDown(pc, mode);
        break;
    }
    const PowerRule& rule = powerRule(command);
    // Logoff has no log word and is never logged, and an unsent command writes nothing. The
    // entry's type is translated only when typeTranslated is set, while its text always carries
    // the translated word and the operator's name.
    if (result.sent && rule.logged)
        runtime.systemLog().Logyaz(
            rule.typeTranslated ? lang::tx(rule.logged) : QLatin1String(rule.logged),
            lang::tx(rule.logged) + QStringLiteral(": ") + runtime.operatorName());
    return result;
}

} // namespace lanora::desk
