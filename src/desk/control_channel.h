#pragma once

#include "desk/control_commands.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace lanora::desk {

// The front desk for programs: a UNIX socket "control.sock" in the home folder that only the
// user running the server can reach. Each line a client writes is one JSON request; each gets
// one JSON line back. Requests run on the thread that owns the channel, the main thread, like
// every other action of the front desk.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    // Longest request line; a longer one is refused and its connection closed, since the
    // rest of it cannot be told from the next request.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;

    ControlChannel(const ControlContext& context, platform::HomeFolder home,
                   QObject* parent = nullptr);
    ~ControlChannel() override;

    // The table, with the server's own commands; the front desk adds its session commands.
    ControlCommands& commands() { return commands_; }
    OperatorCalls& operatorCalls() { return calls_; }

    QString socketPath() const;
    // Replaces a stale socket left by a server that ended without cleaning up, creates the
    // socket with mode 0600 and accepts connections. False with error() set when another
    // server answers on the socket or the socket cannot be made.
    bool listen();
    // Stops accepting, drops the connections and removes the socket file.
    void close();
    bool isListening() const;
    const QString& error() const { return error_; }

    // One request line to its answer line (no newline on either).
    QByteArray answer(const QByteArray& line) const;

private:
    bool fail(const QString& message);
    bool clearStaleSocket(const QString& path);
    int bindPrivately(const QString& path);
    void accept();
    void serve(QLocalSocket* socket);

    ControlContext context_;
    platform::HomeFolder home_;
    ControlCommands commands_;
    OperatorCalls calls_;
    std::unique_ptr<QLocalServer> server_;
    quint64 socketInode_ = 0; // the file this channel created, so close() removes only that
    QString error_;
};

} // namespace lanora::desk
