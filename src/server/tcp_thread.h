#pragma once

#include "net/client_data.h"
#include "net/tcp_io.h"
#include "net/tcp_request.h"
#include "server/tcp_main_side.h"
#include "server/tcp_sync_list.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QFile;

namespace lanora::server {

// Everything a request worker needs, copied when the connection is accepted, so that the
// worker never reads an object the main thread may change.
struct TcpRequestSetup {
    net::TCafeKey key;
    qint32 tcpPort = 0;
    QString peer;                         // the PC's address, dotted
    QString version;                      // of the client program at the peer
    QHash<QString, QString> offeredFiles; // the name a PC asks for -> the file served
    QString updateFile;
    QString restrictionsFile;
    QString tempFolder;
    std::shared_ptr<const SyncListFile> syncList;
    int headerTimeoutMs = 60000;
    int stallTimeoutMs = net::TcpStallTimeoutMs; // for every read and write after the header
};

// Serves one accepted connection: reads request headers and answers them, one request per
// connection except after a synchronisation run, which waits for the next request.
class TTcpThread : public QThread {
public:
    // Clients below this version cannot take part in a synchronisation.
    static inline const QString SyncMinimumVersion = QStringLiteral("4.0.40");

    TTcpThread(int fd, TcpRequestSetup setup, TcpMainSide& mainSide, QObject& mainContext);
    ~TTcpThread() override;

    void Stop() { stop_.set(); }
    const QString& peer() const { return setup_.peer; }
    // Whether the connection took a synchronisation request, from any thread.
    bool servesSync() const { return servesSync_.load(); }

protected:
    void run() override;

private:
    bool serve(net::TransferKind kind, const QByteArray& header, net::TcpLink& link);
    void serveBanner(const QByteArray& header, net::TcpLink& link);
    void serveMenu(net::TcpLink& link);
    void serveUpload(net::TcpLink& link);
    bool serveSync(net::TransferKind kind, net::TcpLink& link);
    void sendSyncEntries(QFile& wanted, const QSet<QString>& allowed, net::TcpLink& link);

    template <typename F> auto ask(F question);
    template <typename F> void post(F notice);

    net::StopSignal stop_;
    const int fd_;
    const TcpRequestSetup setup_;
    TcpMainSide& main_;
    QObject& context_;
    quint32 peerIp_ = 0;
    qint64 announcedSyncLength_ = 0;
    std::atomic<bool> servesSync_{false};
};

} // namespace lanora::server
