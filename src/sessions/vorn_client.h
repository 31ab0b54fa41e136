#pragma once

#include "net/client_data.h"
#include "net/commands.h"
#include "net/enums.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "sessions/client_icon.h"
#include "sessions/client_timer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lanora::sessions {

class ClientOwner;

using net::TAccountType;
using net::TClientState;
using net::TPaymentType;
using net::TPricingType;
using platform::TDateTime;

// Account-type groups the session rules speak of.
bool isPrepaidKind(TAccountType type); // atPrePaid, atPrePaidGame, atCustomPrepaid
bool isPlayPayKind(TAccountType type); // atAnonymous, atGame, atCustom

// One client PC and the session running on it. Created by the client list (or as a scratch
// object that holds a session while two PCs swap theirs); a scratch object has no timers,
// raises no events and is never saved.
class TVornClient {
public:
    // The five per-PC timers.
    static constexpr int OnlineIntervalMs = 1000;
    static constexpr int NetstatIntervalMs = 15000;
    static constexpr int ReloginIntervalMs = 2000;
    static constexpr int CafeIntervalMs = 3000;
    static constexpr int IdleIntervalMs = 60000;

    explicit TVornClient(ClientOwner& owner, bool bDummy = false);
    TVornClient(const TVornClient&) = delete;
    TVornClient& operator=(const TVornClient&) = delete;

    ClientOwner* Owner() const { return FDummy ? nullptr : &owner_; }
    bool Dummy() const { return FDummy; }

    // Identity of the PC.
    const QString& Host() const { return FHost; }
    void setHost(const QString& value);
    const QString& Ip() const { return FIp; }
    void setIp(const QString& value);
    const QString& MacAddr() const { return FMacAddr; }
    void setMacAddr(const QString& value); // kept to 17 characters
    const QString& Version() const { return FVersion; }
    void setVersion(const QString& value);
    bool NewClient() const; // client program "4.0" or later
    const QString& WinUser() const { return FWinUser; }
    void setWinUser(const QString& value) { FWinUser = value; }
    const QString& OS() const { return FOS; }
    void setOS(const QString& value) { FOS = value; }
    net::TCafeCommand LastCommand() const { return FLastCommand; }
    void setLastCommand(net::TCafeCommand command) { FLastCommand = command; }
    const net::TRunningApp& RunningApp() const { return FRunningApp; }
    void setRunningApp(const net::TRunningApp& app) { FRunningApp = app; }
    const net::TBannerRecord& Banner() const { return FBanner; }
    void setBanner(const net::TBannerRecord& banner) { FBanner = banner; }
    void setVolume(int volume);

    // State and icon.
    TClientState Status() const { return FStatus; }
    void setStatus(TClientState value);
    QString StatusText() const;
    TClientIcon Icon() const { return FIcon; }
    // Writing icRunning, icFree or icUnreachable works the icon out from the session (its kind,
    // the time left, the price owed); any other is shown as given. Writing the state writes
    // the icon of the same number.
    void setIcon(TClientIcon value);
    bool PostLogin() const { return FPostLogin; }
    void setPostLogin(bool value);

    // Who uses the PC and how the session is billed.
    const QString& User() const { return FUser; }
    void setUser(const QString& value);
    const QString& Password() const { return FPassword; }
    void setPassword(const QString& value) { FPassword = value; }
    TAccountType AccountType() const { return FAccountType; }
    void setAccountType(TAccountType value) { FAccountType = value; }
    TPaymentType PaymentType() const { return FPaymentType; }
    void setPaymentType(TPaymentType value) { FPaymentType = value; }
    TPricingType PricingType() const { return FPricingType; }
    void setPricingType(TPricingType value) { FPricingType = value; }
    double Price() const { return FPrice; }
    void setPrice(double value);
    double HourPrice() const { return FHourPrice; }
    void setHourPrice(double value) { FHourPrice = value; }
    double Discount() const { return FDiscount; }
    void setDiscount(double value) { FDiscount = value; }
    double Cafeteria() const { return FCafeteria; }
    void setCafeteria(double value) { FCafeteria = value; }
    const QString& SessionName() const { return FSessionName; }
    void setSessionName(const QString& value); // kept by MAC address when it changes
    bool Ticket() const { return FTicket; }
    void setTicket(bool value) { FTicket = value; }
    TDateTime ExpireDate() const { return FExpireDate; }
    void setExpireDate(TDateTime value) { FExpireDate = value; }

    // Traffic and USB.
    quint32 BytesReceived() const { return FBytesReceived; }
    void setBytesReceived(quint32 value) { FBytesReceived = value; }
    quint32 BytesSent() const { return FBytesSent; }
    void setBytesSent(quint32 value) { FBytesSent = value; }
    QString BytesReceivedStr() const;
    QString BytesSentStr() const;
    qint64 TotalUSBSize() const { return FTotalUSBSize; }
    void setTotalUSBSize(qint64 value) { FTotalUSBSize = value; }

    // Session times: stored values.
    TDateTime StartTime() const { return FStartTime; }
    void setStartTime(TDateTime value);
    TDateTime PauseTime() const { return FPauseTime; }
    void setPauseTime(TDateTime value) { FPauseTime = value; }
    qint64 PausedSec() const { return FPausedSec; }
    void setPausedSec(qint64 value) { FPausedSec = value; }
    qint64 LastUsedSec() const { return FLastUsedSec; }
    void setLastUsedSec(qint64 value) { FLastUsedSec = value; }
    TDateTime LastTime() const { return FLastTime; }
    void setLastTime(TDateTime value) { FLastTime = value; }
    TDateTime LastOnline() const { return FLastOnline; }
    void setLastOnline(TDateTime value) { FLastOnline = value; }
    qint64 TotalTime() const { return FTotalTime; }
    void setTotalTime(qint64 minutes) { FTotalTime = minutes; }
    qint64 Minutes() const { return FMinutes; }
    void setMinutes(qint64 value) { FMinutes = value; }
    bool TimeAdded() const { return FTimeAdded; }
    void setTimeAdded(bool value);
    bool TimeAddSureTimeout() const;

    // Session times: the accounting.
    qint64 UsedSeconds();
    qint64 UsedMinutes();
    int UsedTime() { return int(UsedMinutes()); }
    void setUsedTime(int value); // publishes a new minute count
    qint64 RemainSeconds();
    qint64 RemainMinutes();
    int RemainTime() { return int(RemainMinutes()); }
    TDateTime EndTime();
    QString UsedSecStr();
    QString RemainSecStr();
    QString GetEndTimeStr();
    qint64 GetUsedSecondsSe(TDateTime aStart);
    qint64 GetRemainSecondsSe(TDateTime aStart);
    void CheckExpired();
    // A limited session that the PC reports used up, while it is not running: its used time
    // becomes exactly the bought time (never less than it was, never more than bought).
    void ExhaustTotalTime();

    // Session operations. Each sends its command to the PC and adjusts the server's session
    // fields; the PC's later reports move the state on.
    void Login(bool bRelogin);
    void ReLogin(bool sForce);
    void Logout(bool IsPayment);
    void Pause(net::TPauseMode PauseType);
    void AddTime(int sTime);
    void SetLimited(int sTime, bool bPrepaid);
    void SetUnLimited();
    void ChangeStartTime(TDateTime aTime);
    void ChangePC(TVornClient& Cln);
    void SwitchClient(TVornClient& Cln);
    void Payment();
    void Paid();
    void Reject(const QString& szReject);
    void AdminLogin();
    void ResetSession(bool Notify);
    // The saved session of this PC: written, or deleted.
    void CopyReg();
    void ClearReg();

    // What the front desk may do with the PC now.
    bool CanLogin();
    bool CanLogout() const;
    bool CanPause() const { return FStatus == TClientState::csRunning; }
    bool CanResume() const { return FStatus == TClientState::csPaused; }
    bool CanPay() const;
    bool CanRelogin() const;
    bool CanChangePC();
    bool CanRemoveClient() const { return FStatus == TClientState::csUnreachable; }

    // Flags kept for the front desk and the session operations.
    bool PaymentDone() const { return FPaymentDone; }
    void setPaymentDone(bool value) { FPaymentDone = value; }
    bool CancelPayment() const { return FCancelPayment; }
    void setCancelPayment(bool value) { FCancelPayment = value; }
    bool FirstRun() const { return FFirstRun; }
    void setFirstRun(bool value) { FFirstRun = value; }
    bool BWWarning() const { return FBWWarning; }
    void setBWWarning(bool value) { FBWWarning = value; }
    bool PassSent() const { return FPassSent; }
    void setPassSent(bool value) { FPassSent = value; }
    bool Relogined() const { return FRelogined; }
    void setRelogined(bool value) { FRelogined = value; }
    int UserID() const { return FUserID; }
    void setUserID(int value) { FUserID = value; }
    int UniqueID() const { return FUniqueID; }
    void setUniqueID(int value) { FUniqueID = value; }
    bool Changed() const { return FChanged; }
    void setChanged(bool value) { FChanged = value; }
    int Idle() const { return FIdle; }
    void setIdle(int value) { FIdle = value; }
    int LogoutIdle() const { return FLogoutIdle; }
    void setLogoutIdle(int value) { FLogoutIdle = value; }
    bool NeedSync() const { return FNeedSync; }
    void setNeedSync(bool value) { FNeedSync = value; }
    bool Syncing() const { return FSyncing; }
    void setSyncing(bool value) { FSyncing = value; }
    TDateTime SyncStart() const { return FSyncStart; }
    void setSyncStart(TDateTime value) { FSyncStart = value; }
    qint64 UsedSn() const { return FUsedSn; }
    void setUsedSn(qint64 value) { FUsedSn = value; }
    qint64 RemainSn() const { return FRemainSn; }
    void setRemainSn(qint64 value) { FRemainSn = value; }

    // Visited-web entries the PC reported (date-time followed by the record).
    QList<QByteArray>& Webs() { return FWebs; }
    void CleanWebs() { FWebs.clear(); }

    // Timers. Each expiry handler is an ordinary method; serviceTimers runs the due ones.
    const ClientTimer& OnlineTimer() const { return FOnlineTimer; }
    const ClientTimer& NetstatTimer() const { return FNetstatTimer; }
    const ClientTimer& ReloginTimer() const { return FReloginTimer; }
    const ClientTimer& CafeTimer() const { return FCafeTimer; }
    const ClientTimer& IdleTimer() const { return FIdleTimer; }
    void restartNetstatTimer(); // a datagram arrived: the silence period starts again
    void startReloginTimer();
    void UpdateCafe();
    void SetIdleTimer(bool on);
    void serviceTimers(qint64 nowTick);

    void onlineTick();
    void netstatTimeout();
    void reloginTimeout();
    void cafeTimeout();
    void idleTick();

private:
    ClientOwner* events() const { return Owner(); }
    TDateTime now() const;
    qint64 tickNow() const;
    void saveSession();
    void startPause();
    void openSession(bool bRelogin);
    qint64 usedSecondsFrom(TDateTime start);
    qint64 measuredSeconds(TDateTime start, TDateTime at) const;
    TClientIcon freeIcon();
    TClientIcon runningIcon();
    void sendTime();
    void send(net::TClientData record);
    net::TClientData sessionRecord(net::TCafeCommand command);
    void copySessionTo(TVornClient& to, const int* usedTime);

    ClientOwner& owner_; // also the clock of a scratch object

    bool FPassSent = false;
    QList<QByteArray> FWebs;
    int FUsedTime = 0;
    QString FUser;
    QString FHost;
    QString FWinUser;
    QString FIp;
    TDateTime FStartTime = 0;
    double FPrice = 0;
    TClientState FStatus = TClientState::csNew;
    ClientTimer FOnlineTimer{OnlineIntervalMs};
    ClientTimer FNetstatTimer{NetstatIntervalMs};
    ClientTimer FReloginTimer{ReloginIntervalMs};
    ClientTimer FCafeTimer{CafeIntervalMs};
    ClientTimer FIdleTimer{IdleIntervalMs};
    TClientIcon FIcon = TClientIcon::icNew;
    quint32 FBytesReceived = 0;
    quint32 FBytesSent = 0;
    QString FPassword;
    QString FVersion;
    TAccountType FAccountType = net::atNull;
    double FCafeteria = 0;
    net::TBannerRecord FBanner;
    QString FMacAddr;
    net::TCafeCommand FLastCommand = net::TCafeCommand(0);
    bool FChanged = false;
    double FHourPrice = 0;
    TPaymentType FPaymentType = TPaymentType(0);
    TPricingType FPricingType = TPricingType(0);
    double FDiscount = 0;
    bool FTicket = false;
    TDateTime FExpireDate = 0;
    net::TRunningApp FRunningApp;
    QString FSessionName;
    QString FOS;
    bool FBWWarning = true;
    bool FFirstRun = true;
    bool FPaymentDone = false;
    bool FCancelPayment = false;
    int FUserID = 0;
    int FUniqueID = 0;
    bool FPostLogin = false;
    int FIdle = 0;
    int FLogoutIdle = 0;
    bool FTimeAdded = false;
    qint64 FTimeAddSureTimeout = 0;
    qint64 FTotalUSBSize = 0;
    bool FNeedSync = false;
    bool FSyncing = false;
    TDateTime FSyncStart = 0;
    TDateTime FLastTime = 0;
    TDateTime FPauseTime = 0;
    qint64 FPausedSec = 0;
    qint64 FUsedSn = 0;
    qint64 FRemainSn = 0;
    qint64 FTotalTime = 0;
    qint64 FLastUsedSec = 0;
    qint64 FMinutes = 0;
    bool FRelogined = false;
    TDateTime FLastOnline = 0;
    const bool FDummy;
};

} // namespace lanora::sessions
