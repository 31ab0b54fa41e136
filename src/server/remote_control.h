#pragma once

#include "net/client_data.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "sessions/vorn_client.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace lanora::server {

class TVornClass;
class TcpChannel;

// What a remote command came to: sent to at least one PC, or not; a refusal says why nothing
// was sent, in the words the operator sees.
struct RemoteResult {
    bool sent = false;
    QString refusal;

    static RemoteResult refused(const QString& why) { return {false, why}; }
    explicit operator bool() const { return sent; }
};

// The texts of the refusals.
namespace refusals {
inline const QString PathTooLong = QStringLiteral("Path too long");
inline const QString MessageTooLong =
    QStringLiteral("The message is too long: at most 1024 bytes reach a PC.");
inline const QString UrlNotWeb = QStringLiteral("Only http and https addresses can be forwarded.");
inline const QString NotIdle = QStringLiteral("Admin Login needs a PC at its lock screen.");
} // namespace refusals

// The commands that control the client PCs from the desk. Each builds its datagram from an
// empty record and hands it to the send path: to the given PC for smSelected, otherwise to
// the group of the send mode. Replies arrive as the hub's and the TCP channel's events.
class RemoteControl {
public:
    RemoteControl(TVornClass& hub, TcpChannel& tcp, const platform::Clock& clock)
        : hub_(hub), tcp_(tcp), clock_(clock) {}

    // A PC's capture offer is fetched only when it answers a request this desk made of it
    // (or of its group) in the last minutes: nothing a PC sends by itself opens a window.
    static constexpr qint64 ReplyWindowMs = 3 * 60 * 1000;
    bool expects(const sessions::TVornClient& pc, net::TThreadMode mode) const;
    // A viewer answer starts a program that gets the server's key: only for a PC this desk
    // asked to start its viewer side in the last minutes.
    bool expectsViewer(const sessions::TVornClient& pc) const;

    // Captures: the PC offers its reply and the TCP channel fetches it.
    RemoteResult CaptureScreen(const sessions::TVornClient& pc);
    RemoteResult CaptureThumbnail(const sessions::TVornClient& pc);
    RemoteResult CaptureApplist(const sessions::TVornClient& pc);
    RemoteResult CaptureSoftwareList(const sessions::TVornClient& pc);
    RemoteResult CaptureVisited(const sessions::TVornClient& pc);
    RemoteResult CaptureSocketInfo(const sessions::TVornClient& pc);
    RemoteResult GetRestriction(const sessions::TVornClient& pc);
    RemoteResult ClearVisitedWeb(const sessions::TVornClient& pc);

    // Windows to close, by handle: as many records as the list needs, in the order given.
    RemoteResult TerminateApp(const sessions::TVornClient& pc, const QList<quint32>& handles);
    RemoteResult TerminateAll(const sessions::TVornClient& pc);
    RemoteResult TerminateActiveApp(const sessions::TVornClient& pc);

    RemoteResult RequestVolume(const sessions::TVornClient& pc);
    RemoteResult SetVolume(const sessions::TVornClient& pc, int volume); // 0..100
    RemoteResult RFBRequest(const sessions::TVornClient& pc);
    RemoteResult BRRequest(const sessions::TVornClient& pc);
    // Sent only to a PC at its lock screen.
    RemoteResult AdminLogin(const sessions::TVornClient& pc);

    RemoteResult MessageSend(const sessions::TVornClient& pc, const QString& text,
                             net::TSendMode mode);
    RemoteResult ForwardUrl(const sessions::TVornClient& pc, const QString& url,
                            net::TSendMode mode);
    // Offers the server's file `path` to the PC, which fetches it by that path.
    RemoteResult SendFile(const sessions::TVornClient& pc, const QString& path, net::TSendMode mode,
                          bool run);
    RemoteResult SendSysInfo(const sessions::TVornClient& pc, net::TSendMode mode);
    RemoteResult UpdateClient(const sessions::TVornClient& pc, net::TSendMode mode);
    RemoteResult USBProtected(const sessions::TVornClient& pc, int value, net::TSendMode mode);
    RemoteResult CloseClient(const sessions::TVornClient& pc, net::TSendMode mode);
    RemoteResult Reboot(const sessions::TVornClient& pc, net::TSendMode mode);
    RemoteResult Logoff(const sessions::TVornClient& pc, net::TSendMode mode);
    RemoteResult ShutDown(const sessions::TVornClient& pc, net::TSendMode mode);
    // Tells `pc` (smSelected) or every PC (smAll) to fetch and apply "restrictions.dat".
    RemoteResult SendRestriction(const sessions::TVornClient* pc, net::TSendMode mode);
    // Tells `pc`, or with none every PC in session, to fetch the web filter's rule files.
    RemoteResult GetRules(const sessions::TVornClient* pc);
    // SyncClient: asks `pc` for a synchronisation check (`check`) or run over TCP.
    RemoteResult SyncClient(const sessions::TVornClient& pc, bool check);
    // SyncAll: the same to every PC.
    RemoteResult SyncAll(bool check);

    // Group senders: to `pc` for smSelected (nobody without one), else to the mode's group.
    RemoteResult ScreenCapture(net::TSendMode mode);
    RemoteResult RunApp(const sessions::TVornClient* pc, net::TSendMode mode,
                        const QString& program, const QString& parameters);
    RemoteResult TimeFreeze(const sessions::TVornClient* pc, bool on, net::TSendMode mode);
    RemoteResult DeepFreeze(const sessions::TVornClient* pc, bool on, net::TSendMode mode);
    RemoteResult ShadowDefender(const sessions::TVornClient* pc, bool on, net::TSendMode mode);
    RemoteResult ChangeAdmin(const net::TAdminInfo& info);
    RemoteResult ShutdownClients(net::TSendMode mode);

private:
    RemoteResult send(net::TClientData rec, const sessions::TVornClient* pc,
                      net::TSendMode mode = net::smSelected);
    RemoteResult capture(const sessions::TVornClient& pc, net::TCafeCommand command);
    RemoteResult viewer(const net::TClientData& rec, const sessions::TVornClient& pc);
    RemoteResult simple(const sessions::TVornClient& pc, net::TCafeCommand command,
                        net::TSendMode mode = net::smSelected);
    RemoteResult protection(const sessions::TVornClient* pc, net::TCafeCommand command,
                            const QString& password, const QString& missing, bool on,
                            net::TSendMode mode);
    quint32 tcpPort() const;
    void asked(const QString& ip, net::TThreadMode mode);

    TVornClass& hub_;
    TcpChannel& tcp_;
    const platform::Clock& clock_;
    // When a reply of each kind was last asked for, by PC address (empty: a group).
    QHash<std::pair<QString, int>, qint64> asked_;
    QHash<QString, qint64> viewerAsked_; // by PC address
};

} // namespace lanora::server
