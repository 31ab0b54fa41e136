/*
 * Builds the command records the server sends to client PCs for remote control. Each public method
 * fills a TClientData through command(), puts its arguments in the payload and passes it to
 * send(), which sets the send mode and hands the record to the hub. Commands whose reply comes
 * back as a download carry a reply port. Once sent, they are remembered by address and mode, so
 * expects() can accept the incoming offer within ReplyWindowMs; viewer plug-in requests are
 * remembered the same way. Input that would not fit the record, or a URL that is not a web page,
 * is refused before anything goes out.
 */
#include "server/remote_control.h"

#include "net/cafe_record.h"
#include "platform/ansi.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"

#include <QUrl>

namespace lanora::server {

using namespace net;
using sessions::TVornClient;

namespace {

// The remote viewers' plug-ins at the PC listen this far above the server's TCP port.
constexpr quint32 RemoteViewerOffset = 10, BrowserOffset = 11;
// Capture replies are offered to the server's TCP port plus this.
constexpr quint32 CaptureOffset = 5;

// The mode given here is overwritten by send(), which sets SendMode again from its own argument.
TClientData command(TCafeCommand cmd, TSendMode mode = smSelected) {
    TClientData rec;
    rec.Command = cmd;
    rec.Info.SendMode = mode;
    return rec;
}

// The download a capture command's reply comes as.
TThreadMode replyMode(TCafeCommand cmd) {
    // A command not listed here, cmScreen among them, maps to tmScreen. The cases line up with the
    // modes DoCommands passes to capture for the same replies.
    switch (cmd) {
    case cmAppList:
        return tmApplist;
    case cmGetRestriction:
        return tmRestrictions;
    case cmThumbail:
        return tmThumbail;
    case cmSocketInfo:
        return tmPortInfo;
    case cmVisited:
        return tmVisited;
    case cmSoftwareList:
        return tmSoftwareList;
    case cmThumbnail:
        return tmThumbnail;
    default:
        return tmScreen;
    }
}

TDllInfo plugin(const char* name, quint32 port) {
    TDllInfo info;
    info.Name = ShortString<30>::fromText(QLatin1String(name));
    // The port is the server's TCP port plus the viewer's offset.
    info.Port = qint32(port);
    return info;
}

} // namespace

quint32 RemoteControl::tcpPort() const {
    return quint32(hub_.settings().TcpPort);
}

RemoteResult RemoteControl::send(TClientData rec, const TVornClient* pc, TSendMode mode) {
    rec.Info.SendMode = mode;
    // A single-PC send without a PC returns an empty result and sends nothing. Any other mode with
    // no PC passes an empty address and leaves the choice of targets to the mode.
    if (mode == smSelected && pc == nullptr)
        return {};
    return {hub_.SendData(rec, pc ? pc->Ip() : QString()), {}};
}

void RemoteControl::asked(const QString& ip, TThreadMode mode) {
    // Keyed by address and mode. A repeat request overwrites the time, so the window runs from the
    // latest request. An empty address marks a request sent to many PCs.
    asked_.insert({ip, int(mode)}, clock_.tickMs());
}

bool RemoteControl::expects(const TVornClient& pc, TThreadMode mode) const {
    const qint64 now = clock_.tickMs();
    // A reply counts if either this PC's address or the empty address used by ScreenCapture was
    // asked for this mode within ReplyWindowMs. Entries are not removed, so a second reply inside
    // the window is accepted too.
    for (const QString& ip : {pc.Ip(), QString()}) {
        const auto it = asked_.constFind({ip, int(mode)});
        if (it != asked_.constEnd() && now - *it <= ReplyWindowMs)
            return true;
    }
    return false;
}

bool RemoteControl::expectsViewer(const TVornClient& pc) const {
    const auto it = viewerAsked_.constFind(pc.Ip());
    return it != viewerAsked_.constEnd() && clock_.tickMs() - *it <= ReplyWindowMs;
}

RemoteResult RemoteControl::capture(const TVornClient& pc, TCafeCommand cmd) {
    TClientData rec = command(cmd);
    // The PC is told to offer its reply on the TCP port plus CaptureOffset. The request is
    // remembered only when send reports success.
    putDataNumber(rec.Info.Data, tcpPort() + CaptureOffset);
    const RemoteResult result = send(rec, &pc);
    if (result)
        asked(pc.Ip(), replyMode(cmd));
    return result;
}

RemoteResult RemoteControl::simple(const TVornClient& pc, TCafeCommand cmd, TSendMode mode) {
    return send(command(cmd), &pc, mode);
}

RemoteResult RemoteControl::CaptureScreen(const TVornClient& pc) {
    return capture(pc, cmScreen);
}
RemoteResult RemoteControl::CaptureThumbnail(const TVornClient& pc) {
    return capture(pc, cmThumbnail);
}
RemoteResult RemoteControl::CaptureApplist(const TVornClient& pc) {
    return capture(pc, cmAppList);
}
RemoteResult RemoteControl::CaptureSoftwareList(const TVornClient& pc) {
    return capture(pc, cmSoftwareList);
}
RemoteResult RemoteControl::CaptureVisited(const TVornClient& pc) {
    return capture(pc, cmVisited);
}
RemoteResult RemoteControl::CaptureSocketInfo(const TVornClient& pc) {
    return capture(pc, cmSocketInfo);
}
RemoteResult RemoteControl::GetRestriction(const TVornClient& pc) {
    return capture(pc, cmGetRestriction);
}
RemoteResult RemoteControl::ClearVisitedWeb(const TVornClient& pc) {
    return simple(pc, cmClearVisitedWeb);
}

RemoteResult RemoteControl::TerminateApp(const TVornClient& pc, const QList<quint32>& handles) {
    // One record holds 61 handles; a longer list goes in several, in its order.
    RemoteResult result;
    // For 130 handles the loop sends records of 61, 61 and 8. The result reports sent if any
    // record went out; an empty list sends nothing and returns the default result.
    for (qsizetype at = 0; at < handles.size(); at += THandleList::MaxHandles) {
        THandleList list;
        list.Handles = handles.mid(at, THandleList::MaxHandles);
        TClientData rec = command(cmAppTerminate);
        putPayload(rec.Info.Data, list);
        result.sent = send(rec, &pc).sent || result.sent;
    }
    return result;
}
RemoteResult RemoteControl::TerminateAll(const TVornClient& pc) {
    return simple(pc, cmAppTerminateAll);
}
RemoteResult RemoteControl::TerminateActiveApp(const TVornClient& pc) {
    return simple(pc, cmTerminateActive);
}

RemoteResult RemoteControl::RequestVolume(const TVornClient& pc) {
    return simple(pc, cmGetVolume);
}
RemoteResult RemoteControl::SetVolume(const TVornClient& pc, int volume) {
    TClientData rec = command(cmSetVolume);
    // The volume is clamped first, so -5 goes out as 0 and 150 as 100.
    putDataInt(rec.Info.Data, std::clamp(volume, 0, 100));
    return send(rec, &pc);
}

RemoteResult RemoteControl::RFBRequest(const TVornClient& pc) {
    TClientData rec = command(cmPlugin);
    putPayload(rec.Info.Data, plugin("oremoteserver.dll", tcpPort() + RemoteViewerOffset));
    return viewer(rec, pc);
}
RemoteResult RemoteControl::BRRequest(const TVornClient& pc) {
    TClientData rec = command(cmPlugin);
    putPayload(rec.Info.Data, plugin("brserver.dll", tcpPort() + BrowserOffset));
    return viewer(rec, pc);
}

RemoteResult RemoteControl::viewer(const TClientData& rec, const TVornClient& pc) {
    const RemoteResult result = send(rec, &pc);
    // Remembered by address, so expectsViewer accepts the PC's connection within ReplyWindowMs.
    if (result)
        viewerAsked_.insert(pc.Ip(), clock_.tickMs());
    return result;
}

RemoteResult RemoteControl::AdminLogin(const TVornClient& pc) {
    // Refused unless the PC is idle.
    if (pc.Status() != TClientState::csFree)
        return RemoteResult::refused(refusals::NotIdle);
    return simple(pc, cmAdminLogin);
}

RemoteResult RemoteControl::MessageSend(const TVornClient& pc, const QString& text,
                                        TSendMode mode) {
    TClientData rec = command(cmMessage);
    // putDataText fails when the text does not fit the payload, and nothing is sent then.
    if (!putDataText(rec.Info.Data, text))
        return RemoteResult::refused(refusals::MessageTooLong);
    return send(rec, &pc, mode);
}

RemoteResult RemoteControl::ForwardUrl(const TVornClient& pc, const QString& url, TSendMode mode) {
    // A PC opens what it is sent: only web pages, never a local file or another scheme.
    const QUrl parsed(url, QUrl::StrictMode);
    // The scheme is compared in lower case, so HTTP is accepted. A URL without a host, such as a
    // file URL, is refused.
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return RemoteResult::refused(refusals::UrlNotWeb);
    TClientData rec = command(cmUrl);
    if (!putDataText(rec.Info.Data, url))
        return RemoteResult::refused(refusals::MessageTooLong);
    return send(rec, &pc, mode);
}

RemoteResult RemoteControl::SendFile(const TVornClient& pc, const QString& path, TSendMode mode,
                                     bool run) {
    TFileOffer offer;
    offer.Port = qint32(tcpPort());
    offer.Run = run;
    const QByteArray name = platform::toAnsi(path);
    // Refused when the path takes more than 255 bytes in the ANSI code page, or when it does not
    // come back unchanged, for example because it holds a character that code page lacks.
    if (name.size() > 255 || platform::fromAnsi(name) != path)
        return RemoteResult::refused(refusals::PathTooLong);
    offer.FileName = ShortString<255>::fromBytes(name);
    // The TCP channel serves only the files the server offered.
    tcp_.offerFile(path);
    TClientData rec = command(cmSendFile);
    putPayload(rec.Info.Data, offer);
    return send(rec, &pc, mode);
}

RemoteResult RemoteControl::SendSysInfo(const TVornClient& pc, TSendMode mode) {
    TClientData rec = command(cmSysInfo);
    putDataNumber(rec.Info.Data, tcpPort());
    return send(rec, &pc, mode);
}
RemoteResult RemoteControl::UpdateClient(const TVornClient& pc, TSendMode mode) {
    TClientData rec = command(cmUpdate);
    putDataNumber(rec.Info.Data, tcpPort());
    return send(rec, &pc, mode);
}
RemoteResult RemoteControl::USBProtected(const TVornClient& pc, int value, TSendMode mode) {
    TClientData rec = command(cmUSBProtect);
    // Only the low byte is sent: 0x1FF goes out as 0xFF.
    putDataNumber(rec.Info.Data, quint32(value) & 0xFF);
    return send(rec, &pc, mode);
}
RemoteResult RemoteControl::CloseClient(const TVornClient& pc, TSendMode mode) {
    return simple(pc, cmClose, mode);
}
RemoteResult RemoteControl::Reboot(const TVornClient& pc, TSendMode mode) {
    return simple(pc, cmReboot, mode);
}
RemoteResult RemoteControl::Logoff(const TVornClient& pc, TSendMode mode) {
    return simple(pc, cmLogOff, mode);
}
RemoteResult RemoteControl::ShutDown(const TVornClient& pc, TSendMode mode) {
    return simple(pc, cmShutdown, mode);
}

RemoteResult RemoteControl::SendRestriction(const TVornClient* pc, TSendMode mode) {
    TClientData rec = command(cmSendRestriction);
    putDataNumber(rec.Info.Data, tcpPort());
    return send(rec, pc, mode);
}
RemoteResult RemoteControl::GetRules(const TVornClient* pc) {
    TClientData rec = command(cmRules);
    putDataNumber(rec.Info.Data, tcpPort());
    // Without a PC, the rules request goes to every online PC.
    return send(rec, pc, pc ? smSelected : smOnline);
}

RemoteResult RemoteControl::SyncClient(const TVornClient& pc, bool check) {
    TClientData rec = command(check ? cmSyncCheck : cmSync);
    putDataNumber(rec.Info.Data, tcpPort());
    return send(rec, &pc, smSelected);
}
RemoteResult RemoteControl::SyncAll(bool check) {
    TClientData rec = command(check ? cmSyncCheck : cmSync);
    putDataNumber(rec.Info.Data, tcpPort());
    // Always addressed to all PCs, with no target address.
    return send(rec, nullptr, smAll);
}

RemoteResult RemoteControl::ScreenCapture(TSendMode mode) {
    // Thumbnail request to many PCs. It is remembered under the empty address, so expects()
    // accepts a reply from any PC.
    TClientData rec = command(cmThumbail);
    putDataNumber(rec.Info.Data, tcpPort() + CaptureOffset);
    const RemoteResult result = send(rec, nullptr, mode);
    if (result)
        asked({}, tmThumbail);
    return result;
}

RemoteResult RemoteControl::RunApp(const TVornClient* pc, TSendMode mode, const QString& program,
                                   const QString& parameters) {
    for (const QString& text : {program, parameters}) {
        const QByteArray bytes = platform::toAnsi(text);
        // Program and parameters must each take under 256 bytes in the ANSI code page: 255 is
        // accepted, 256 is refused.
        if (bytes.size() >= 256)
            return RemoteResult::refused(refusals::PathTooLong);
    }
    TAppRun run;
    run.szApp = program;
    run.szParam = parameters;
    TClientData rec = command(cmRun);
    putPayload(rec.Info.Data, run);
    return send(rec, pc, mode);
}

// The disk-protection products take their password from the settings; without one nothing
// goes out, and the operator is told which setting is missing.
RemoteResult RemoteControl::protection(const TVornClient* pc, TCafeCommand cmd,
                                       const QString& password, const QString& missing, bool on,
                                       TSendMode mode) {
    // missing is the refusal text returned to the operator.
    if (password.isEmpty())
        return RemoteResult::refused(missing);
    TClientData rec = command(cmd);
    // The password travels in the WinUser field, cut to 30 characters; ResInt2 carries on as 1 and
    // off as 0.
    rec.Info.WinUser = THostName::fromText(password.left(30));
    rec.Info.ResInt2 = on ? 1 : 0;
    // Only Shadow Defender also gets the drive letters from the settings.
    if (cmd == cmShadow)
        putPayload(rec.Info.Data, TDirs::fromLetters(hub_.settings().ShadowDirs.letters()));
    return send(rec, pc, mode);
}

RemoteResult RemoteControl::TimeFreeze(const TVornClient* pc, bool on, TSendMode mode) {
    return protection(pc, cmTimeFreeze, hub_.settings().TimeFreezePass,
                      QStringLiteral("You must set Timefreeze password from Settings."), on, mode);
}
RemoteResult RemoteControl::DeepFreeze(const TVornClient* pc, bool on, TSendMode mode) {
    return protection(pc, cmDeepFreeze, hub_.settings().DeepFreezePass,
                      QStringLiteral("You must set Deepfreeze password from Settings."), on, mode);
}
RemoteResult RemoteControl::ShadowDefender(const TVornClient* pc, bool on, TSendMode mode) {
    return protection(pc, cmShadow, hub_.settings().ShadowDefenderPass,
                      QStringLiteral("You must set Shadow Defender password from Settings."), on,
                      mode);
}

RemoteResult RemoteControl::ChangeAdmin(const TAdminInfo& info) {
    TClientData rec = command(cmAdminInfo);
    putPayload(rec.Info.Data, info);
    // The admin credentials go to all PCs with no target address.
    return send(rec, nullptr, smAll);
}

RemoteResult RemoteControl::ShutdownClients(TSendMode mode) {
    // Sent with no PC, so with smSelected the empty result comes back and nothing goes out.
    return send(command(cmShutdown), nullptr, mode);
}

} // namespace lanora::server
