/*
 * Serves the control requests of local programs over a UNIX stream socket in the home folder.
 * listen() clears a stale socket file, binds a new socket privately, renames it into place and
 * hands the descriptor to a QLocalServer. Each accepted connection is read line by line in
 * serve(). Each line goes through answer(), which parses the JSON and passes the object to the
 * command table, and the compact JSON result is written back as one line. close() removes the
 * socket file only if it is still the file this channel created, identified by the inode noted at
 * binding.
 */
#include "desk/control_channel.h"

#include "server/vorn_class.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lanora::desk {

namespace {

bool socketAddress(const QByteArray& path, sockaddr_un& address) {
    // Zeroing the whole address first leaves sun_path zero-terminated after the copy.
    address = {};
    address.sun_family = AF_UNIX;
    // A path must leave at least one byte of sun_path for the terminating zero, so a path of
    // exactly sizeof(sun_path) bytes is refused too.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

QString systemError() {
    // Reads errno, so it must be called before anything else can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray compact(const QJsonObject& answer) {
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

ControlChannel::ControlChannel(const ControlContext& context, platform::HomeFolder home,
                               QObject* parent)
    : QObject(parent), context_(context), home_(std::move(home)) {
    // The server's commands are registered at construction, so answer() works even before listen()
    // is called.
    addServerCommands(commands_, context_, calls_);
    connect(&context_.hub, &server::TVornClass::onRequestforLogin, this,
            [this](sessions::TVornClient* client, int minutes) {
                // A PC's request to log in is queued only when it names a client and the settings
                // do not ignore such requests. Later requests from the same PC replace its earlier
                // one.
                if (client != nullptr && !context_.settings.server().IgnoreRequest)
                    calls_.add(*client, minutes, context_.clock.now());
            });
}

ControlChannel::~ControlChannel() {
    close();
}

QString ControlChannel::socketPath() const {
    return home_.file(platform::files::ControlSocket);
}

bool ControlChannel::isListening() const {
    return server_ && server_->isListening();
}

bool ControlChannel::fail(const QString& message) {
    error_ = message;
    return false;
}

bool ControlChannel::listen() {
    // A second call while already listening neither clears nor recreates the socket.
    if (isListening())
        return true;
    error_.clear();
    if (!home_.ensureExists())
        return fail(QStringLiteral("the home folder %1 cannot be made").arg(home_.root()));
    const QString path = socketPath();
    if (!clearStaleSocket(path))
        return false;
    const int fd = bindPrivately(path);
    if (fd < 0)
        return false;
    server_ = std::make_unique<QLocalServer>();
    connect(server_.get(), &QLocalServer::newConnection, this, &ControlChannel::accept);
    // QLocalServer takes the already listening descriptor. If it refuses it, the descriptor and
    // the socket file just renamed into place are both undone here, so nothing half-made remains.
    if (!server_->listen(qintptr(fd))) {
        ::close(fd);
        server_.reset();
        ::unlink(QFile::encodeName(path).constData());
        return fail(QStringLiteral("cannot accept connections on %1").arg(path));
    }
    return true;
}

void ControlChannel::close() {
    if (!server_)
        return;
    server_->close();
    server_.reset(); // the connections are its children
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat st {};
    // Matching on the inode stops close() from deleting a socket that another server has since put
    // at the same path.
    if (::lstat(path.constData(), &st) == 0 && quint64(st.st_ino) == socketInode_)
        ::unlink(path.constData());
}

// A socket file that nobody answers on is what a crashed server leaves; anything else under
// that name is left alone.
bool ControlChannel::clearStaleSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat rather than stat, so a symbolic link at the path is judged as itself and is never
    // followed.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        return fail(QStringLiteral("%1: %2").arg(path, systemError()));
    }
    if (!S_ISSOCK(st.st_mode))
        return fail(QStringLiteral("%1 exists and is not a socket").arg(path));
    sockaddr_un address;
    if (!socketAddress(name, address))
        return fail(QStringLiteral("the socket path %1 is too long").arg(path));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return fail(QStringLiteral("cannot make a socket: %1").arg(systemError()));
    // A connect attempt tells a live socket from a dead one. Success means a server is listening.
    // ECONNREFUSED means nobody is listening, so the file is stale.
    const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before close() can change it.
    const int connectError = errno;
    ::close(probe);
    if (rc == 0)
        return fail(QStringLiteral("another server answers on %1").arg(path));
    // Other errors, such as a permission denial, leave the file in place, since it cannot be shown
    // to be stale.
    if (connectError != ECONNREFUSED)
        return fail(QStringLiteral("%1: %2").arg(
            path, QString::fromLocal8Bit(std::strerror(connectError))));
    if (::unlink(name.constData()) != 0)
        return fail(
            QStringLiteral("cannot remove the stale socket %1: %2").arg(path, systemError()));
    return true;
}

// The socket is bound inside a folder of its own with mode 0700, given mode 0600 there and
// only then moved to its name: at no moment can another user reach it, whatever the umask.
int ControlChannel::bindPrivately(const QString& path) {
    QByteArray folder = QFile::encodeName(home_.root() + QStringLiteral("/.control-XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer, so `folder` holds the real folder name
    // afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        fail(QStringLiteral("cannot make a private folder in %1: %2")
                 .arg(home_.root(), systemError()));
        return -1;
    }
    const QByteArray temporary = folder + "/s";
    const QByteArray target = QFile::encodeName(path);
    // On success, rename has already moved the socket out of the folder, so only the empty folder
    // is removed. On any failure, both the socket file and the folder go.
    const auto cleanup = qScopeGuard([&] {
        ::unlink(temporary.constData());
        ::rmdir(folder.constData());
    });
    sockaddr_un address;
    sockaddr_un finalAddress;
    if (!socketAddress(temporary, address) || !socketAddress(target, finalAddress)) {
        fail(QStringLiteral("the socket path %1 is too long").arg(path));
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fail(QStringLiteral("cannot make a socket: %1").arg(systemError()));
        return -1;
    }
    // The order matters. bind creates the file, chmod restricts it to the owner, listen makes it
    // answer, and rename publishes it under its name last. Until the rename, the file exists only
    // inside the folder that mkdtemp created with owner-only access.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(temporary.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        fail(QStringLiteral("cannot create %1: %2").arg(path, systemError()));
        ::close(fd);
        return -1;
    }
    struct stat st {};
    // The inode is taken after the rename. If lstat fails it is 0, and close() then matches no
    // file.
    socketInode_ = ::lstat(target.constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    return fd;
}

void ControlChannel::accept() {
    // Every pending connection is drained, because one newConnection signal may stand for several
    // clients.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket deletes itself on disconnect. It is also a child of the server, so close()
        // frees any socket that is still open.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        // Called once at once, because the request may have arrived before readyRead was
        // connected.
        serve(socket);
    }
}

void ControlChannel::serve(QLocalSocket* socket) {
    auto refuseLongLine = [&] {
        socket->write(compact(controlFailure(
                          QStringLiteral("request line longer than %1 bytes").arg(MaxLineBytes))) +
                      '\n');
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        socket->disconnectFromServer();
    };
    while (socket->canReadLine()) {
        // The limit leaves room for a full-length request plus its line end. A line that comes
        // back without a trailing '\n' was therefore cut off at the limit.
        QByteArray line = socket->readLine(MaxLineBytes + 2);
        if (!line.endsWith('\n'))
            return refuseLongLine();
        line.chop(1);
        // A CR before the LF is dropped, so clients that end lines with CR LF are understood too.
        if (line.endsWith('\r'))
            line.chop(1);
        // Answers are written in request order, one per line, so a client can pair them by
        // position.
        socket->write(answer(line) + '\n');
    }
    // A partial line already past the limit can never become valid, so the connection is refused
    // without waiting for its end.
    if (socket->bytesAvailable() > MaxLineBytes)
        refuseLongLine();
}

QByteArray ControlChannel::answer(const QByteArray& line) const {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return compact(
            controlFailure(QStringLiteral("malformed JSON: %1").arg(parseError.errorString())));
    if (!document.isObject())
        return compact(controlFailure(QStringLiteral("the request must be a JSON object")));
    // Compact JSON holds no raw newlines, because newlines inside strings are escaped, so the
    // answer is always exactly one line.
    return compact(commands_.execute(document.object()));
}

} // namespace lanora::desk
