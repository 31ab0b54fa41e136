#pragma once

#include "net/enums.h"
#include "net/tcp_io.h"
#include "server/tcp_main_side.h"

#include <QString>
#include <QThread>

namespace lanora::server {

// Fetches one capture a client PC offered: connects to the PC's port, asks with the 9-byte
// request, receives the length-prefixed data into a temporary file and hands it to the
// main thread.
class TDownloadThread : public QThread {
public:
    static constexpr int ConnectTimeoutMs = 3000;

    TDownloadThread(QString address, quint16 port, net::TThreadMode tag, QString tempFolder,
                    TcpMainSide& mainSide, QObject& mainContext,
                    int stallTimeoutMs = net::TcpStallTimeoutMs);
    ~TDownloadThread() override;

    void Stop() { stop_.set(); }

protected:
    void run() override;

private:
    void download(qint64& sent, qint64& received);

    net::StopSignal stop_;
    const QString FAddress;
    const quint16 FPort;
    const net::TThreadMode FTag;
    const QString tempFolder_;
    const int stallTimeoutMs_;
    TcpMainSide& main_;
    QObject& context_;
};

} // namespace lanora::server
