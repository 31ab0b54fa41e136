#pragma once

#include "net/payloads.h"
#include "net/tcp_request.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

namespace lanora::clientsim {

// A file a PC fetched from the server over TCP.
struct Fetched {
    net::TransferKind kind = net::TransferKind::Banner;
    QString path;              // the path asked for (file requests), else empty
    qint64 bytes = -1;         // -1: the server had nothing to give, or the transfer broke
    QByteArray sha256;         // of the bytes, in hex
    QByteArray menu;           // the bytes of a menu, which the PC shows its customer
    net::TBannerRecord banner; // a banner: the record the server answered with
    bool ok() const { return bytes >= 0; }
};

// The TCP side of one PC, from its own loopback address: it offers capture replies for the
// server to fetch and fetches what the server tells it to. Everything runs on the event loop.
class PcTcp : public QObject {
    Q_OBJECT
public:
    PcTcp(const QHostAddress& address, const QString& key, QObject* parent = nullptr);
    ~PcTcp() override;

    // Listens on a free port of the PC's address for one download of `content`: the server
    // sends its 9-byte request and gets the length and the compressed bytes. The port, or 0.
    quint16 offer(const QByteArray& content);

    // Asks the server at `server`:`port` for `kind` (a file request names `path`).
    void fetch(const QHostAddress& server, quint16 port, net::TransferKind kind,
               const QString& path = {});

    // Asks the server at `server`:`port` for the content of `banner`: the server answers the
    // record and the content, then closes.
    void fetchBanner(const QHostAddress& server, quint16 port, const net::TBannerRecord& banner);

    // Uploads `body` to the server at `server`:`port` as an order; the server answers nothing.
    void upload(const QHostAddress& server, quint16 port, const QByteArray& body);

    void setKey(const QString& key) { key_ = key; }
    const QList<Fetched>& fetched() const { return fetched_; }
    int pendingCount() const { return pending_; }

Q_SIGNALS:
    void fetchDone(const Fetched& fetched);

private:
    QByteArray request(net::TransferKind kind) const;

    QHostAddress address_;
    QString key_;
    QList<Fetched> fetched_;
    int pending_ = 0;
};

} // namespace lanora::clientsim
