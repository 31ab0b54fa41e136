#include "sessions/reconciliation.h"

#include "sessions/change_marks.h"
#include "sessions/client_owner.h"
#include "sessions/session_store.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

namespace lanora::sessions {

using enum net::TAccountType;
using enum net::TClientState;

namespace {

// The session was moved to another PC or paid while this PC still showed it.
bool settledElsewhere(const TVornClient& client, ChangeMarks& marks) {
    return marks.take(ChangeMarks::Change, client.Host()) ||
           marks.take(ChangeMarks::Payment, client.Host());
}

// The PC shows a member session the server does not hold. It is taken back only when the
// member is still known to the server on some PC; otherwise the PC is told to end it.
void adoptMemberSession(TVornClient& client, const net::TAddInfo& report,
                        const TVornClients& clients) {
    const QString user = report.User.text();
    if (!clients.GetFromUser(user)) {
        client.Logout(false);
        return;
    }
    client.setAccountType(atMember);
    client.setUser(user);
    client.setStartTime(report.StartTime);
    client.setExpireDate(report.ExpireDate);
    if (auto* owner = client.Owner())
        client.setPrice(owner->calcPrice(client));
    client.setTotalTime(qint64(report.RemainTime) + report.UsedTime);
}

// The PC is at its lock screen; what its report means depends on the kind of session the
// server holds.
void settleAtLockScreen(TVornClient& client, const net::TAddInfo& report, SessionStore& store) {
    const net::TClientState status = client.Status();
    switch (client.AccountType()) {
    case atNull:
        if (store.CheckRelogin(client)) {
            client.setAccountType(atAnonymous);
        } else {
            if (report.StartTime > client.StartTime())
                client.setStartTime(report.StartTime);
            client.setAccountType(report.AccountType == atNull ? atAnonymous : report.AccountType);
        }
        break;
    case atPrePaid: {
        if (status == csRunning)
            break;
        const bool usedUp = report.RemainTime < 1 && report.UsedTime > 0 &&
                            (client.RemainTime() > 0 || client.TotalTime() > 0);
        const bool neverStarted = report.RemainTime == 0 && report.UsedTime == 0 &&
                                  client.TotalTime() > 0 && client.RemainTime() == 0;
        if (usedUp || neverStarted) {
            client.setAccountType(atNull);
            client.ResetSession(true);
        }
        break;
    }
    case atMember:
        if (status == csUnreachable)
            client.ResetSession(true);
        break;
    case atAnonLimited:
        if (status != csRunning && report.RemainTime < 1 && report.UsedTime > 0 &&
            (client.RemainTime() > 0 || client.TotalTime() > 0))
            client.ExhaustTotalTime();
        break;
    default:
        break;
    }
}

} // namespace

bool reconcile(TVornClient& client, const net::TClientData& record, ReconcileContext& context) {
    const net::TAddInfo& report = record.Info;
    const bool atLockScreen = report.Status == csFree || report.Status == csLoginPending;

    if (atLockScreen && client.Status() != csFree && settledElsewhere(client, context.marks)) {
        client.Logout(true);
        return false;
    }
    if (client.AccountType() == atNull && report.AccountType == atMember)
        adoptMemberSession(client, report, context.clients);
    if (atLockScreen)
        settleAtLockScreen(client, report, context.store);

    client.setStatus(report.Status);
    if (client.TimeAdded() && client.TimeAddSureTimeout())
        client.setTimeAdded(false);
    if (auto* owner = client.Owner())
        owner->onUpdatePanel(client);
    return true;
}

} // namespace lanora::sessions
