/*
 * Implements one PC's session object. Identity and billing setters store a value and tell the
 * owner only when it changed. State changes pick the icon, and picking it may open a pause or book
 * one. FLastTime, FPauseTime and FPausedSec are shared by setStatus, freeIcon, runningIcon and
 * startPause, and setIcon always runs before FStatus takes its new value. The front-desk
 * predicates answer from state, account kind, price and time left. Timers are polled through
 * serviceTimers with a millisecond tick. A scratch object gets no owner from events(), so it
 * raises no events, saves nothing and never starts a timer.
 */
#include "sessions/vorn_client.h"

#include "platform/version.h"
#include "sessions/client_owner.h"

#include <QLocale>

namespace lanora::sessions {

using enum net::TAccountType;
using enum net::TClientState;
using enum TClientIcon;

// Prepaid kinds are judged by remaining minutes rather than price in freeIcon, and CanPay offers
// them no payment while free.
bool isPrepaidKind(TAccountType type) {
    return type == atPrePaid || type == atPrePaidGame || type == atCustomPrepaid;
}

// Play-pay kinds bill after use. freeIcon holds them while used seconds remain, and CanLogin
// admits them only with nothing owed.
bool isPlayPayKind(TAccountType type) {
    return type == atAnonymous || type == atGame || type == atCustom;
}

namespace {

// Gives fixed-point text with two decimals and C-locale group separators, so 1234567 becomes
// "1,234,567.00".
QString formatCounter(quint32 bytes) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions); // keep the thousands separators
    return locale.toString(double(bytes), 'f', 2);
}

} // namespace

// A scratch object returns before the running-app fields are filled and before the online timer
// starts, so it never ticks.
TVornClient::TVornClient(ClientOwner& owner, bool bDummy) : owner_(owner), FDummy(bDummy) {
    if (FDummy)
        return;
    // Until the PC reports, each of the running app's three text fields reads "NA".
    const QString none = QStringLiteral("NA");
    FRunningApp.Text = net::ShortString<255>::fromUtf8(none);
    FRunningApp.FileName = net::ShortString<50>::fromText(none);
    FRunningApp.ClassName = net::ShortString<50>::fromText(none);
    FOnlineTimer.start(tickNow());
}

TDateTime TVornClient::now() const {
    return owner_.clock().now();
}

qint64 TVornClient::tickNow() const {
    return owner_.clock().tickMs();
}

// Saving goes through events(), so a scratch object never writes a saved session.
void TVornClient::saveSession() {
    if (auto* owner = events())
        owner->saveSession(*this);
}

// ---- identity -------------------------------------------------------------------------

void TVornClient::setHost(const QString& value) {
    // An unchanged value returns early, so the owner hears only of real changes.
    if (FHost == value)
        return;
    FHost = value;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::setIp(const QString& value) {
    if (FIp == value)
        return;
    FIp = value;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::setMacAddr(const QString& value) {
    // Text past 17 characters is cut before the comparison. A longer value whose first 17
    // characters match the stored MAC therefore causes no update.
    const QString mac = value.left(17);
    if (FMacAddr == mac)
        return;
    FMacAddr = mac;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::setVersion(const QString& value) {
    if (FVersion == value)
        return;
    FVersion = value;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

bool TVornClient::NewClient() const {
    return platform::versionAtLeast(FVersion, QStringLiteral("4.0"));
}

// The volume is not kept on this object; it is only forwarded to the PC through the owner.
void TVornClient::setVolume(int volume) {
    if (auto* owner = events())
        owner->sendVolume(*this, volume);
}

void TVornClient::setUser(const QString& value) {
    if (FUser == value)
        return;
    FUser = value;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::setStartTime(TDateTime value) {
    if (FStartTime == value)
        return;
    FStartTime = value;
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::setPrice(double value) {
    // Unlike the other setters, this one tells the owner on every call, and changed says whether
    // the price moved.
    const bool changed = FPrice != value;
    FPrice = value;
    auto* owner = events();
    if (!owner)
        return;
    owner->onUpdate(this, changed);
    // A running PC shows what it owes: a new price reaches it, and the saved session, at
    // once rather than at its next traffic report.
    if (changed && value > 0 && FStatus == csRunning) {
        saveSession();
        owner->updateCost(*this);
    }
}

void TVornClient::setSessionName(const QString& value) {
    if (FSessionName == value)
        return;
    FSessionName = value;
    // The name is stored under whatever MAC address is held at the moment of the call.
    if (auto* owner = events())
        owner->saveSessionName(FMacAddr, value);
}

QString TVornClient::BytesReceivedStr() const {
    return formatCounter(FBytesReceived);
}

QString TVornClient::BytesSentStr() const {
    return formatCounter(FBytesSent);
}

// ---- state and icon -------------------------------------------------------------------

void TVornClient::setStatus(TClientState value) {
    // old is captured first because FStatus is updated only after setIcon. The icon is therefore
    // worked out while the session still has its previous state.
    const TClientState old = FStatus;
    if (old == csRunning && value != csRunning) {
        // The moment the session left the running state: the automatic pause starts here
        // and the used time is frozen afresh.
        FLastTime = now();
        FLastUsedSec = 0;
        saveSession();
    }
    setIcon(stateIcon(value));
    if (!FDummy) {
        // An unreachable PC has already timed out, so its silence timer stops. Any other state
        // starts the 15-second count from now.
        if (value == csUnreachable)
            FNetstatTimer.stop();
        else
            FNetstatTimer.start(tickNow());
    }
    if (value != FStatus) {
        FStatus = value;
        if (auto* owner = events())
            owner->onStatus(*this, old);
        if (value == csUnreachable)
            FFirstRun = true;
        // Only a free PC keeps the idle-shutdown timer. Switching the timer off here also clears
        // the idle counts, if it was running.
        if (value != csFree)
            SetIdleTimer(false);
        // The icon was worked out while the session still counted as stopped, which may have
        // begun an automatic pause at the moment it stopped. Settle it while that moment is
        // still the last time: after the next online tick it would no longer be recognised,
        // and the next stop would subtract it from the whole session.
        if (value == csRunning)
            UsedSeconds();
    }
    // An ordered login is sent once the PC reports free, whether it was free or waiting for a
    // login before. This runs even when the state did not change.
    if (FPostLogin && (old == csFree || old == csLoginPending) && value == csFree) {
        if (auto* owner = events())
            owner->postLogin(*this);
    }
}

// Every state other than running and unreachable, including paused and new, reads as "Offline".
QString TVornClient::StatusText() const {
    switch (FStatus) {
    case csRunning:
        return QStringLiteral("Online");
    case csUnreachable:
        return QStringLiteral("Unreachable");
    default:
        return QStringLiteral("Offline");
    }
}

void TVornClient::startPause() {
    // The pause is dated from the moment the session stopped running when that moment is known,
    // else from now. runningIcon relies on this: a pause whose time equals FLastTime is recognised
    // as automatic.
    FPauseTime = FLastTime > 0 ? FLastTime : now();
    saveSession();
}

TClientIcon TVornClient::freeIcon() {
    if (isPlayPayKind(FAccountType)) {
        // A used play-pay session is held. The pause opens only on first entering the held icon,
        // and not when a pause is already open or the icon is still icNew.
        if (UsedSeconds() > 0) {
            // The session is held for the customer: its time stops from the moment it left
            // the running state.
            if (FIcon != icHeld && FPauseTime == 0 && FIcon != icNew)
                startPause();
            return icHeld;
        }
        return FPrice > 0 ? icOwed : icFree;
    }
    // Prepaid sessions are held while minutes remain and are free otherwise; a price does not
    // affect their icon.
    if (isPrepaidKind(FAccountType))
        return RemainMinutes() > 0 ? icHeld : icFree;
    if (FAccountType == atMember)
        return FPrice > 0 ? icOwed : icFree;
    // atNull and atAnonLimited
    if (RemainMinutes() > 0)
        return icHeld;
    return FPrice > 0 ? icOwed : icFree;
}

TClientIcon TVornClient::runningIcon() {
    // A pause that started when the PC left the running state is dropped: the time away
    // counts as used. A real pause is booked.
    if (FPauseTime > 0 && FPauseTime == FLastTime)
        FPauseTime = 0;
    // The booked pause is cleared and saved at once, so a later call cannot add the same span
    // twice.
    if (FPauseTime > 0) {
        FPausedSec += measuredSeconds(FPauseTime, now());
        FPauseTime = 0;
        saveSession();
    }
    if (FAccountType == atMember)
        return icMember;
    if (isPlayPayKind(FAccountType))
        return icRunning;
    // The ending icon appears once five minutes or fewer remain. For example, 6 minutes left shows
    // icLimited and 5 shows icLimitedEnding.
    return RemainMinutes() > 5 ? icLimited : icLimitedEnding;
}

void TVornClient::setIcon(TClientIcon value) {
    switch (value) {
    case icFree:
        FIcon = freeIcon();
        break;
    case icRunning:
        FIcon = runningIcon();
        break;
    case icUnreachable: {
        // An unreachable PC that owes gets its own icon. A pause opens only when the icon first
        // moves to the target, and not for an icNew PC or one already paused.
        const TClientIcon target = FPrice > 0 ? icUnreachableOwed : icUnreachable;
        if (FIcon != target) {
            const TClientIcon previous = FIcon;
            FIcon = target;
            if (FPauseTime == 0 && previous != icNew)
                startPause();
        }
        break;
    }
    default:
        FIcon = value;
        break;
    }
    // The owner is told of every icon write, even when the icon ends up unchanged.
    if (auto* owner = events())
        owner->onIcon(*this, FIcon);
}

void TVornClient::setPostLogin(bool value) {
    if (FPostLogin == value)
        return;
    FPostLogin = value;
    // Cancelling an ordered login falls back to the icon for the current state, which runs the
    // worked-out cases again.
    setIcon(value ? icLoginOrdered : stateIcon(FStatus));
}

// ---- predicates -----------------------------------------------------------------------

bool TVornClient::CanLogin() {
    // While free, null and prepaid kinds may always log in. Play-pay and limited anonymous kinds
    // may log in only with nothing owed. A member is blocked only when a named, non-anonymous user
    // on play-pay owes money.
    if (FStatus == csFree) {
        if (FAccountType == atNull || isPrepaidKind(FAccountType))
            return true;
        if (isPlayPayKind(FAccountType) || FAccountType == atAnonLimited)
            return FPrice <= 0;
        if (FAccountType == atMember) {
            const bool owingMember = !FUser.isEmpty() && FUser != owner_.anonymousName() &&
                                     FPaymentType == net::TPaymentType::ptPlayPay && FPrice > 0;
            return !owingMember;
        }
        return false;
    }
    // An unreachable PC may log in only with no ordered login, a price of exactly zero and no
    // minutes left.
    if (FStatus == csUnreachable)
        return !FPostLogin && FPrice == 0 && RemainMinutes() == 0;
    return false;
}

bool TVornClient::CanLogout() const {
    switch (FStatus) {
    case csRunning:
    case csRunningVariant:
    case csPaused:
        return true;
    case csUnreachable:
        // An unreachable PC can be logged out only while a login is ordered for it.
        return FPostLogin;
    default:
        return false;
    }
}

bool TVornClient::CanPay() const {
    switch (FStatus) {
    case csNew:
    case csRunning:
    case csUnreachable:
    case csPaused:
    case csLoginPending:
        return FPrice > 0;
    case csFree:
        // A free prepaid session is not offered payment even when a price is set.
        return FPrice > 0 && !isPrepaidKind(FAccountType);
    default:
        return false;
    }
}

bool TVornClient::CanRelogin() const {
    // Relogin is offered only to a free PC whose session is held, or to a play-pay PC that owes.
    return FStatus == csFree &&
           (FIcon == icHeld || (isPlayPayKind(FAccountType) && FIcon == icOwed));
}

bool TVornClient::CanChangePC() {
    switch (FStatus) {
    case csRunning:
    case csPaused:
        return true;
    case csNew:
    case csUnreachable:
    case csLoginPending:
        // Outside running or paused, a PC can hand its session over only if it has used minutes,
        // cafeteria charges or a price.
        return UsedMinutes() > 0 || FCafeteria > 0 || FPrice > 0;
    default:
        return false;
    }
}

// ---- timers ---------------------------------------------------------------------------

void TVornClient::restartNetstatTimer() {
    if (FDummy)
        return;
    FNetstatTimer.restart(tickNow());
}

void TVornClient::startReloginTimer() {
    if (!FDummy)
        FReloginTimer.start(tickNow());
}

void TVornClient::UpdateCafe() {
    if (!FDummy)
        FCafeTimer.start(tickNow());
}

void TVornClient::SetIdleTimer(bool on) {
    // Asking for the state the timer is already in does nothing, so the idle counts are cleared
    // only on a real switch.
    if (FDummy || FIdleTimer.enabled == on)
        return;
    if (on)
        FIdleTimer.start(tickNow());
    else
        FIdleTimer.stop();
    FIdle = 0;
    FLogoutIdle = 0;
}

void TVornClient::serviceTimers(qint64 nowTick) {
    if (FDummy)
        return;
    // Periodic timers are re-armed before their handler runs, so a handler may stop them.
    if (FOnlineTimer.isDue(nowTick)) {
        FOnlineTimer.rearm(nowTick);
        onlineTick();
    }
    if (FNetstatTimer.isDue(nowTick)) {
        FNetstatTimer.rearm(nowTick);
        netstatTimeout();
    }
    // The relogin and cafeteria timers are one-shot: their handlers stop them, so they are not
    // re-armed here.
    if (FReloginTimer.isDue(nowTick))
        reloginTimeout();
    if (FCafeTimer.isDue(nowTick))
        cafeTimeout();
    if (FIdleTimer.isDue(nowTick)) {
        FIdleTimer.rearm(nowTick);
        idleTick();
    }
}

void TVornClient::netstatTimeout() {
    // Fifteen seconds without a datagram marks the PC unreachable, and setStatus then stops this
    // timer.
    setStatus(csUnreachable);
}

void TVornClient::reloginTimeout() {
    FReloginTimer.stop();
    if (auto* owner = events())
        owner->relogin(*this);
}

void TVornClient::cafeTimeout() {
    FCafeTimer.stop();
    auto* owner = events();
    if (!owner)
        return;
    // Cafeteria charges are looked up by host first, and by user only when the host total is zero.
    double total = owner->cafeteriaTotal(FHost);
    if (total == 0)
        total = owner->cafeteriaTotal(FUser);
    setCafeteria(total);
}

void TVornClient::idleTick() {
    auto* owner = events();
    if (!owner)
        return;
    const bool shutdownOnIdle = owner->shutdownOnIdle();
    // The idle timer ticks every 60 seconds, so FIdle counts minutes, but only while idle shutdown
    // is on; otherwise it resets. For example, a limit of 10 shuts the PC down on the tenth tick.
    FIdle = shutdownOnIdle ? FIdle + 1 : 0;
    const int limit = owner->shutdownOnIdleMinute();
    // A limit of zero or less never triggers a shutdown. After sending, the timer is switched off
    // so the shutdown goes out once.
    if (shutdownOnIdle && limit > 0 && FIdle >= limit) {
        SetIdleTimer(false);
        FIdle = 0;
        owner->sendShutdown(*this);
    }
}

} // namespace lanora::sessions
