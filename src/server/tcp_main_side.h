#pragma once

#include "net/enums.h"
#include "net/payloads.h"

#include <QByteArray>

class QIODevice;

namespace lanora::server {

class TTcpThread;
class TDownloadThread;

// What a worker tells the main thread about a connection. The values are the codes the
// status trace has always shown.
enum class TcpNotice : int {
    SyncRunEnded = 5,
    SyncSending = 6,
    SyncSent = 7,
    WrongKey = 9,
    HeaderIncomplete = 10,
    SyncClientTooOld = 11,
    // A peer announced a length beyond its bound; the connection was closed.
    LengthRefused = 12,
};

// Progress of a screen download, for the main window's progress display.
enum TcpProgress : int { ProgressStart = 0x600, ProgressStep = 0x601, ProgressEnd = 0x602 };

// The main thread as the TCP workers see it. Every call runs on the main thread: the
// questions (the first group) block the worker until they are answered, the notices are
// posted and keep the order in which a worker sent them.
class TcpMainSide {
public:
    virtual ~TcpMainSide() = default;

    virtual bool orderingEnabled() = 0;
    virtual bool serviceBannersAllowed() = 0;
    // The content of a service banner; empty when there is none.
    virtual QByteArray bannerContent(const net::TBannerRecord& banner) = 0;
    // The menu block, `start` being what it begins with (the server's TCP port).
    virtual QByteArray menu(quint32 peerIp, const QByteArray& start) = 0;
    virtual void orderArrived(quint32 peerIp, const QByteArray& order) = 0;
    virtual void downloadProgress(int code, qint64 value) = 0;
    // `data` is null when the download did not complete.
    virtual void downloadDone(const QString& address, net::TThreadMode mode, QIODevice* data,
                              qint64 sent, qint64 received) = 0;

    virtual void notice(TcpNotice code, quint32 peerIp) = 0;
    virtual void syncCheckEnded(quint32 peerIp, quint32 length) = 0;
    virtual void syncProgress(quint32 peerIp, qint64 size, qint64 read) = 0;
    virtual void connectionCounted(qint64 received, qint64 sent) = 0;
    virtual void workerFinished(TTcpThread* worker) = 0;
    virtual void downloadFinished(TDownloadThread* download) = 0;
};

} // namespace lanora::server
