#include "ui/remote/remote_desk_commands.h"

#include "desk/power_commands.h"
#include "desk/server_runtime.h"
#include "desk/update_file.h"
#include "lang/translation_table.h"
#include "net/wake_on_lan.h"
#include "operators/cashier.h"
#include "sessions/vorn_client.h"
#include "ui/client_commands.h"
#include "ui/desk_commands.h"
#include "ui/main_window.h"
#include "ui/remote/admin_dialogs.h"
#include "ui/remote/duration_dialog.h"
#include "ui/remote/message_dialog.h"
#include "ui/remote/reply_windows.h"
#include "ui/remote/send_bat_dialog.h"
#include "ui/remote/send_command_dialog.h"
#include "ui/remote/url_dialog.h"
#include "ui/remote/wakeup_clients_dialog.h"

#include <QStatusBar>

namespace lanora::ui {

using desk::ClientAction;
using desk::RemoteChoice;
using enum desk::ClientAction;
using sessions::TVornClient;

RemoteDeskCommands::RemoteDeskCommands(desk::ServerRuntime& runtime, MainWindow& window,
                                       const DeskPrompt& prompt)
    : runtime_(runtime), window_(window), prompt_(prompt), history_(runtime.home()),
      wakeUp_(runtime.registry(), runtime.hub().VornClients(),
              [](const QString& mac) { return net::WakeOnLan(mac); }) {}

bool RemoteDeskCommands::handles(ClientAction action) {
    return action == Wakeup || action == AllNetwork || desk::parentOf(action) == Advanced ||
           desk::parentOf(action) == Control;
}

bool RemoteDeskCommands::confirm(const QString& question) const {
    return runtime_.settingsStore().server().NoConfirm || prompt_.ask(lang::Translate(question));
}

QString RemoteDeskCommands::chooseFile(const char* title) const {
    return prompt_.openFile ? prompt_.openFile(lang::tx(title), {}) : QString();
}

bool RemoteDeskCommands::report(const server::RemoteResult& result) const {
    if (!result.refusal.isEmpty())
        prompt_.error(lang::Translate(result.refusal));
    return result.sent;
}

void RemoteDeskCommands::run(const RemoteChoice& choice, const QList<TVornClient*>& clients) {
    const ClientAction action = choice.action;
    const net::TSendMode mode = choice.mode;
    if (!handles(action) || !desk::mayRun(window_.currentCashier(), action))
        return;
    if (mode != net::smSelected && !desk::groupChoices(action).contains(mode))
        return; // a group the command does not offer
    TVornClient* pc = clients.isEmpty() ? nullptr : clients.front();
    if (!pc && desk::needsSelection(choice))
        return;
    server::RemoteControl& remote = runtime_.remote();
    switch (action) {
    case Wakeup:
        wakeUp_.wake(*pc);
        break;
    case AllNetwork: // "Other": every PC the café has met, as "Wakeup Clients" does
        wakeupClients(false);
        break;
    case ScreenCapture:
        if (mode == net::smSelected)
            report(remote.CaptureScreen(*pc));
        else if (replies_)
            replies_->openThumbnails(mode); // the window asks the group itself
        break;
    case ApplicationList:
        report(remote.CaptureApplist(*pc));
        break;
    case TerminateActiveApp:
        report(remote.TerminateActiveApp(*pc));
        break;
    case InstalledPrograms:
        report(remote.CaptureSoftwareList(*pc));
        break;
    case Restrictions:
        report(remote.GetRestriction(*pc));
        break;
    case SocketInfo:
        report(remote.CaptureSocketInfo(*pc));
        break;
    case VisitedWebsites:
        report(remote.CaptureVisited(*pc));
        break;
    case VolumeControl:
        if (replies_)
            replies_->openVolume(*pc);
        break;
    case Browse:
        report(remote.BRRequest(*pc));
        break;
    case RemoteManagement:
        report(remote.RFBRequest(*pc));
        break;
    case SendMessage:
        sendMessage(*pc, mode);
        break;
    case ForwardUrl:
        forwardUrl(*pc, mode);
        break;
    case SendFile:
        sendFile(*pc, mode, choice.on);
        break;
    case SystemInfo:
        if (replies_) {
            replies_->openSystemInfo();
            report(remote.SendSysInfo(*pc, mode));
        }
        break;
    case UsbProtection:
        report(remote.USBProtected(*pc, choice.on ? 1 : 0, mode));
        break;
    case SendCommand:
        sendCommand(*pc, mode);
        break;
    case SendBat:
        sendBat(*pc, mode);
        break;
    case TimefreezeControl:
    case DeepFreezeControl:
    case ShadowDefenderControl:
        protection(*pc, choice);
        break;
    case Update:
        update(*pc, mode);
        break;
    case CloseClient:
    case RebootClient:
    case LogoffClient:
    case ShutdownClient:
        power(*pc, action, mode);
        break;
    case ShutdownClientsByTime:
        shutdownByTime();
        break;
    case ChangeAdminInformation:
    case ChangeServerClientPassword:
        adminDialog(action);
        break;
    default:
        break;
    }
}

void RemoteDeskCommands::sendMessage(TVornClient& pc, net::TSendMode mode) {
    MessageDialog dialog(&window_);
    if (prompt_.exec(dialog))
        report(runtime_.remote().MessageSend(pc, dialog.text(), mode));
}

void RemoteDeskCommands::forwardUrl(TVornClient& pc, net::TSendMode mode) {
    UrlDialog dialog(history_, &window_);
    if (prompt_.exec(dialog) && !dialog.url().isEmpty())
        report(runtime_.remote().ForwardUrl(pc, dialog.url(), mode));
}

void RemoteDeskCommands::sendFile(TVornClient& pc, net::TSendMode mode, bool run) {
    const QString file = chooseFile("Send File");
    if (!file.isEmpty())
        report(runtime_.remote().SendFile(pc, file, mode, run));
}

void RemoteDeskCommands::sendCommand(TVornClient& pc, net::TSendMode mode) {
    SendCommandDialog dialog(history_, &window_);
    if (prompt_.exec(dialog))
        report(runtime_.remote().RunApp(&pc, mode, dialog.command().currentText(),
                                        dialog.parameter().currentText()));
}

void RemoteDeskCommands::sendBat(TVornClient& pc, net::TSendMode mode) {
    SendBatDialog dialog(history_, prompt_.error, &window_);
    if (prompt_.exec(dialog) && !dialog.file().isEmpty())
        report(runtime_.remote().SendFile(pc, dialog.file(), mode, true));
}

void RemoteDeskCommands::protection(TVornClient& pc, const RemoteChoice& choice) {
    server::RemoteControl& remote = runtime_.remote();
    switch (choice.action) {
    case TimefreezeControl:
        report(remote.TimeFreeze(&pc, choice.on, choice.mode));
        break;
    case DeepFreezeControl:
        report(remote.DeepFreeze(&pc, choice.on, choice.mode));
        break;
    case ShadowDefenderControl:
        report(remote.ShadowDefender(&pc, choice.on, choice.mode));
        break;
    default:
        break;
    }
}

// The question is asked whatever NoConfirm says: the PCs install what they are sent.
void RemoteDeskCommands::update(TVornClient& pc, net::TSendMode mode) {
    const QString file = chooseFile("Update");
    if (file.isEmpty())
        return;
    const std::optional<QString> version = desk::updateFileVersion(file);
    if (!version) {
        prompt_.error(lang::Translate(desk::InvalidUpdateFile));
        return;
    }
    const QString question = lang::Translate(desk::UpdateQuestion) + QStringLiteral("\r\n\r\n") +
                             lang::tx("Version") + QStringLiteral(": ") + *version;
    if (prompt_.ask(question))
        report(desk::sendUpdate(runtime_, file, pc, mode));
}

void RemoteDeskCommands::power(TVornClient& pc, ClientAction action, net::TSendMode mode) {
    using desk::PowerCommand;
    const PowerCommand command = action == CloseClient    ? PowerCommand::Close
                                 : action == RebootClient ? PowerCommand::Reboot
                                 : action == LogoffClient ? PowerCommand::Logoff
                                                          : PowerCommand::Shutdown;
    if (confirm(desk::powerRule(command).question))
        report(desk::sendPower(runtime_, command, pc, mode));
}

void RemoteDeskCommands::shutdownByTime() {
    DurationDialog dialog(&window_);
    if (prompt_.exec(dialog))
        runtime_.shutdownCountdown().start(dialog.minutes()); // nothing for 0 minutes
}

void RemoteDeskCommands::wakeupClients(bool choose) {
    if (!choose) {
        wakeUp_.wakeAll();
        return;
    }
    WakeupClientsDialog dialog(wakeUp_, &window_);
    if (!prompt_.exec(dialog))
        return;
    if (const auto pc = dialog.chosen())
        wakeUp_.wake(*pc);
}

void RemoteDeskCommands::adminDialog(ClientAction action) {
    // Both reach the administrator account of every PC, and a new key becomes the server's
    // own: the administrator's business, as on the control channel.
    const operators::TCashier* cashier = window_.currentCashier();
    if (cashier && !cashier->Admin()) {
        prompt_.error(lang::tx("Only the administrator may change the administrator account "
                               "or the key of the PCs."));
        return;
    }
    const bool keyChange = action == ChangeServerClientPassword;
    ClientAdminDialog dialog(keyChange, &window_);
    if (!prompt_.exec(dialog))
        return;
    const OperatorPrompts prompts{prompt_.error, prompt_.inform};
    if (keyChange)
        startKeyChange(runtime_, dialog.form(), prompts, &window_);
    else
        sendAdminInformation(runtime_, dialog.form(), prompts);
}

} // namespace lanora::ui
