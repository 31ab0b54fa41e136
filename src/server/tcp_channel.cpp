#include "server/tcp_channel.h"

#include "net/tcp_io.h"
#include "platform/zlib.h"
#include "server/tcp_download.h"
#include "server/tcp_temp_files.h"
#include "server/tcp_thread.h"
#include "server/vorn_class.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QIODevice>

#include <algorithm>

namespace lanora::server {

using sessions::TVornClient;

namespace {

template <typename T> void eraseThread(std::vector<std::unique_ptr<T>>& threads, T* thread) {
    const auto it = std::find_if(threads.begin(), threads.end(),
                                 [thread](const auto& held) { return held.get() == thread; });
    if (it != threads.end())
        threads.erase(it); // waits for the thread's last steps
}

} // namespace

TcpChannel::TcpChannel(TVornClass& hub, platform::HomeFolder home, QObject* parent)
    : QObject(parent), hub_(hub), home_(std::move(home)), tempFolder_(tcpTempFolder()),
      syncList_(std::make_shared<SyncListFile>(tempFolder_)) {}

TcpChannel::~TcpChannel() {
    close();
    queuedDownloads_.clear();
    for (const auto& download : downloads_)
        download->Stop();
    // Whatever is still running is stopped and only finishes its last question to this
    // thread, so the loop ends; without it a worker could wait on a thread that waits on it.
    while (!workers_.empty() || !downloads_.empty()) {
        for (const auto& worker : workers_)
            worker->Stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

// ---- listener ----------------------------------------------------------------------------

bool TcpChannel::start() {
    const qint32 port = hub_.settings().TcpPort;
    if (port < 1 || port > 65535)
        return false;
    if (listening())
        close();
    listenFd_ = net::listenTcp(quint16(port), ListenBacklog);
    if (listenFd_ < 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TcpChannel::acceptPending);
    return true;
}

bool TcpChannel::close() {
    if (!listening())
        return false;
    stopThreads(StopWaitMs);
    notifier_.reset();
    net::closeTcp(listenFd_);
    listenFd_ = -1;
    return true;
}

void TcpChannel::reset() {
    start();
}

void TcpChannel::stopThreads(int boundedWaitMs) {
    for (const auto& worker : workers_)
        worker->Stop();
    const QDeadlineTimer deadline(boundedWaitMs);
    while (!workers_.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

void TcpChannel::acceptPending() {
    while (const auto peer = net::acceptTcp(listenFd_)) {
        // Only PCs the server has heard from over UDP may use the channel.
        TVornClient* client = hub_.VornClients().GetFromIp(peer->ip);
        if (QCoreApplication::closingDown() || !client || workerCount() >= MaxWorkers) {
            net::closeTcp(peer->fd);
            ++stats_.refused;
            continue;
        }
        TcpRequestSetup setup;
        setup.key = net::TCafeKey::fromText(hub_.settings().Key.left(settings::KeyLength));
        setup.tcpPort = hub_.settings().TcpPort;
        setup.peer = peer->ip;
        setup.version = client->Version();
        setup.offeredFiles = offeredFiles_;
        setup.updateFile = updateFile_;
        setup.restrictionsFile = home_.file(platform::files::Restrictions);
        setup.tempFolder = tempFolder_;
        setup.syncList = syncList_;
        setup.headerTimeoutMs = headerTimeoutMs_;
        setup.stallTimeoutMs = stallTimeoutMs_;
        workers_.push_back(
            std::make_unique<TTcpThread>(peer->fd, std::move(setup), mainSide(), *this));
        workers_.back()->start();
        ++stats_.accepted;
    }
}

TVornClient* TcpChannel::clientAt(quint32 peerIp) const {
    return hub_.VornClients().GetFromIp(QHostAddress(peerIp).toString());
}

// ---- offers and downloads ----------------------------------------------------------------

void TcpChannel::offerFile(const QString& path) {
    offerFileAs(path, path);
}

void TcpChannel::offerFileAs(const QString& name, const QString& path) {
    if (!name.isEmpty() && !path.isEmpty())
        offeredFiles_.insert(name, path);
}

void TcpChannel::setUpdateFile(const QString& path) {
    updateFile_ = path;
}

void TcpChannel::startDownload(TVornClient& client, int port, net::TThreadMode mode) {
    if (port < 1 || port > 65535)
        return;
    if (downloadCount() >= MaxDownloads && queuedDownloadCount() >= MaxQueuedDownloads) {
        ++stats_.downloadsDropped;
        return;
    }
    queuedDownloads_.push_back({client.Ip(), quint16(port), mode});
    startQueuedDownloads();
}

void TcpChannel::startQueuedDownloads() {
    while (!queuedDownloads_.empty() && downloadCount() < MaxDownloads &&
           !QCoreApplication::closingDown()) {
        const QueuedDownload next = queuedDownloads_.front();
        queuedDownloads_.pop_front();
        downloads_.push_back(std::make_unique<TDownloadThread>(
            next.address, next.port, next.mode, tempFolder_, mainSide(), *this, stallTimeoutMs_));
        downloads_.back()->start();
    }
}

void TcpChannel::downloadProgress(int code, qint64 value) {
    Q_EMIT progress(code, value);
}

void TcpChannel::downloadDone(const QString& address, net::TThreadMode mode, QIODevice* data,
                              qint64 sent, qint64 received) {
    hub_.addTCPSent(quint32(sent));
    hub_.addTCPRecv(quint32(received));
    TVornClient* client = hub_.VornClients().GetFromIp(address);
    if (!client || !data)
        return;
    const QByteArray raw = data->readAll();
    // Captures usually come compressed; data that does not inflate is delivered as it came.
    const QByteArray bytes = platform::zInflate(raw, net::MaxDownloadBytes).value_or(raw);
    switch (mode) {
    case net::tmScreen:
        Q_EMIT progress(ProgressEnd, 0);
        Q_EMIT onScreenCaptured(client, bytes);
        break;
    case net::tmApplist:
        Q_EMIT onAppList(client, bytes);
        break;
    case net::tmRestrictions:
        Q_EMIT onRestrictionsCapture(client, bytes);
        break;
    case net::tmThumbail:
        Q_EMIT onThumbail(client, bytes);
        break;
    case net::tmPortInfo:
        Q_EMIT onPortInfoCaptured(client, bytes);
        break;
    case net::tmVisited:
        Q_EMIT onVisitedCapture(client, bytes);
        break;
    case net::tmSoftwareList:
        Q_EMIT onSoftwareList(client, bytes);
        break;
    case net::tmWebCam:
        Q_EMIT onWebcam(client, bytes);
        break;
    case net::tmThumbnail:
        Q_EMIT onThumbnailCaptured(client, bytes);
        break;
    case net::tmDir:
        Q_EMIT onDir(client, bytes);
        break;
    case net::tmSysInfo:
    default:
        break;
    }
}

void TcpChannel::downloadFinished(TDownloadThread* download) {
    eraseThread(downloads_, download);
    startQueuedDownloads();
}

// ---- questions from the workers ----------------------------------------------------------

bool TcpChannel::orderingEnabled() {
    return hub_.settings().Ordering;
}

bool TcpChannel::serviceBannersAllowed() {
    return providers_.serviceBannersAllowed();
}

QByteArray TcpChannel::bannerContent(const net::TBannerRecord& banner) {
    return providers_.bannerContent(banner);
}

QByteArray TcpChannel::menu(quint32 peerIp, const QByteArray& start) {
    QByteArray block = start;
    if (TVornClient* client = clientAt(peerIp))
        Q_EMIT onCafe(client, block);
    return block;
}

void TcpChannel::orderArrived(quint32 peerIp, const QByteArray& order) {
    Q_EMIT onOrder(clientAt(peerIp), order);
}

// A PC has one synchronisation connection at a time; stopping it ends its run the way a
// closed connection does, so the PC is asked for a fresh check as after any run.
bool TcpChannel::stopSync(const TVornClient& client) {
    for (const auto& worker : workers_) {
        if (worker->peer() == client.Ip() && worker->servesSync()) {
            worker->Stop();
            return true;
        }
    }
    return false;
}

// ---- notices from the workers ------------------------------------------------------------

void TcpChannel::notice(TcpNotice code, quint32 peerIp) {
    switch (code) {
    case TcpNotice::HeaderIncomplete:
        ++stats_.incompleteHeaders;
        return;
    case TcpNotice::LengthRefused:
        ++stats_.lengthsRefused;
        return;
    default:
        break;
    }
    TVornClient* client = clientAt(peerIp);
    if (!client)
        return;
    switch (code) {
    case TcpNotice::SyncRunEnded:
        providers_.syncClient(*client, true);
        break;
    case TcpNotice::SyncSending:
        Q_EMIT onSyncStatus(client, 0, -1);
        break;
    case TcpNotice::SyncSent:
        Q_EMIT onSyncStatus(client, 0, -2);
        break;
    case TcpNotice::WrongKey:
        client->setSyncing(false);
        Q_EMIT onSyncStatus(client, 0, -3);
        break;
    case TcpNotice::SyncClientTooOld:
        client->setSyncing(false);
        Q_EMIT onSyncStatus(client, 0, -4);
        break;
    default:
        break;
    }
}

void TcpChannel::syncCheckEnded(quint32 peerIp, quint32 length) {
    TVornClient* client = clientAt(peerIp);
    if (!client)
        return;
    client->setSyncing(false);
    client->setNeedSync(length > 0);
    providers_.recomputeSyncing();
    Q_EMIT onSync(client, 0, length);
}

void TcpChannel::syncProgress(quint32 peerIp, qint64 size, qint64 read) {
    if (TVornClient* client = clientAt(peerIp))
        Q_EMIT onSyncStatus(client, size, read);
}

void TcpChannel::connectionCounted(qint64 received, qint64 sent) {
    hub_.addTCPRecv(quint32(received));
    hub_.addTCPSent(quint32(sent));
}

void TcpChannel::workerFinished(TTcpThread* worker) {
    eraseThread(workers_, worker);
}

} // namespace lanora::server
