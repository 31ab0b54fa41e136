/*
 * Keeps the state of one lock-screen client: obey() applies a server command to it and returns the
 * Reaction its caller must carry out, while startOpenSession, endByCustomer and tickMinute change
 * it from the simulator's side and the PC's own clock. clearSession is shared by those paths and
 * empties only the session's fields, leaving status to each caller and message, style,
 * administrator credentials, flags and any new key as they were.
 */
#include "clientsim/client_state.h"

#include "net/cafe_record.h"
#include "net/payloads.h"

namespace lanora::clientsim {

using namespace net;
using enum TClientState;

namespace {

// Status is left alone on purpose; each caller sets it right after.
void clearSession(ClientState& s) {
    s.user.clear();
    s.password.clear();
    s.startTime = 0;
    s.remainTime = 0;
    s.usedTime = 0;
    s.accountType = atNull;
    s.expireDate = 0;
    s.paymentType = 0;
    s.cost = 0;
}

// Start time is not part of this; only the commands that carry one take it.
void takeTimes(ClientState& s, const TAddInfo& info) {
    s.usedTime = info.UsedTime;
    s.remainTime = info.RemainTime;
}

} // namespace

// A non-member's user, times and cost stay, so the free PC still reports that session until the
// desk settles it.
void endByCustomer(ClientState& s) {
    s.status = csFree;
    if (s.accountType == atMember)
        clearSession(s);
}

// Any command not handled below changes nothing and gives Reaction::None.
Reaction obey(ClientState& s, const TClientData& c) {
    const TAddInfo& info = c.Info;
    switch (c.Command) {
    case cmLogin:
        s.status = csRunning;
        s.user = info.User.text();
        s.password = info.Password.text();
        s.startTime = info.StartTime;
        s.accountType = info.AccountType;
        s.expireDate = info.ExpireDate;
        // Only a member login reads the payment type, from the first data byte; every other login
        // reports 0.
        s.paymentType = info.AccountType == atMember ? quint8(info.Data[0]) : 0;
        // The cost starts from zero with each login and comes back with the next cmOnline.
        s.cost = 0;
        takeTimes(s, info);
        return Reaction::ReportLogin;
    case cmLogout:
        // The session stays open on the server (held); the PC only locks.
        s.status = csFree;
        return Reaction::ReportLogout;
    case cmPayment:
        // The settled session is emptied, then only its user, start time and times are kept for
        // the free PC to report.
        s.status = csFree;
        clearSession(s);
        s.user = info.User.text();
        s.startTime = info.StartTime;
        takeTimes(s, info);
        return Reaction::None;
    case cmSetZero:
    case cmChange: // the session went to another PC
        s.status = csFree;
        clearSession(s);
        return Reaction::None;
    case cmSetTime:
        takeTimes(s, info);
        return Reaction::None;
    case cmChangeStartTime:
        s.startTime = info.StartTime;
        takeTimes(s, info);
        return Reaction::None;
    case cmAddTime:
        // An unlimited session (-1) stays unlimited; a limited one grows, 30 minutes plus 15
        // giving 45.
        if (s.remainTime >= 0)
            s.remainTime += dataInt(info.Data);
        return Reaction::None;
    case cmSetLimited:
        // Replaces the remaining time rather than adding to it.
        s.remainTime = dataInt(info.Data);
        return Reaction::None;
    case cmSetUnLimited:
        s.remainTime = -1;
        return Reaction::None;
    case cmPause:
        // Only a session can be paused or resumed; the lock screen ignores both.
        if (quint8(info.Data[0]) == pmPause && s.status == csRunning)
            s.status = csPaused;
        else if (quint8(info.Data[0]) == pmResume && s.status == csPaused)
            s.status = csRunning;
        return Reaction::None;
    case cmOnline:
        s.cost = onlineCost(info.Data);
        return Reaction::None;
    case cmMessage:
        s.message = dataText(info.Data);
        return Reaction::None;
    case cmStyle:
        s.style = dataText(info.Data);
        return Reaction::None;
    case cmShowPcName:
        s.showPcName = info.ResInt1 != 0;
        return Reaction::None;
    case cmShutdownDisabled:
    case cmShutdownEnabled:
        // Two commands share one flag: true only for cmShutdownDisabled.
        s.shutdownDisabled = c.Command == cmShutdownDisabled;
        return Reaction::None;
    case cmAdminInfo: {
        const auto admin = takePayload<TAdminInfo>(info.Data);
        // Tag 0 sets the administrator credentials outright, with no check.
        if (admin.Tag == 0) {
            s.adminUser = admin.User.text();
            s.adminPass = admin.Pass.text();
            return Reaction::None;
        }
        // A new key is taken only with the credentials of this PC's administrator (any, as
        // long as none were set).
        const bool trusted = s.adminUser.isEmpty() ||
                             (admin.User.text() == s.adminUser && admin.Pass.text() == s.adminPass);
        // Only tag 1 can change the key; any other tag, wrong credentials or an empty key is
        // ignored.
        if (admin.Tag != 1 || !trusted || admin.Key.isEmpty())
            return Reaction::None;
        // The caller reads the key from newKey when it sees ChangeKey.
        s.newKey = admin.Key.text();
        return Reaction::ChangeKey;
    }
    case cmShutdown:
        return Reaction::PowerOff;
    case cmReboot:
        return Reaction::Reboot;
    default:
        return Reaction::None;
    }
}

void startOpenSession(ClientState& s, platform::TDateTime now) {
    clearSession(s);
    s.status = csRunning;
    // Anonymous with a remaining time of -1, so tickMinute never locks it on its own.
    s.accountType = atAnonymous;
    s.startTime = now;
    s.remainTime = -1;
}

void tickMinute(ClientState& s) {
    // Paused and free PCs neither use nor lose minutes.
    if (s.status != csRunning)
        return;
    ++s.usedTime;
    // Only a positive limit counts down: a remaining 1 becomes 0 and the PC locks; 0 or -1 is
    // never decremented, so neither ever locks here.
    if (s.remainTime > 0 && --s.remainTime == 0)
        s.status = csFree;
}

} // namespace lanora::clientsim
