#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lanora::test {

// A print server of the test's own: cupsd with its configuration, spool and logs in a
// temporary folder, listening on a loopback port and a local socket, with one queue whose
// output is thrown away. Anyone may administer it, so the program needs no password. Runs
// only inside the private network namespace; stopped when destroyed.
class PrintServer {
public:
    static inline const QString Queue = QStringLiteral("counter");

    PrintServer() = default;
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Starts the server and waits until it answers; false with error() when it cannot.
    bool start();
    const QString& error() const { return error_; }

    quint16 port() const { return port_; }
    QString socketPath() const;
    // "127.0.0.1:PORT", for a client that connects over TCP.
    QString address() const;
    // The server's log, for a failure message.
    QString log() const;

private:
    bool fail(const QString& why);

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace lanora::test
