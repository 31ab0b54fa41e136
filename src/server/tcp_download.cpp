/*
 * Fetches one peer's data on its own thread. It creates a temporary file, connects and sends the
 * request for its tag, then reads a 4-byte length and exactly that many bytes into the file. Every
 * outcome after the connection is made ends in one blocking downloadDone call, which gets the file
 * or null. run then posts downloadFinished. Progress is reported only for the screen tag. Stop
 * sets the signal that the connect and link calls are given.
 */
#include "server/tcp_download.h"

#include "net/tcp_request.h"
#include "server/tcp_temp_files.h"

#include <QMetaObject>

#include <array>

namespace lanora::server {

TDownloadThread::TDownloadThread(QString address, quint16 port, net::TThreadMode tag,
                                 QString tempFolder, TcpMainSide& mainSide, QObject& mainContext,
                                 int stallTimeoutMs)
    : FAddress(std::move(address)), FPort(port), FTag(tag), tempFolder_(std::move(tempFolder)),
      stallTimeoutMs_(stallTimeoutMs), main_(mainSide), context_(mainContext) {}

// Stop comes before wait so that run, whose connect and link calls are given the signal, can end
// and let wait return.
TDownloadThread::~TDownloadThread() {
    Stop();
    wait();
}

void TDownloadThread::run() {
    qint64 sent = 0;
    qint64 received = 0;
    download(sent, received);
    // This is posted after download has returned, so by the time the main side hears of it the
    // temporary file has been removed and the counts are final.
    QMetaObject::invokeMethod(
        &context_, [this] { main_.downloadFinished(this); }, Qt::QueuedConnection);
}

void TDownloadThread::download(qint64& sent, qint64& received) {
    // Without a temporary file, or later without a connection, no downloadDone is sent; only
    // downloadFinished follows.
    const auto temp = TempFile::create(tempFolder_, TempFile::Naming::Download);
    if (!temp)
        return;
    const int fd = net::connectTcp(FAddress, FPort, ConnectTimeoutMs, stop_);
    if (fd < 0)
        return;
    net::TcpLink link(fd, stop_, stallTimeoutMs_);
    // The bytes moved count whatever becomes of the download.
    const auto finish = [&](QIODevice* data) {
        sent = link.sent();
        received = link.received();
        // This call blocks until downloadDone returns. The temporary file, passed as `data`, is
        // removed when download returns, so it stays open and present for the whole of the main
        // thread's call.
        QMetaObject::invokeMethod(
            &context_,
            [this, data, s = sent, r = received] {
                main_.downloadDone(FAddress, FTag, data, s, r);
            },
            Qt::BlockingQueuedConnection);
    };
    const QByteArray request = net::downloadRequest(FTag);
    if (link.sendAll(request) != request.size() || stop_.isSet())
        return finish(nullptr);
    const auto length = net::readLengthPrefix(link.recvExact(4));
    // A missing prefix, a zero length or NotAvailable all mean there is nothing to take. Each is
    // reported like a failure, with null data.
    if (!length || *length == 0 || *length == net::NotAvailable)
        return finish(nullptr);
    if (!net::lengthAccepted(*length, net::MaxDownloadBytes)) {
        QMetaObject::invokeMethod(
            &context_, [this] { main_.notice(TcpNotice::LengthRefused, 0); }, Qt::QueuedConnection);
        return finish(nullptr);
    }
    const bool screen = FTag == net::tmScreen;
    const auto progress = [this](int code, qint64 value) {
        QMetaObject::invokeMethod(
            &context_, [this, code, value] { main_.downloadProgress(code, value); },
            Qt::BlockingQueuedConnection);
    };
    if (screen)
        progress(ProgressStart, *length);
    QFile& file = temp->file();
    std::array<char, net::TcpPieceSize> piece{};
    qint64 have = 0;
    // Each read is capped at what is still owed, so bytes past the announced length stay unread.
    // With 10 bytes left, at most 10 are asked for.
    while (have < *length) {
        const qint64 n =
            link.recvSome(piece.data(), std::min<qint64>(piece.size(), *length - have));
        if (n <= 0 || file.write(piece.data(), n) != n)
            break;
        have += n;
        if (screen)
            progress(ProgressStep, have);
    }
    // A short transfer, or a failed flush or seek, reports null. Seeking to 0 lets the main side
    // read the file from its start.
    if (have < *length || !file.flush() || !file.seek(0))
        return finish(nullptr);
    finish(&file);
}

} // namespace lanora::server
