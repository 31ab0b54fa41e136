#pragma once

#include "net/enums.h"
#include "ui/client_commands.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace lanora::desk {
class ServerRuntime;
struct PaymentResult;
} // namespace lanora::desk
namespace lanora::sessions {
class TVornClient;
struct CustomTariff;
} // namespace lanora::sessions

namespace lanora::ui {

class MainWindow;
class LoginRequests;
class RemoteReplies;
class RemoteDeskCommands;
class ReplyWindows;

// How the commands reach the operator. Each part can be replaced, so that tests answer the
// questions and fill the dialogs without a person.
struct DeskPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    std::function<void(const QString& text)> inform;  // an information box
    std::function<bool(QDialog& dialog)> exec;        // runs a dialog modally; true on OK
    // Chooses a file to open; empty when none was chosen.
    std::function<QString(const QString& title, const QString& filter)> openFile;
};

// The front desk's session commands behind the client menu, the tool bar, the side panel's
// quick-time buttons and a double-click: each asks what the operator must confirm, shows the
// dialog that collects time or money, then runs the desk's operation on the selected PCs.
// It also takes the payment a PC's session ends with and the operator calls from the PCs.
class DeskCommands final : public QObject, public ClientCommands {
    Q_OBJECT
public:
    DeskCommands(desk::ServerRuntime& runtime, MainWindow& window);
    ~DeskCommands() override;

    void setPrompt(DeskPrompt prompt);
    DeskPrompt& prompt() { return prompt_; }

    void run(desk::ClientAction action, const QList<sessions::TVornClient*>& clients) override;

    // The quick prepaid menus under "Prepaid" (atPrePaid) and "Play and Pay" (atAnonLimited): 0
    // shows the dialog, other minutes log the selected PCs in at once.
    void quickPrepaid(net::TAccountType accountType, int minutes) override;
    // "Custom Login" → "Play and Pay" or "Prepaid" → a tariff, on the selected PC.
    void customLogin(const sessions::CustomTariff& tariff, bool prepaid) override;
    void limitTime(const QList<sessions::TVornClient*>& clients, int type) override;
    void remote(const desk::RemoteChoice& choice,
                const QList<sessions::TVornClient*>& clients) override;
    void wakeupClients(bool choose) override;
    // The windows the remote commands open before they ask (none: those choices do nothing).
    void setReplyWindows(ReplyWindows* replies);
    // The reply windows, and beside the view the selected PC's small screen and volume: a
    // newly selected PC is asked for its picture, a click on it for the whole screen.
    void showReplies(RemoteReplies& replies);
    // A running PC's row dropped onto an idle PC: asked first, then the session moves there.
    // Any other drop is refused with the reason.
    void dropOnto(sessions::TVornClient& from, sessions::TVornClient& to);
    // A side-panel button: more time for a running PC, a limited login for a free one.
    void QuickTime(sessions::TVornClient& client, int minutes);
    // The payment dialog for a session whose price is final, and what it settles.
    void paymentFlow(sessions::TVornClient& client);
    // A PC calls the operator; minutes > 0 asks for that much limited time.
    void requestForLogin(sessions::TVornClient* client, int minutes);
    LoginRequests& loginRequests() { return *requests_; }
    // The side panel's time controls for the selected PCs and the installed operator; again
    // when the selection, the panel's "Play and Pay" box or the operator changes.
    void refreshTimeControls();

private:
    // Whether the installed operator holds the right the client menu asks for the action.
    bool may(desk::ClientAction action) const;
    bool mayAnswer(const QString& host, int minutes) const;
    bool confirm(const QString& question) const; // unless NoConfirm
    bool ask(const QString& question) const;     // always
    bool exec(QDialog& dialog) const { return prompt_.exec(dialog); }
    // Runs a desk operation; a refusal is shown as an error. False when refused.
    bool attempt(const std::function<void()>& operation) const;
    void notAvailable(desk::ClientAction action) const;
    QWidget* parentWidget() const;
    void answerCall(const QString& host, int minutes);

    void login(const QList<sessions::TVornClient*>& clients, net::TAccountType type);
    void prepaidLogin(const QList<sessions::TVornClient*>& clients, net::TAccountType type,
                      bool showDialog, int minutes);
    void addSessionTime(sessions::TVornClient& client, int type, bool showDialog, int minutes);
    void continueSession(sessions::TVornClient& client);
    void convertToUnlimited(sessions::TVornClient& client);
    void changeStartTime(sessions::TVornClient& client);
    sessions::TVornClient* pick(const char* caption,
                                const QList<sessions::TVornClient*>& candidates,
                                const QString& noneText);
    void changePC(sessions::TVornClient& client);
    void switchClients(const QList<sessions::TVornClient*>& clients);
    void transferPayment(sessions::TVornClient& client);
    void printReceipt(const desk::PaymentResult& result);

    desk::ServerRuntime& runtime_;
    MainWindow& window_;
    DeskPrompt prompt_;
    std::unique_ptr<LoginRequests> requests_;
    std::unique_ptr<RemoteDeskCommands> remote_;
    const sessions::TVornClient* thumbnailAsked_ = nullptr; // the PC last asked for its picture
};

} // namespace lanora::ui
