// The operations that open, change and close a session on a PC. None of them waits for the
// PC: the command goes out once and the PC's next report shows whether it followed.
#include "platform/ansi.h"
#include "platform/version.h"
#include "sessions/change_marks.h"
#include "sessions/client_owner.h"
#include "sessions/pricing.h"
#include "sessions/vorn_client.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace lanora::sessions {

using enum net::TAccountType;
using enum net::TClientState;
using enum TClientIcon;
using net::TClientData;

namespace {

// A PC whose client program is older than this cannot take a session over from another PC:
// it is simply paid out.
const QString HandOverSince = QStringLiteral("1.1.15");

bool atLockScreen(net::TClientState status) {
    return status == csFree || status == csLoginPending;
}

void putInt32(TClientData& rec, qint32 value) {
    qToLittleEndian<qint32>(value, rec.Info.Data.data());
}

} // namespace

double ClientOwner::calcPrice(TVornClient& client) {
    return client.Price();
}

void ClientOwner::updateCost(TVornClient& client) {
    if (!client.Dummy())
        sendRecord(CostRecord(client), client.Ip());
}

TClientData TVornClient::sessionRecord(net::TCafeCommand command) {
    TClientData rec;
    rec.Command = command;
    rec.Info.SendMode = net::smSelected;
    return rec;
}

void TVornClient::send(TClientData record) {
    if (auto* owner = events())
        owner->sendRecord(record, FIp);
}

void TVornClient::CopyReg() {
    saveSession();
}

void TVornClient::ClearReg() {
    if (auto* owner = events())
        owner->deleteSavedSession(FHost);
}

// ---- opening a session ----------------------------------------------------------------

void TVornClient::Login(bool bRelogin) {
    if (bRelogin) {
        // The time the session was held at the lock screen does not count.
        if (FPauseTime > 0)
            FPausedSec += measuredSeconds(now(), FPauseTime);
        else
            FPausedSec = 0;
        FPauseTime = 0;
    } else {
        FPausedSec = 0;
        FPauseTime = 0;
    }
    openSession(bRelogin);
}

// The login once the session's paused seconds are settled.
void TVornClient::openSession(bool bRelogin) {
    FLastUsedSec = 0;
    FLastTime = 0;
    FRelogined = bRelogin;
    FReloginTimer.stop();

    ChangeMarks* marks = events() ? events()->changeMarks() : nullptr;
    if (FStatus == csUnreachable) {
        // Wake the PC; it is logged in once it reports from its lock screen.
        if (auto* owner = events())
            owner->wakeOnLan(FMacAddr);
        setPostLogin(true);
        if (marks)
            marks->remove(ChangeMarks::Payment, FHost);
        setStartTime(0);
    } else if (atLockScreen(FStatus)) {
        if (marks)
            marks->remove(ChangeMarks::Payment, FHost);
        ClearReg();
        FFirstRun = false;
        TClientData rec = sessionRecord(net::cmLogin);
        rec.Info.User = net::THostName::fromText(FUser);
        rec.Info.Password = net::THostName::fromText(FPassword);
        rec.Info.RemainTime = qint32(bRelogin ? RemainMinutes() : FTotalTime);
        rec.Info.UsedTime = qint32(UsedMinutes());
        if (FStartTime == 0)
            setStartTime(now());
        rec.Info.StartTime = FStartTime;
        rec.Info.AccountType = FAccountType;
        rec.Info.ResInt1 = events() && events()->hideStart() ? 1 : 0;
        rec.Info.ExpireDate = FExpireDate;
        if (FAccountType == atMember) {
            rec.Info.Data[0] = char(FPaymentType);
        } else if (FAccountType == atCustom || FAccountType == atCustomPrepaid) {
            net::TCafeItem item;
            item.Name = net::ShortString<50>::fromText(FSessionName);
            item.Price = FHourPrice;
            const QByteArray bytes = item.encode();
            std::memcpy(rec.Info.Data.data(), bytes.constData(),
                        size_t(std::min<qsizetype>(bytes.size(), net::CafeRecordSize)));
        }
        setPostLogin(false);
        send(rec);
        if (!FDummy)
            FOnlineTimer.restart(tickNow());
    }
    if (atLockScreen(FStatus))
        CopyReg();
}

void TVornClient::ReLogin(bool sForce) {
    if (!sForce) {
        // Give the PC a moment at its lock screen before the session is handed back.
        setStatus(csLoginPending);
        startReloginTimer();
        return;
    }
    FReloginTimer.stop();
    if (auto* owner = events())
        setUser(owner->anonymousName());
    Login(true);
}

void TVornClient::AdminLogin() {
    if (FStatus == csFree)
        send(sessionRecord(net::cmAdminLogin));
}

void TVornClient::Reject(const QString& szReject) {
    TClientData rec = sessionRecord(net::cmReject);
    // The text ends with a zero byte inside the payload.
    const QByteArray text = platform::toAnsi(szReject).left(net::CafeRecordSize - 1);
    std::memcpy(rec.Info.Data.data(), text.constData(), size_t(text.size()));
    send(rec);
}

// ---- closing a session ----------------------------------------------------------------

void TVornClient::Logout(bool IsPayment) {
    FFirstRun = false;
    TClientData rec;
    if (IsPayment) {
        // The session is settled: the PC is emptied and locked. Account type, rate,
        // discount, session name and cafeteria amount are the caller's to clear.
        setUser(QString());
        FUserID = 0;
        setUsedTime(0);
        setPrice(0);
        setStartTime(0);
        FLastTime = 0;
        FPauseTime = 0;
        FPausedSec = 0;
        FLastUsedSec = 0;
        setTotalTime(0);
        rec = sessionRecord(net::cmPayment);
        rec.Info.User = net::THostName::fromText(FUser);
        rec.Info.UsedTime = qint32(UsedMinutes());
        rec.Info.RemainTime = qint32(RemainMinutes());
        rec.Info.StartTime = FStartTime;
        ClearReg();
        if (FStatus == csFree)
            setIcon(icFree);
    } else {
        // The PC is asked to end the session; the server keeps what it knows of it.
        rec = sessionRecord(net::cmLogout);
    }
    if (FPostLogin && !IsPayment)
        setPostLogin(false);
    send(rec);
}

void TVornClient::Payment() {
    if (auto* owner = events())
        owner->onPayment(*this);
}

void TVornClient::Paid() {
    if (auto* owner = events()) {
        if (ChangeMarks* marks = owner->changeMarks())
            marks->set(ChangeMarks::Payment, FHost);
    }
}

void TVornClient::ResetSession(bool Notify) {
    setUser(QString());
    FPassword.clear();
    FMinutes = 0;
    FPauseTime = 0;
    FPausedSec = 0;
    FLastTime = 0;
    FLastUsedSec = 0;
    setTotalTime(0);
    setUsedTime(0);
    FLogoutIdle = 0;
    setSessionName(QString());
    FCafeteria = 0;
    FPrice = 0;
    FStartTime = 0;
    FBytesSent = 0;
    FBytesReceived = 0;
    FExpireDate = 0;
    FTicket = false;
    ClearReg();
    if (Notify)
        send(sessionRecord(net::cmSetZero));
}

// ---- changing a running session -------------------------------------------------------

void TVornClient::Pause(net::TPauseMode PauseType) {
    TClientData rec = sessionRecord(net::cmPause);
    rec.Info.Data[0] = char(PauseType);
    send(rec);
    FLastUsedSec = 0;
    if (PauseType == net::pmPause) {
        FPauseTime = now();
        if (auto* owner = events())
            owner->onPause(*this);
    } else {
        if (FPauseTime > 0)
            FPausedSec += measuredSeconds(now(), FPauseTime);
        FPauseTime = 0;
        FLastUsedSec = 0;
        if (auto* owner = events())
            owner->onResume(*this);
    }
    CopyReg();
}

void TVornClient::AddTime(int sTime) {
    setTimeAdded(true);
    TClientData rec = sessionRecord(net::cmAddTime);
    putInt32(rec, sTime);
    send(rec);
    if (auto* owner = events())
        owner->onAddTime(*this, sTime);
    setTotalTime(FTotalTime + sTime);
    if (auto* owner = events())
        owner->onUpdatePanel(*this);
}

void TVornClient::SetLimited(int sTime, bool bPrepaid) {
    setAccountType(bPrepaid ? atPrePaid : atAnonLimited);
    setTotalTime(sTime);
    TClientData rec = sessionRecord(net::cmSetLimited);
    putInt32(rec, qint32(RemainMinutes()));
    send(rec);
    setPrice(owner_.calcPrice(*this));
    CopyReg();
}

void TVornClient::SetUnLimited() {
    send(sessionRecord(net::cmSetUnLimited));
    CopyReg();
}

void TVornClient::ChangeStartTime(TDateTime aTime) {
    if (FStatus != csRunning)
        return;
    setStartTime(aTime);
    TClientData rec = sessionRecord(net::cmChangeStartTime);
    rec.Info.StartTime = FStartTime;
    rec.Info.UsedTime = qint32(UsedMinutes());
    rec.Info.RemainTime = FTotalTime <= 0 ? -1 : qint32(RemainMinutes());
    send(rec);
    setPrice(owner_.calcPrice(*this));
    CopyReg();
}

// ---- moving a session -----------------------------------------------------------------

void TVornClient::ChangePC(TVornClient& Cln) {
    // The session moves with its bill: every second of it that was not used (finished pauses,
    // a pause in progress, the time it was held) stays unused on the other PC.
    const qint64 used = UsedSeconds();
    const qint64 notUsed = FStartTime > 0 ? measuredSeconds(now(), FStartTime) - used : 0;

    Cln.setUser(FUser);
    Cln.setAccountType(FAccountType);
    Cln.setPaymentType(FPaymentType);
    Cln.setPricingType(FPricingType);
    Cln.setTotalTime(FTotalTime);
    Cln.setUsedTime(int(UsedMinutes()));
    Cln.setStartTime(FStartTime);
    Cln.setPrice(FPrice);
    Cln.setBytesReceived(FBytesReceived);
    Cln.setBytesSent(FBytesSent);
    Cln.setCafeteria(FCafeteria);
    Cln.setHourPrice(FHourPrice);
    Cln.setSessionName(FSessionName);
    Cln.setDiscount(FDiscount);
    Cln.setTicket(FTicket);

    if (auto* owner = events()) {
        if (ChangeMarks* marks = owner->changeMarks())
            marks->set(ChangeMarks::Change, FHost);
    }
    if (platform::versionBelow(FVersion, HandOverSince)) {
        Logout(true);
    } else {
        if (FStatus == csFree)
            setIcon(icFree);
        TClientData rec = sessionRecord(net::cmChange);
        rec.Info.User = net::THostName::fromText(FUser);
        rec.Info.UsedTime = qint32(UsedMinutes());
        rec.Info.RemainTime = qint32(RemainMinutes());
        rec.Info.StartTime = FStartTime;
        rec.Info.ResStr = net::THostName::fromText(Cln.Host());
        send(rec);
        ClearReg();
        setUser(QString());
        setUsedTime(0);
        setPrice(0);
        setStartTime(0);
        setSessionName(QString());
        setAccountType(atNull);
    }
    // A fresh login on the other PC, but with the paused seconds the session brings along.
    Cln.FPausedSec = notUsed;
    Cln.FPauseTime = 0;
    Cln.openSession(false);
}

// The session fields that travel when two PCs swap sessions; the used minutes travel only
// when given, between the billing fields and the times.
void TVornClient::copySessionTo(TVornClient& to, const int* usedTime) {
    to.setUser(FUser);
    to.setAccountType(FAccountType);
    to.setPaymentType(FPaymentType);
    to.setPricingType(FPricingType);
    to.setTotalTime(FTotalTime);
    if (usedTime)
        to.setUsedTime(*usedTime);
    to.setStartTime(FStartTime);
    to.setPrice(FPrice);
    to.setBytesReceived(FBytesReceived);
    to.setBytesSent(FBytesSent);
    to.setCafeteria(FCafeteria);
    to.setHourPrice(FHourPrice);
    to.setSessionName(FSessionName);
    to.setDiscount(FDiscount);
    to.setTicket(FTicket);
    to.setPauseTime(FPauseTime);
    to.setPausedSec(FPausedSec);
}

void TVornClient::SwitchClient(TVornClient& Cln) {
    TVornClient scratch(owner_, true);
    Cln.copySessionTo(scratch, nullptr);
    const int ownUsed = int(UsedMinutes());
    copySessionTo(Cln, &ownUsed);
    const int scratchUsed = int(scratch.UsedMinutes());
    scratch.copySessionTo(*this, &scratchUsed);
    if (auto* owner = events()) {
        owner->onUpdate(this, true);
        owner->onUpdate(&Cln, true);
    }
}

} // namespace lanora::sessions
