#pragma once

#include "desk/menu_rules.h"
#include "desk/time_dialogs.h"
#include "net/enums.h"
#include "operators/rights.h"
#include "platform/clock.h"

#include <QList>
#include <QString>

namespace lanora::sessions {
class TVornClient;
struct CustomTariff;
} // namespace lanora::sessions

namespace lanora::desk {

class ServerRuntime;

// The questions the operator answers before a command runs. Asking is the caller's part:
// the window shows them in a Yes/No box titled "Confirm"; the control channel's request is
// the answer.
namespace questions {
inline const QString Logout = QStringLiteral("Are you sure to logout selected user?");
inline const QString FinishSession = QStringLiteral("Are you sure to finish session?");
inline const QString ConvertToUnlimited =
    QStringLiteral("Are you sure to convert session to Unlimited?");
inline const QString SwitchClients = QStringLiteral("Are you sure to switch clients?");
inline const QString CancelPayment = QStringLiteral("Are you sure to cancel this payment?");
inline const QString RemoveClient =
    QStringLiteral("Are you sure to delete selected client from the list?");
// The switch question names both PCs: the question, an empty line, "A <-> B".
QString switchClients(const QString& hostA, const QString& hostB);
} // namespace questions

// What the commands tell the operator when there is nothing to do.
namespace notices {
inline const QString NoIdleClients = QStringLiteral("No Idle Clients Found");
inline const QString NoOnlineClients = QStringLiteral("No Online Clients Found");
inline const QString InvalidDateTime = QStringLiteral("You have entered an invalid date/time");
} // namespace notices

// Oldest client program that can run a limited play-and-pay session.
inline const QString PlayPayClientVersion = QStringLiteral("2.1.20 se");

// Every function below acts on PCs of the running server's list. A refusal throws
// ControlError with the reason and leaves the session as it was.

// An open session billed by the time it runs: atAnonymous at HourPrice, atGame at GamePrice.
void AnonymousLogin(ServerRuntime& rt, sessions::TVornClient& client, net::TAccountType type);

// A time-limited login of type atPrePaid, atPrePaidGame or atAnonLimited on one PC or on
// several, with what the time-limited dialog settled on. The prepaid kinds book the sale;
// play and pay is paid at the end. PCs that are neither free nor unreachable are skipped.
// Returns the PCs logged in.
QList<sessions::TVornClient*> AdvPrepaidLogin(ServerRuntime& rt,
                                              const QList<sessions::TVornClient*>& clients,
                                              net::TAccountType type, const TimeAnswer& answer);

// Custom tariffs: an open session at the tariff's rate, or time sold in advance at it.
void CustomPlayPayLogin(ServerRuntime& rt, sessions::TVornClient& client,
                        const sessions::CustomTariff& tariff);
void CustomPrepaidLogin(ServerRuntime& rt, sessions::TVornClient& client,
                        const sessions::CustomTariff& tariff, const TimeAnswer& answer);

// What a quick-time button did, and what the window still has to do.
enum class QuickTimeOutcome {
    Nothing,           // the PC is in no state for it
    Done,              // time added or a limited play-and-pay login made
    ShowPrepaidDialog, // a free PC: the prepaid dialog, prefilled with the minutes, decides
    ShowAddTimeDialog, // a running session whose time is sold: the add-time dialog decides
};
// The side panel's minute buttons. playAndPay: the panel's "Play and Pay" box.
QuickTimeOutcome QuickTime(ServerRuntime& rt, sessions::TVornClient& client, int minutes,
                           bool playAndPay);
// The client command a quick-time button stands for on the PC, whose right it needs: more time
// for a running session; on a free PC a prepaid login or, with playAndPay, a limited
// play-and-pay one. Nothing where the button does nothing.
std::optional<ClientAction> QuickTimeAction(const sessions::TVornClient& client, bool playAndPay);

// Whether the add-time dialog belongs to the session for this type (0 add time, 1 limit as
// prepaid, 2 limit as play and pay).
bool AddTimeNeedsDialog(const sessions::TVornClient& client, int type);
// Time added to a limited session without asking: only a limited play-and-pay session.
void AddSessionTimeDirect(sessions::TVornClient& client, int minutes);
// The add-time dialog's answer applied: the limit set or the time added, members through
// their balance, sold time booked.
void AddSessionTime(ServerRuntime& rt, sessions::TVornClient& client, int type,
                    const TimeAnswer& answer);

// Whether a limited play-and-pay session that ran out can be continued.
bool CanContinue(sessions::TVornClient& client);
// More minutes for such a session; it logs in again with them.
void ContinueSession(ServerRuntime& rt, sessions::TVornClient& client, int minutes);

// A limited session runs open again; a prepaid sale made for it is taken back.
void ConvertToUnlimited(ServerRuntime& rt, sessions::TVornClient& client);

// A running session (no member's) counts from another start, which must not be in the future
// and must leave a limited session time to run.
void ChangeStartTime(ServerRuntime& rt, sessions::TVornClient& client,
                     platform::TDateTime newStart);

// The PCs a session may move to: free, showing the free icon and owing nothing.
QList<sessions::TVornClient*> IdleClients(ServerRuntime& rt);
// The PCs a session's price may move to: running, other than `except`.
QList<sessions::TVornClient*> OnlineClients(ServerRuntime& rt, const sessions::TVornClient* except);

// The session moves to an idle PC, its unpaid orders with it.
void ChangePC(ServerRuntime& rt, sessions::TVornClient& from, sessions::TVornClient& to);
// Two running sessions change PCs on the server's side.
void SwitchClients(ServerRuntime& rt, sessions::TVornClient& a, sessions::TVornClient& b);
// The session's price and unpaid orders become an order of a running PC; this PC is freed.
void TransferPayment(ServerRuntime& rt, sessions::TVornClient& from, sessions::TVornClient& to);
// The session ends unpaid: the price is booked as cancelled and the PC freed.
void CancelPayment(ServerRuntime& rt, sessions::TVornClient& client);
// An unreachable PC leaves the list, when the operator holds the right to remove PCs.
void RemoveFromList(ServerRuntime& rt, sessions::TVornClient& client);

// A member who played on credit and left: the session's price goes on the member's debt as a
// "Usage Cost" row and the PC is cleared.
void AddToMemberDebt(ServerRuntime& rt, sessions::TVornClient& client);

// Whether the server's operator holds the right; an unknown operator holds none.
bool OperatorMay(ServerRuntime& rt, operators::Right right);

} // namespace lanora::desk
