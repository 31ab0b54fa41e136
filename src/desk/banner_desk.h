#pragma once

#include "desk/local_banners.h"
#include "net/payloads.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace lanora::server {
class TcpChannel;
struct ServerHooks;
} // namespace lanora::server
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;

// The service banner the PCs are shown now: a row of the `Banners` table held in memory,
// with the hand-outs since it was loaded (`FReklam`).
struct ServiceBanner {
    QString Cmd; // "BANNER" once a row was loaded
    QString Name;
    QString URL;
    QString Desc;
    qint32 Period = 0;
    qint32 SUM = 0;
    platform::TDateTime GetDate = 0;
    platform::TDateTime ExpireDate = 0;
    platform::TDateTime StartTime = 0;
    platform::TDateTime EndTime = 0;
    bool Active = false;
    quint32 Total = 0;
    QByteArray strm; // the picture
};

// The banners the client PCs show at their lock screens: the answer to a PC's banner request
// from the operator's own banners or from the service banners of the `Banners` table, the
// rotation of the current service banner, and the content the TCP channel serves for it.
class BannerDesk : public QObject {
    Q_OBJECT
public:
    // Client versions up to this one (compared as text) show only service banners.
    inline static const QString ServiceOnlyUpTo = QStringLiteral("3.1.01");
    // Out of 100 draws, this many below go to the service pool although local banners exist.
    static constexpr int ServiceDraws = 51;
    // The longest a PC shows a local banner, in seconds.
    static constexpr quint32 MaxLocalInterval = 60;

    explicit BannerDesk(ServerRuntime& rt, QObject* parent = nullptr);

    // Answers the PCs' banner requests and reloads the service banner through `hooks`, and
    // lets `tcp` serve the service banners' content.
    void bind(server::TcpChannel& tcp, server::ServerHooks& hooks);

    // The draw in 0..99 that chooses between the pools; random unless a test sets it.
    void setDraw(std::function<int()> draw) { draw_ = std::move(draw); }

    // A PC asked for a banner; its last record is already its `FBanner`. The record sent,
    // or nothing when nothing could be sent.
    std::optional<net::TBannerRecord> answer(sessions::TVornClient& client);
    std::optional<net::TBannerRecord> answerLocal(sessions::TVornClient& client);
    net::TBannerRecord answerService(sessions::TVornClient& client);

    // Moves to the next active service banner after the current one, adding the current
    // one's hand-outs to its `DTotal`. A failure is logged and the current banner kept.
    // Restarts the rotation timer.
    void reload();
    // Adds the current service banner's hand-outs so far to its `DTotal`.
    bool flush();
    // The server stops: no more rotation, and the hand-outs are kept.
    void stop();
    // The rotation interval follows the setting when it changed.
    void followInterval();

    const ServiceBanner& service() const { return current_; }
    // Whether the TCP channel may serve service banners (`CanReklam`).
    bool serviceAllowed() const { return canReklam_; }
    // The content of the service banner a PC names: the current one's picture, or the
    // picture of the active row of that name; empty when there is none.
    QByteArray content(const net::TBannerRecord& banner);
    LocalBanners& local() { return local_; }
    const QTimer& rotationTimer() const { return timer_; }

private:
    std::optional<ServiceBanner> nextServiceBanner();
    void logError(const sessions::TVornClient* client, const QString& szProc,
                  const QString& message);
    bool send(sessions::TVornClient& client, const net::TBannerRecord& record);
    void startTimer();

    ServerRuntime& rt_;
    LocalBanners local_;
    server::TcpChannel* tcp_ = nullptr;
    std::function<int()> draw_;
    ServiceBanner current_;
    bool canReklam_ = false;
    bool rotating_ = false; // between the first load and the stop
    QTimer timer_;
};

} // namespace lanora::desk
