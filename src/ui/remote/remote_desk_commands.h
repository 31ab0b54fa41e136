#pragma once

#include "desk/command_history.h"
#include "desk/menu_rules.h"
#include "desk/wake_up.h"
#include "server/remote_control.h"

#include <QList>

namespace lanora::desk {
class ServerRuntime;
} // namespace lanora::desk
namespace lanora::sessions {
class TVornClient;
} // namespace lanora::sessions

namespace lanora::ui {

class MainWindow;
class ReplyWindows;
struct DeskPrompt;

// The "Advanced" and "Control" commands, the tool bar's remote buttons and the tools menu's
// "Wakeup Clients" and "Shutdown Clients by Time": each checks the operator's right and the
// selection, asks what it must ask, and sends to the selected PC or through it to its group.
// A refusal is shown as an error and nothing is sent.
class RemoteDeskCommands {
public:
    // `prompt` is the desk commands' own, so that whatever answers them answers these too.
    RemoteDeskCommands(desk::ServerRuntime& runtime, MainWindow& window, const DeskPrompt& prompt);

    // The windows that a capture, the system information and the volume open; none: those
    // choices do nothing.
    void setReplyWindows(ReplyWindows* replies) { replies_ = replies; }

    // Whether `action` is one of these commands.
    static bool handles(desk::ClientAction action);
    void run(const desk::RemoteChoice& choice, const QList<sessions::TVornClient*>& clients);
    // "Wakeup Clients": every PC of the map, or the one chosen from its PCs that are off.
    void wakeupClients(bool choose);

private:
    bool confirm(const QString& question) const; // unless NoConfirm
    // A file from the operator's file dialog; empty when none was chosen.
    QString chooseFile(const char* title) const;
    // Shows the refusal, translated; true when the command went out.
    bool report(const server::RemoteResult& result) const;
    void sendMessage(sessions::TVornClient& pc, net::TSendMode mode);
    void forwardUrl(sessions::TVornClient& pc, net::TSendMode mode);
    void sendFile(sessions::TVornClient& pc, net::TSendMode mode, bool run);
    void sendCommand(sessions::TVornClient& pc, net::TSendMode mode);
    void sendBat(sessions::TVornClient& pc, net::TSendMode mode);
    void protection(sessions::TVornClient& pc, const desk::RemoteChoice& choice);
    void update(sessions::TVornClient& pc, net::TSendMode mode);
    void power(sessions::TVornClient& pc, desk::ClientAction action, net::TSendMode mode);
    void shutdownByTime();
    // The administrator and key dialogs: not built yet.
    void adminDialog(desk::ClientAction action);

    desk::ServerRuntime& runtime_;
    MainWindow& window_;
    const DeskPrompt& prompt_;
    ReplyWindows* replies_ = nullptr;
    desk::CommandHistory history_;
    desk::WakeUp wakeUp_;
};

} // namespace lanora::ui
