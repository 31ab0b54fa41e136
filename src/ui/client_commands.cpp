/*
 * Maps each client action to its menu caption and builds the status-bar text for commands that
 * have no operation behind them. UnavailableCommands implements each ClientCommands entry by
 * passing a "not available yet" message to the say_ callback given at construction. It ignores the
 * clients and the other arguments and changes nothing. Every entry goes through run, except
 * wakeupClients, which has no action of its own and builds its message from a fixed caption.
 */
#include "ui/client_commands.h"

#include "lang/translation_table.h"
#include "net/enums.h"

namespace lanora::ui {

using enum desk::ClientAction;

// The captions are base texts for lang::tx. A doubled ampersand, as in GameLogin's caption, is
// Qt's escape for a literal ampersand in a menu caption, so the menu shows "Play & Pay" with no
// mnemonic underline.
const char* actionCaption(desk::ClientAction action) {
    switch (action) {
    case Wakeup:
        return "Wakeup";
    case Login:
        return "Login";
    case Prepaid:
        return "Prepaid";
    case PlayAndPay:
        return "Play and Pay";
    case Other:
        return "Other";
    case Logout:
        return "Logout";
    case Payment:
        return "Payment";
    case Relogin:
        return "Relogin";
    case Continue:
        return "Continue";
    case Time:
        return "Time";
    case ChangePC:
        return "Change PC";
    case SwitchClients:
        return "Switch Clients";
    case CancelPayment:
        return "Cancel Payment";
    case TransferPayment:
        return "Transfer Payment";
    case AddToMemberDebt:
        return "Add to Member Debt";
    case Advanced:
        return "Advanced";
    case Control:
        return "Control";
    case RemoveFromList:
        return "Remove from the list";
    case Game:
        return "Game";
    case GameLogin:
        return "Play && Pay";
    // This has the same caption as Prepaid, so the two read alike in menus and in the status-bar
    // message.
    case GamePrepaid:
        return "Prepaid";
    case CustomLogin:
        return "Custom Login";
    case AllNetwork:
        return "All Network";
    case AdminLogin:
        return "Admin Login";
    case AddTime:
        return "Add Time";
    case LimitTime:
        return "Limit Time";
    case ConvertToUnlimited:
        return "Convert to Unlimited";
    case PauseTime:
        return "Pause Time";
    case ResumeTime:
        return "Resume Time";
    case ChangeStartTime:
        return "Change Start Time";
    case ScreenCapture:
        return "Screen Capture";
    case ApplicationList:
        return "Application List";
    case TerminateActiveApp:
        return "Terminate Active Application";
    case InstalledPrograms:
        return "Installed Programs";
    case Restrictions:
        return "Restrictions";
    case SocketInfo:
        return "Socket Info";
    case VisitedWebsites:
        return "Visited Websites";
    case VolumeControl:
        return "Volume Control";
    case Browse:
        return "Browse";
    case RemoteManagement:
        return "Remote Management";
    case SendMessage:
        return "Send Message";
    case ForwardUrl:
        return "Forward Url";
    case SendFile:
        return "Send File";
    case SystemInfo:
        return "System Info";
    case UsbProtection:
        return "USB Protection";
    case SendCommand:
        return "Send Command";
    case SendBat:
        return "Send BAT";
    case TimefreezeControl:
        return "Timefreeze Control";
    case ShadowDefenderControl:
        return "Shadow Defender Control";
    case DeepFreezeControl:
        return "Deepfreeze Control";
    case Update:
        return "Update";
    case CloseClient:
        return "Close Client";
    case RebootClient:
        return "Reboot Client";
    case LogoffClient:
        return "Logoff Client";
    case ShutdownClient:
        return "Shutdown Client";
    case ChangeAdminInformation:
        return "Change Admin Information";
    case ChangeServerClientPassword:
        return "Change Server/Client Password";
    case ShutdownClientsByTime:
        return "Shutdown Clients by Time";
    case Security:
        return "Security";
    // Count has no caption. It, and any value outside the enum, falls through to the empty result
    // below.
    case Count:
        break;
    }
    return "";
}

// The caption is translated while it still has the menu escape, and only then is "&&" collapsed to
// "&", because the status bar shows text literally. Untranslated, GameLogin gives "Play & Pay: not
// available yet".
QString notAvailableText(desk::ClientAction action) {
    QString caption = lang::tx(actionCaption(action));
    caption.replace(QLatin1String("&&"), QLatin1String("&"));
    return QStringLiteral("%1: %2").arg(caption, lang::tx("not available yet"));
}

// Only the action is reported. The clients are not looked at, so an empty list gives the same
// message.
void UnavailableCommands::run(desk::ClientAction action,
                              const QList<sessions::TVornClient*>& clients) {
    (void)clients;
    say_(notAvailableText(action));
}

void UnavailableCommands::quickPrepaid(net::TAccountType accountType, int minutes) {
    (void)minutes;
    // atAnonLimited is reported as PlayAndPay and every other account type as Prepaid. The
    // minutes, including 0 for the dialog item, give the same message.
    run(accountType == net::atAnonLimited ? desk::ClientAction::PlayAndPay
                                          : desk::ClientAction::Prepaid,
        {});
}

void UnavailableCommands::limitTime(const QList<sessions::TVornClient*>& clients, int type) {
    (void)type;
    run(desk::ClientAction::LimitTime, clients);
}

void UnavailableCommands::customLogin(const sessions::CustomTariff& tariff, bool prepaid) {
    (void)tariff;
    (void)prepaid;
    run(desk::ClientAction::CustomLogin, {});
}

void UnavailableCommands::remote(const desk::RemoteChoice& choice,
                                 const QList<sessions::TVornClient*>& clients) {
    // The message names choice.action; the rest of the choice is not used.
    run(choice.action, clients);
}

void UnavailableCommands::wakeupClients(bool choose) {
    (void)choose;
    // No ClientAction stands for this tools-menu item, so the caption is a fixed base text instead
    // of actionCaption. Both halves are translated separately.
    say_(QStringLiteral("%1: %2").arg(lang::tx("Wakeup Clients"), lang::tx("not available yet")));
}

} // namespace lanora::ui
