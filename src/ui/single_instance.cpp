#include "ui/single_instance.h"

#include <QDir>
#include <QLocalSocket>

namespace lanora::ui {

namespace {

constexpr int ConnectWaitMs = 2000;
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");

} // namespace

SingleInstance::SingleInstance(const QString& homeFolder)
    : home_(homeFolder), lock_(homeFolder + QStringLiteral("/lanora-server.lock")) {
    // A running server holds the lock for as long as it runs: it never goes stale by age.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

QString SingleInstance::lockPath() const {
    return home_ + QStringLiteral("/lanora-server.lock");
}

QString SingleInstance::socketPath() const {
    return home_ + QStringLiteral("/window.sock");
}

bool SingleInstance::acquire() {
    QDir().mkpath(home_);
    return lock_.tryLock(0);
}

bool SingleInstance::raiseRunning() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    socket.write(RaiseRequest);
    const bool sent = socket.waitForBytesWritten(ConnectWaitMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::listen(std::function<void()> raise) {
    raise_ = std::move(raise);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a server that is gone.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath()))
        return false;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Only the one request exists; anything else is dropped unread.
                if (socket->readAll().startsWith(RaiseRequest.trimmed()) && raise_)
                    raise_();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

std::unique_ptr<QLockFile> wipeTemporaryFolder(const QString& folder) {
    auto claim = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    claim->setStaleLockTime(0);
    if (!claim->tryLock(0))
        return nullptr;
    QDir(folder).removeRecursively();
    return claim;
}

} // namespace lanora::ui
