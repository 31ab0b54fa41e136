#include "platform/single_instance.h"

#include <QDir>
#include <QLocalSocket>

namespace lanora::platform {

namespace {

constexpr int ConnectWaitMs = 2000;
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");

// QLockFile judges a lock by the process id written in it, and without an age limit it keeps a
// lock it cannot judge for ever: a file left empty by a power cut, one written on another PC
// before the home folder was copied here, one whose process id belongs to another program by
// now. What counts is the kernel lock the holder keeps on the file while it runs: when nobody
// holds that, the file is left over and goes. Starts at the same moment take turns through the
// remover's lock, so that none removes a lock another has just taken.
bool takeLock(QLockFile& lock) {
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    QLockFile remover(lock.fileName() + QStringLiteral(".rmlock"));
    return remover.tryLock(0) && lock.removeStaleLockFile() && lock.tryLock(0);
}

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
    return takeLock(lock_);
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
    if (!takeLock(*claim))
        return nullptr;
    QDir(folder).removeRecursively();
    return claim;
}

} // namespace lanora::platform
