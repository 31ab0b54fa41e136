/*
 * Dispatches each command record a client PC sends to the server. DoCommands switches on the
 * command and does one or more of these: updates the TVornClient in place, emits a signal for the
 * user interface, answers the PC, or hands a transfer offer to the download hooks. The periodic
 * ping is read by client version. Old clients send only the foreground window. Newer ones send a
 * full report with OS, style and admin credentials, and the server resends its own settings where
 * the report differs. Traffic reports feed the bandwidth warning, and option and currency reports
 * are compared with the server's own to decide whether to resend them.
 */
#include "net/cafe_record.h"
#include "platform/version.h"
#include "server/vorn_class.h"

#include <QMetaMethod>

namespace lanora::server {

using namespace net;
using enum TClientState;
using platform::versionAbove;
using platform::versionAtLeast;
using platform::versionBelow;

namespace {

// Compared with the lower-cased file name of the reported foreground window, so it is kept in
// lower case to match any casing the PC sends.
const QString ClientProgram = QStringLiteral("orvclient.exe");
// Stored in place of text the server does not take from the PC: the foreground window of a PC not
// in use, and an empty reported OS.
const QString NotAvailable = QStringLiteral("NA");

// What the server keeps of a PC whose foreground window does not count.
TRunningApp noApp() {
    TRunningApp app;
    app.Text = ShortString<255>::fromText(NotAvailable);
    app.FileName = ShortString<50>::fromText(NotAvailable);
    app.ClassName = ShortString<50>::fromText(NotAvailable);
    return app;
}

// Lower-casing lets file names compare regardless of case, both for the client program check and
// for detecting a window change.
QString lowerFileName(const TRunningApp& app) {
    return app.FileName.text().toLower();
}

} // namespace

// Runs after SetGlobalData has stored this record's host, version and status, so the status and
// version read here already come from this record. A free PC has its idle timer started on every
// command it sends.
void TVornClass::DoCommands(TVornClient& client, const TClientData& rec) {
    if (client.Status() == csFree)
        client.SetIdleTimer(true);

    switch (rec.Command) {
    case cmLoginRequest:
        // A login request is marked pending only when a slot listens for onLoginRequest; with
        // nothing connected, the request is dropped and the status stays as it was.
        if (isSignalConnected(QMetaMethod::fromSignal(&TVornClass::onLoginRequest))) {
            client.setStatus(csLoginPending);
            Q_EMIT onLoginRequest(&client, rec);
        }
        break;
    case cmLogin:
        // A login resets the per-session state: the bandwidth warning is armed again, payment and
        // cafeteria start from zero, and the user and password come from this record.
        client.setLastTime(clock_.now());
        client.setLastOnline(clock_.now());
        client.setFirstRun(false);
        client.setBWWarning(true);
        client.setUser(rec.Info.User.text());
        client.setPassword(rec.Info.Password.text());
        client.setPaymentDone(false);
        client.setCafeteria(0);
        Q_EMIT onLogin(&client);
        // Once a login is handled, the idle timer is off, whatever the free-status check at the
        // top did.
        client.SetIdleTimer(false);
        break;
    case cmLogout:
        Q_EMIT onLogout(&client);
        // Cleared after onLogout, so its slots still see the cafeteria amount of the ending
        // session.
        client.setCafeteria(0);
        break;
    case cmLogoutRequest:
        logoutRequest(client, rec);
        break;
    case cmPing:
        updatePing(client, rec);
        break;
    case cmClose:
        client.setStatus(csUnreachable);
        break;
    case cmBanner:
        client.setBanner(takePayload<TBannerRecord>(rec.Info.Data));
        hooks_.answerBanner(client, rec);
        break;
    case cmSendFile:
        Q_EMIT onFileSent(&client, rec.Info.ResInt1);
        break;
    case cmOnline:
        // Cost is recalculated only when the traffic payload decoded; a failure has already been
        // reported through onException by updateOnline.
        if (updateOnline(client, rec))
            UpdateCost(client);
        break;
    case cmWeb:
        // Accepted without action, so it does not reach unknownCommand.
        break;
    case cmPlugin:
        Q_EMIT onPlugin(&client, takePayload<TDllInfo>(rec.Info.Data));
        break;
    case cmOrders:
        SendOrderPort(client);
        break;
    case cmGetVolume:
        Q_EMIT onVolume(&client, dataInt(rec.Info.Data));
        break;
    case cmChangePass:
        Q_EMIT onChangePass(&client, takePayload<TPassInfo>(rec.Info.Data));
        break;
    case cmSysInfo:
        Q_EMIT onSysInfo(&client, takePayload<TSysInfoData>(rec.Info.Data));
        break;
    case cmRequestForLogin:
        Q_EMIT onRequestforLogin(&client, rec.Info.ResInt1);
        break;
    case cmUsbPlugin:
        // USB events reach the interface only when the matching warning is on in the settings;
        // otherwise they are dropped.
        if (settings_.USBPluginWarning)
            Q_EMIT onUSBPlugin(&client);
        break;
    case cmUsbPlugOut:
        if (settings_.USBPlugoutWarning)
            Q_EMIT onUSBPlugout(&client);
        break;
    case cmCurrency:
        checkCurrency(client, rec);
        break;
    case cmUSBFile:
        // Passes the whole payload area, CafeRecordSize bytes, without decoding it.
        Q_EMIT onUSBFile(&client, QByteArray(rec.Info.Data.data(), CafeRecordSize));
        break;
    case cmPing2:
        // This command carries the PC's client options, which are compared with the server's and
        // resent on any difference.
        CheckClientOptions(client, rec);
        break;
    case cmScreen:
        // Each of these replies is an offer to download; capture is given the download mode used
        // for that command.
        capture(client, rec, tmScreen);
        break;
    case cmAppList:
        capture(client, rec, tmApplist);
        break;
    case cmGetRestriction:
        capture(client, rec, tmRestrictions);
        break;
    case cmThumbail:
        capture(client, rec, tmThumbail);
        break;
    case cmVisited:
        capture(client, rec, tmVisited);
        break;
    case cmSocketInfo:
        capture(client, rec, tmPortInfo);
        break;
    case cmSoftwareList:
        capture(client, rec, tmSoftwareList);
        break;
    case cmWebCamReq:
        capture(client, rec, tmWebCam);
        break;
    case cmThumbnail:
        capture(client, rec, tmThumbnail);
        break;
    case cmDirList:
        capture(client, rec, tmDir);
        break;
    default:
        // Any command not listed is reported with its numeric value rather than ignored.
        Q_EMIT unknownCommand(&client, int(rec.Command));
        break;
    }
}

// ---- the periodic report ---------------------------------------------------------------

void TVornClass::updatePing(TVornClient& client, const TClientData& rec) {
    const QString& version = client.Version();
    // Below 1.2 the payload holds only a TRunningApp; from 1.2 it holds a full TPingReport. For
    // example, 1.1.20 is below 1.2 but not below 1.1.15, so only the foreground window is taken;
    // for 1.1.10 nothing is taken from the payload.
    const bool appOnly = versionBelow(version, QStringLiteral("1.2"));
    std::optional<TPingReport> report;
    try {
        // A member account keeps its user name when the ping carries an empty one; any other
        // account takes whatever the ping reports, even an empty name.
        if (client.AccountType() != atMember || !rec.Info.User.isEmpty())
            client.setUser(rec.Info.User.text());

        if (appOnly) {
            if (!versionBelow(version, QStringLiteral("1.1.15")))
                pingForeground(client, takePayload<TRunningApp>(rec.Info.Data), nullptr);
        } else {
            // report stays empty for old clients, which skips the style check below.
            report = takePayload<TPingReport>(rec.Info.Data);
            pingForeground(client, report->App, &*report);
            pingCredentials(client, *report);
        }
    } catch (const std::exception& e) {
        // A payload that fails to decode ends the ping here, so neither the style nor the PC-name
        // setting is pushed for this ping.
        Q_EMIT onException(&client, QStringLiteral("DoCommands:UpdatePing"),
                           QString::fromUtf8(e.what()));
        return;
    }

    // Only clients from 4.0 on report a style; a different one makes the server send its own.
    if (report && versionAtLeast(version, QStringLiteral("4.0")) &&
        report->Style.text() != FClientStyle)
        ChangeClientStyle(client, FClientStyle);
    // ResInt1 carries the PC's current show-name setting as 0 or 1, and it is resent whenever it
    // differs from the server's.
    const int showPcName = settings_.ShowPCName ? 1 : 0;
    if (showPcName != rec.Info.ResInt1)
        ShowPCName(client, showPcName);
}

void TVornClass::pingForeground(TVornClient& client, const TRunningApp& reported,
                                const TPingReport* report) {
    // The previous window is captured before the switch replaces it, so a change can be detected
    // below.
    const QString fileBefore = lowerFileName(client.RunningApp());
    const ShortString<255> titleBefore = client.RunningApp().Text;

    // Only a PC in a running state keeps the reported window and has it checked for bad words;
    // every other state stores the NA placeholder.
    switch (client.Status()) {
    case csRunning:
    case csRunningVariant:
        client.setRunningApp(reported);
        hooks_.checkBadWords(client, reported);
        break;
    case csFree:
        client.setRunningApp(noApp());
        // The client program itself in front of an idle PC means its lock screen lost the
        // foreground: it is told to close whatever stands there.
        if (lowerFileName(reported) == ClientProgram)
            TerminateActiveApp(client);
        break;
    default:
        client.setRunningApp(noApp());
        break;
    }

    // Without a full report, onUpdate always gets false and the OS is not touched.
    if (report == nullptr) {
        Q_EMIT onUpdate(&client, false);
        return;
    }
    // The file name compares without case, the title as stored. An idle PC changes to NA once and
    // then stays unchanged.
    const bool windowChanged = lowerFileName(client.RunningApp()) != fileBefore ||
                               !(client.RunningApp().Text == titleBefore);
    Q_EMIT onUpdate(&client, windowChanged);

    QString os = report->OS.text();
    // An empty OS is stored as NA so that it compares equal on later pings instead of signalling a
    // change each time.
    if (os.isEmpty())
        os = NotAvailable;
    const bool osChanged = os != client.OS();
    client.setOS(os);
    Q_EMIT onUpdate(&client, osChanged);
}

void TVornClass::pingCredentials(TVornClient& client, const TPingReport& report) {
    const QString& version = client.Version();
    // Clients up to 3.3 get admin info only once, guarded by PassSent, and skip the shutdown-state
    // and credential checks below.
    if (!versionAbove(version, QStringLiteral("3.3"))) {
        if (!client.PassSent()) {
            client.setPassSent(true);
            SendAdminInfo(client.Ip());
        }
        return;
    }
    // The report carries no shutdown state, so each PC is told it once when it comes up,
    // and every PC again when the setting changes.
    if (versionAtLeast(version, QStringLiteral("3.3.09")) &&
        !shutdownStateSent_.contains(client.Host())) {
        // Keyed by host name, not address.
        shutdownStateSent_.insert(client.Host());
        SendShutdownState(client.Ip());
    }
    // Compared with what SendAdminInfo sends, so that a setting with blanks around it or
    // beyond 20 characters is not sent again on every ping.
    const QString user = settings_.ClientUsername.trimmed().left(20);
    const QString pass = settings_.ClientPassword.trimmed().left(20);
    // Nothing is sent while either setting is blank after trimming.
    if (!user.isEmpty() && !pass.isEmpty() && report.AdminUser.text().trimmed() != user &&
        report.AdminPass.text().trimmed() != pass)
        SendAdminInfo(client.Ip());
}

// ---- traffic ---------------------------------------------------------------------------

bool TVornClass::updateOnline(TVornClient& client, const TClientData& rec) {
    try {
        // A malformed payload throws here; catching it reports the error and makes DoCommands skip
        // UpdateCost.
        const TrafficReport traffic = dataTraffic(rec.Info.Data);
        client.setBytesReceived(traffic.Received);
        client.setBytesSent(traffic.Sent);
        CalcBW(client);
        Q_EMIT onTimer(&client);
        return true;
    } catch (const std::exception& e) {
        Q_EMIT onException(&client, QStringLiteral("DoCommands:UpdateOnline"),
                           QString::fromUtf8(e.what()));
        return false;
    }
}

void TVornClass::CalcBW(TVornClient& client) {
    if (!settings_.BWEnabled)
        return;
    const quint32 download = quint32(settings_.BWDownload);
    const quint32 upload = quint32(settings_.BWUpload);
    // The byte count is widened to 64 bits before multiplying by 100, so large counts cannot
    // overflow. With a limit of 1000 and 800 received, 800*100/1000 = 80 and the mark is reached;
    // 799 gives 79 and is not. A limit of 0 turns that direction off.
    const bool downloadReached =
        download != 0 && quint64(client.BytesReceived()) * 100 / download >= 80;
    const bool uploadReached = upload != 0 && quint64(client.BytesSent()) * 100 / upload >= 80;
    // Nothing happens while BWWarning is clear; a login sets it again, and in this method only the
    // client message branch clears it.
    if (!(downloadReached || uploadReached) || !client.BWWarning())
        return;
    if (settings_.WarnServer)
        Q_EMIT onBwWarn(&client);
    if (settings_.WarnClient) {
        client.setBWWarning(false);
        TClientData rec;
        rec.Command = cmMessage;
        // A text that does not fit the payload is not sent.
        if (putDataText(rec.Info.Data, settings_.ClnBWMsg))
            sendTo(client, rec);
    }
}

// ---- comparisons with the server's settings --------------------------------------------

void TVornClass::CheckClientOptions(TVornClient& client, const TClientData& rec) {
    const TClientOptions reported = takePayload<TClientOptions>(rec.Info.Data);
    const TClientOptions own = clientOptions();
    // The nine basic options are compared for every client version.
    bool same = reported.NoCafe == own.NoCafe && reported.NoHide == own.NoHide &&
                reported.NoLogout == own.NoLogout && reported.NoStartTime == own.NoStartTime &&
                reported.NoRemainTime == own.NoRemainTime &&
                reported.NoUsedTime == own.NoUsedTime && reported.NoCost == own.NoCost &&
                reported.NoRequest == own.NoRequest && reported.USBPricing == own.USBPricing;
    // Speak and WarnFlags are compared only for clients above 4.0.37.
    if (same && versionAbove(client.Version(), QStringLiteral("4.0.37")))
        same = reported.Speak == own.Speak && reported.WarnFlags == own.WarnFlags;
    if (!same)
        SendClientOptions(client);
}

void TVornClass::checkCurrency(TVornClient& client, const TClientData& rec) {
    // Any difference from the server's currency info makes the server resend its own.
    if (!(takePayload<TCurrencyInfo>(rec.Info.Data) == currency_))
        SendCurrency(client);
}

// ---- the rest of the table -------------------------------------------------------------

// A logout request is handled once per run of requests: the guard looks at the command
// the PC sent before this one, since this one is already stored.
void TVornClass::logoutRequest(TVornClient& client, const TClientData& rec) {
    // An idle PC has nothing to log out of, so its request is ignored as well.
    if (previousCommand_ == cmLogoutRequest || client.Status() == csFree)
        return;
    Q_EMIT onLogoutRequest(&client);
    // Only clients below CompressAlwaysBelow are told here to close all programs.
    if (settings_.TerminateOnClose && versionBelow(client.Version(), CompressAlwaysBelow)) {
        TClientData terminate;
        terminate.Command = cmAppTerminateAll;
        sendTo(client, terminate);
    }
    // Session handling is skipped for PCs without an account and for members.
    if (client.AccountType() != atNull && client.AccountType() != atMember)
        hooks_.logoutRequestSession(client, rec);
    client.setCafeteria(0);
    client.setLogoutIdle(0);
}

void TVornClass::capture(TVornClient& client, const TClientData& rec, TThreadMode mode) {
    const TTransferOffer offer = takePayload<TTransferOffer>(rec.Info.Data);
    // Only an offer with Value 1 starts a download, on the port the PC gave; any other value is
    // ignored.
    if (offer.Value == 1)
        hooks_.startDownload(client, offer.Port, mode);
}

} // namespace lanora::server
