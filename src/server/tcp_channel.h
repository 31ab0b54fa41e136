#pragma once

#include "net/enums.h"
#include "net/payloads.h"
#include "net/tcp_io.h"
#include "platform/paths.h"
#include "server/tcp_main_side.h"
#include "server/tcp_sync_list.h"
#include "sessions/vorn_client.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace lanora::server {

class TVornClass;
class TTcpThread;
class TDownloadThread;

// The TCP side of the server: the listener on the server's TCP port with one worker per
// accepted request, and the capture downloads from the client PCs. Lives on the main
// thread; the workers reach it only through TcpMainSide, whose calls run here.
class TcpChannel : public QObject, private TcpMainSide {
    Q_OBJECT
public:
    static constexpr int ListenBacklog = 5;
    // Further connections are closed at accept while this many workers run.
    static constexpr int MaxWorkers = 64;
    // Captures fetched at once; further offers wait their turn, and beyond this many waiting
    // ones are dropped. A group capture of a large café still reaches every PC.
    static constexpr int MaxDownloads = 32;
    static constexpr int MaxQueuedDownloads = 256;
    // A connection must deliver a complete request header within this time.
    static constexpr int HeaderTimeoutMs = 60000;
    static constexpr int StopWaitMs = 15000;

    // Main-thread work that other parts of the server provide. Until they do: no service
    // banners, and a finished synchronisation run asks for nothing more.
    struct Providers {
        std::function<bool()> serviceBannersAllowed = [] { return false; };
        // The content of a service banner; empty when there is none.
        std::function<QByteArray(const net::TBannerRecord&)> bannerContent =
            [](const net::TBannerRecord&) { return QByteArray(); };
        // A synchronisation run ended: check the client again.
        std::function<void(sessions::TVornClient&, bool check)> syncClient =
            [](sessions::TVornClient&, bool) {};
        // The server's own synchronising flag, recomputed over every client.
        std::function<void()> recomputeSyncing = [] {};
    };

    struct Stats {
        quint64 accepted = 0;
        quint64 refused = 0;           // strangers and connections beyond MaxWorkers
        quint64 incompleteHeaders = 0; // including headers that took too long
        quint64 lengthsRefused = 0;    // announced lengths beyond their bound
        quint64 downloadsDropped = 0;  // offers beyond the running and waiting downloads
    };

    TcpChannel(TVornClass& hub, platform::HomeFolder home, QObject* parent = nullptr);
    ~TcpChannel() override;

    Providers& providers() { return providers_; }

    // Opens the listener on the server's TCP port (closing an open one first).
    bool start();
    // Stops the workers (bounded wait) and closes the listener; false when none was open.
    bool close();
    // The server's stop path: a fresh listener, so that a later start finds it ready.
    void reset();
    // Tells every worker to stop and runs the event loop until all ended or the time is up.
    void stopThreads(int boundedWaitMs = StopWaitMs);

    // SyncStop: stops the first synchronisation transfer of `client`; false when none runs.
    bool stopSync(const sessions::TVornClient& client);

    // A client offered a capture on `port`: fetch it.
    void startDownload(sessions::TVornClient& client, int port, net::TThreadMode mode);

    // Files PCs may fetch by name or as a banner: only those the server offered. A file
    // offered by its path is asked for by that path; offerFileAs() serves `path` under the
    // name the PCs know it by.
    void offerFile(const QString& path);
    void offerFileAs(const QString& name, const QString& path);
    const QString& UpdateFile() const { return updateFile_; }
    void setUpdateFile(const QString& path);

    SyncListFile& syncList() { return *syncList_; }

    // For connections accepted and downloads started from now on.
    void setHeaderTimeoutMs(int ms) { headerTimeoutMs_ = ms; }
    void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }
    bool listening() const { return listenFd_ >= 0; }
    int workerCount() const { return int(workers_.size()); }
    int downloadCount() const { return int(downloads_.size()); }
    int queuedDownloadCount() const { return int(queuedDownloads_.size()); }
    const Stats& stats() const { return stats_; }

Q_SIGNALS:
    void onScreenCaptured(sessions::TVornClient* client, const QByteArray& data);
    void onAppList(sessions::TVornClient* client, const QByteArray& data);
    void onRestrictionsCapture(sessions::TVornClient* client, const QByteArray& data);
    void onThumbail(sessions::TVornClient* client, const QByteArray& data);
    void onPortInfoCaptured(sessions::TVornClient* client, const QByteArray& data);
    void onVisitedCapture(sessions::TVornClient* client, const QByteArray& data);
    void onSoftwareList(sessions::TVornClient* client, const QByteArray& data);
    void onWebcam(sessions::TVornClient* client, const QByteArray& data);
    void onThumbnailCaptured(sessions::TVornClient* client, const QByteArray& data);
    void onDir(sessions::TVornClient* client, const QByteArray& data);
    // An order arrived; the client is null when its address is not in the list.
    void onOrder(sessions::TVornClient* client, const QByteArray& order);
    // The menu is wanted: append it to `menu`, which already holds the server's TCP port.
    // Connect directly only.
    void onCafe(sessions::TVornClient* client, QByteArray& menu);
    void onSync(sessions::TVornClient* client, qint64 value, qint64 length);
    void onSyncStatus(sessions::TVornClient* client, qint64 size, qint64 read);
    // Screen download progress: ProgressStart (value = total), ProgressStep (bytes so far),
    // ProgressEnd (0).
    void progress(int code, qint64 value);

private:
    struct QueuedDownload {
        QString address;
        quint16 port;
        net::TThreadMode mode;
    };

    void acceptPending();
    void startQueuedDownloads();
    TcpMainSide& mainSide() { return *this; }
    sessions::TVornClient* clientAt(quint32 peerIp) const;

    bool orderingEnabled() override;
    bool serviceBannersAllowed() override;
    QByteArray bannerContent(const net::TBannerRecord& banner) override;
    QByteArray menu(quint32 peerIp, const QByteArray& start) override;
    void orderArrived(quint32 peerIp, const QByteArray& order) override;
    void downloadProgress(int code, qint64 value) override;
    void downloadDone(const QString& address, net::TThreadMode mode, QIODevice* data, qint64 sent,
                      qint64 received) override;
    void notice(TcpNotice code, quint32 peerIp) override;
    void syncCheckEnded(quint32 peerIp, quint32 length) override;
    void syncProgress(quint32 peerIp, qint64 size, qint64 read) override;
    void connectionCounted(qint64 received, qint64 sent) override;
    void workerFinished(TTcpThread* worker) override;
    void downloadFinished(TDownloadThread* download) override;

    TVornClass& hub_;
    const platform::HomeFolder home_;
    const QString tempFolder_;
    Providers providers_;
    std::shared_ptr<SyncListFile> syncList_;

    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<TTcpThread>> workers_;
    std::vector<std::unique_ptr<TDownloadThread>> downloads_;
    std::deque<QueuedDownload> queuedDownloads_;

    QHash<QString, QString> offeredFiles_; // the name a PC asks for -> the file served
    QString updateFile_;
    int headerTimeoutMs_ = HeaderTimeoutMs;
    int stallTimeoutMs_ = net::TcpStallTimeoutMs;
    Stats stats_;
};

} // namespace lanora::server
