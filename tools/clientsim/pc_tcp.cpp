/*
 * Gives one PC its TCP side, always from the PC's own address. offer opens a one-shot listener
 * that serves compressed content to the first client once it has sent a request record. fetch and
 * fetchBanner send a keyed transfer request, gather the answer and turn it into a Fetched entry,
 * with the size and SHA-256 of the body. That entry is kept in fetched_ and announced by
 * fetchDone, and pending_ counts fetches still open. upload sends a request, a length and a body,
 * and reads nothing back.
 */
#include "clientsim/pc_tcp.h"

#include "net/cafe_record.h"
#include "net/payloads.h"
#include "platform/zlib.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace lanora::clientsim {

namespace {

// A listener nobody connects to is closed after this long.
constexpr int OfferLifetimeMs = 60'000;

} // namespace

PcTcp::PcTcp(const QHostAddress& address, const QString& key, QObject* parent)
    : QObject(parent), address_(address), key_(key) {}

PcTcp::~PcTcp() = default;

quint16 PcTcp::offer(const QByteArray& content) {
    auto* listener = new QTcpServer(this);
    // Port 0 lets the system choose a free port, which is returned. A failed listen returns 0.
    if (!listener->listen(address_, 0)) {
        delete listener;
        return 0;
    }
    const QByteArray packed = platform::zCompress(content);
    const QByteArray answer = net::lengthPrefix(qint32(packed.size())) + packed;
    QTimer::singleShot(OfferLifetimeMs, listener, &QObject::deleteLater);
    // listener->close() on the first connection refuses every later one. The socket is made the
    // listener's child, so deleting the listener after the disconnect also deletes the socket.
    connect(listener, &QTcpServer::newConnection, listener, [listener, answer] {
        QTcpSocket* socket = listener->nextPendingConnection();
        listener->close();
        socket->setParent(listener);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, request, answer] {
            request->append(socket->readAll());
            // Waits until a whole request record has arrived; its content is not checked.
            if (request->size() < net::TTransferOffer::RecordSize || !socket->isOpen())
                return;
            socket->write(answer);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, listener, &QObject::deleteLater);
    });
    return listener->serverPort();
}

void PcTcp::fetch(const QHostAddress& server, quint16 port, net::TransferKind kind,
                  const QString& path) {
    auto* socket = new QTcpSocket(this);
    socket->bind(address_, 0);
    ++pending_;
    auto received = std::make_shared<QByteArray>();
    // finish is connected to disconnected, errorOccurred and the 60-second timer, and more than
    // one may fire. The shared flag keeps a single Fetched entry and keeps pending_ right.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [this, socket, received, finished, kind, path] {
        if (*finished)
            return;
        *finished = true;
        Fetched f;
        f.kind = kind;
        f.path = path;
        const auto length = net::readLengthPrefix(*received);
        // A body is taken only when the 4-byte prefix gives a length of 0 or more and all of that
        // many bytes arrived. Otherwise bytes stays -1, and the entry counts as failed.
        if (length && *length >= 0 && received->size() - 4 >= *length) {
            const QByteArray body = received->mid(4, *length);
            f.bytes = body.size();
            f.sha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
            if (kind == net::TransferKind::Menu)
                f.menu = body;
        }
        fetched_.append(f);
        --pending_;
        socket->deleteLater();
        Q_EMIT fetchDone(f);
    };
    connect(socket, &QTcpSocket::connected, socket, [this, socket, kind, path] {
        net::TTransferRequest request;
        request.Key = net::ShortString<30>::fromText(key_);
        request.Kind = quint8(kind);
        // A path too long for Data is not sent. The request is not written, and the fetch ends
        // through the close or the timer with bytes -1.
        if (!path.isEmpty() && !net::putDataText(request.Data, path))
            socket->abort();
        else
            socket->write(request.encode());
    });
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, finish] {
        received->append(socket->readAll());
        const auto length = net::readLengthPrefix(*received);
        // A whole answer is there, or the server has nothing: no need to wait for the close.
        if (length && (*length < 0 || received->size() - 4 >= *length))
            finish();
        else if (received->size() > net::MaxDownloadBytes)
            socket->abort();
    });
    connect(socket, &QTcpSocket::disconnected, socket, finish);
    connect(socket, &QTcpSocket::errorOccurred, socket, finish);
    QTimer::singleShot(OfferLifetimeMs, socket, finish);
    socket->connectToHost(server, port);
}

void PcTcp::fetchBanner(const QHostAddress& server, quint16 port,
                        const net::TBannerRecord& banner) {
    using net::TBannerRecord;
    auto* socket = new QTcpSocket(this);
    socket->bind(address_, 0);
    ++pending_;
    auto received = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    const auto finish = [this, socket, received, finished, banner] {
        if (*finished)
            return;
        *finished = true;
        Fetched f;
        f.kind = net::TransferKind::Banner;
        // The banner asked for stands until the server's record arrives and replaces it.
        f.banner = banner;
        f.path = banner.Name.text();
        if (received->size() >= TBannerRecord::RecordSize) {
            f.banner = TBannerRecord::decode(received->first(TBannerRecord::RecordSize));
            const QByteArray body = received->sliced(TBannerRecord::RecordSize);
            // Only a body of exactly the size in the server's record counts. Extra or missing
            // bytes leave bytes at -1.
            if (body.size() == qsizetype(f.banner.Size)) {
                f.bytes = body.size();
                f.sha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
            }
        }
        fetched_.append(f);
        --pending_;
        socket->deleteLater();
        Q_EMIT fetchDone(f);
    };
    connect(socket, &QTcpSocket::connected, socket, [this, socket, banner] {
        net::TTransferRequest request;
        request.Key = net::ShortString<30>::fromText(key_);
        request.Kind = quint8(net::TransferKind::Banner);
        net::putPayload(request.Data, banner);
        socket->write(request.encode());
    });
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, finish] {
        received->append(socket->readAll());
        if (received->size() < TBannerRecord::RecordSize)
            return;
        const qint64 size = TBannerRecord::decode(received->first(TBannerRecord::RecordSize)).Size;
        // The size comes from the record the server sent, so the limit is checked before the body
        // is awaited.
        if (size > net::MaxDownloadBytes)
            socket->abort();
        else if (received->size() - TBannerRecord::RecordSize >= size)
            finish();
    });
    connect(socket, &QTcpSocket::disconnected, socket, finish);
    connect(socket, &QTcpSocket::errorOccurred, socket, finish);
    QTimer::singleShot(OfferLifetimeMs, socket, finish);
    socket->connectToHost(server, port);
}

// Each request carries the PC's current key, so a setKey takes effect on the next transfer.
QByteArray PcTcp::request(net::TransferKind kind) const {
    net::TTransferRequest request;
    request.Key = net::ShortString<30>::fromText(key_);
    request.Kind = quint8(kind);
    return request.encode();
}

void PcTcp::upload(const QHostAddress& server, quint16 port, const QByteArray& body) {
    auto* socket = new QTcpSocket(this);
    socket->bind(address_, 0);
    // Request, length and body leave in one write, once connected.
    const QByteArray all =
        request(net::TransferKind::Upload) + net::lengthPrefix(qint32(body.size())) + body;
    connect(socket, &QTcpSocket::connected, socket, [socket, all] {
        socket->write(all);
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    // The socket is deleted on close or error, or after a minute at most.
    QTimer::singleShot(OfferLifetimeMs, socket, &QObject::deleteLater);
    socket->connectToHost(server, port);
}

} // namespace lanora::clientsim
