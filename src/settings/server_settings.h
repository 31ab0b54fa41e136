#pragma once

#include "platform/datetime.h"
#include "settings/records.h"

#include <QString>
#include <QStringList>

namespace lanora::settings {

// The key every datagram carries when the café has not chosen its own; the client PCs ship
// with the same word. It is a setting like any other and is never written to a log.
inline const QString DefaultKey = QStringLiteral("LANORAKEY");
// Only this many characters of the key are used.
inline constexpr int KeyLength = 10;

// Colour numbers with the high byte set name system colours (the window background and
// the window text); the window maps them to the palette.
inline constexpr qint32 SystemWindowColor = qint32(0xFF000005);
inline constexpr qint32 SystemWindowTextColor = qint32(0xFF000008);

// The server hub's configuration, one field per property. A default-constructed value holds
// every default; the store fills it from the registry.
struct ServerSettings {
    QString Key = DefaultKey;
    qint32 LocalPort = 710;
    qint32 RemotePort = 711;
    qint32 TcpPort = 712;
    qint32 FirstMinutes = 0;
    bool PriceByDay = false;
    bool TimerPriceByDay = false;
    bool PriceByTime = false;
    bool TimerPriceByTime = false;
    bool RebootOn = false;
    bool ShutDownOn = false;
    bool DblClick = true;
    bool TerminateOnClose = true;
    bool ShowPCName = true;
    bool AutoPrint = false;
    bool AutoLog = true;
    bool NoConfirm = false;
    bool Ordering = true;
    bool CaseSensitive = true;
    bool PrintMonitor = false;
    bool AutoRelogin = false;
    bool IgnoreRequest = false;
    bool ZebraStyle = true;
    bool USBPluginWarning = false;
    bool USBPlugoutWarning = false;
    bool ShutdownDisabled = false;
    bool USBPricing = false;
    bool WarnUser = true;
    bool WarnUserOnLogin = false;
    bool WarnUserOnLogout = false;
    QString Speak = QStringLiteral("# minutes left");
    QString Anonymous = QStringLiteral("Guest");
    qint32 ColumnToSort = 0;
    qint32 ColSort = 1;
    qint32 USBUnit = 0;
    platform::TDateTime RStartTime = platform::encodeTime(6, 0, 0);
    platform::TDateTime REndTime = platform::encodeTime(5, 59, 0);
    double HourPrice = 0;
    double GamePrice = 0;
    double PrintPrice = 0;
    double USBPrice = 0;
    double MinimalCost = 0;
    double USBRound = 0;
    double RoundBy = 0;
    TPrinterRecord PrinterInfo;
    TFontInfo FontInfo;
    QString MacAddress; // the network layer picks one when none is stored
    QString MulticastIP = QStringLiteral("230.4.4.46");
    QString CustomName = QStringLiteral("Custom");
    QString PlaypayName = QStringLiteral("Custom");
    QString LoginSound;
    QString TimerSound;
    QString OrderSound;
    QString ClientUsername;
    QString ClientPassword;
    QString TimeFreezePass;
    QString ShadowDefenderPass;
    QString DeepFreezePass;
    QString ClientLoginSound;
    QString ClientLogoutSound;
    QString UniqueServerID;
    // The shared database of a chain's branches; empty keeps the embedded one. Read once, when
    // the database opens: a change takes effect at the next start.
    QString Database;
    QString DatabasePasswordFile; // a file of mode 0600 with the password; empty: libpq's own
    QString Branch;               // this server's branch; empty: the host name
    TDirs ShadowDirs;
    bool DefaultPrepaid = false;
    bool DefaultPlaypay = false;
    bool PrintConfirm = true;
    QString TicketPrefix = QStringLiteral("TK");
    qint32 TicketULen = 5;
    qint32 TicketPLen = 5;
    qint32 TicketExpires = 0;
    bool SCEnabled = false;
    bool SCTickets = true;
    double VatValue = 0;
    bool ShutdownOnIDLE = false;
    bool ShutdownOnLogout = false;
    qint32 ShutdownOnIDLEMinute = 0;
    qint32 ShutdownOnLogoutMinute = 0;
    bool BWEnabled = false;
    qint32 BWDownload = 20971520;
    qint32 BWUpload = 20971520;
    qint32 ZebraColor1 = 16772812;
    qint32 ZebraColor2 = SystemWindowColor;
    qint32 ZebraFont1 = SystemWindowTextColor;
    qint32 ZebraFont2 = SystemWindowTextColor;
    bool WarnClient = false;
    bool WarnServer = false;
    QString ClnBWMsg = QStringLiteral("You have reached 80% of your bandwidth limit");
    QString SrvBWMsg = QStringLiteral("Client has reached 80% of their bandwidth limit");
    bool NoCafe = false;
    bool NoHide = false;
    bool NoLogout = false;
    bool NoStartTime = false;
    bool NoRemainTime = false;
    bool NoUsedTime = false;
    bool NoCost = false;
    bool NoRequest = false;
    QString Company;
    bool AutoClose = false;
    bool ShowCloseMsg = false;
    QString AutoMsg;

    // Kept with their own readers and writers rather than by load and save.
    TFilterData FilterData;     // "FWall"
    qint32 SteInterval = 60000; // "MRInterval", milliseconds, per user
    QStringList BadList;        // "Data/badwords.txt", sorted

    // Configuration that is not stored.
    bool CompressData = true;
    bool UseTCP = false;
    bool MultiCasted = true;
    bool AutoRun = false; // mirrors the autostart entry
};

} // namespace lanora::settings
