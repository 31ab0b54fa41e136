#include "support/print_server.h"

#include "support/private_network.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace lanora::test {

namespace {

const QString Daemon = QStringLiteral("/usr/sbin/cupsd");

// Whether something accepts connections on the local socket.
bool answers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, which the zeroed address supplies; a path that
    // long is reported as not answering.
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // A successful connect means cupsd is listening; the socket is closed at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

PrintServer::~PrintServer() {
    if (process_.state() != QProcess::NotRunning) {
        // terminate() lets cupsd shut down; it is killed only if it has not ended after 10 s.
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

bool PrintServer::fail(const QString& why) {
    error_ = why;
    return false;
}

QString PrintServer::socketPath() const {
    return dir_.filePath(QStringLiteral("cups.sock"));
}

QString PrintServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString PrintServer::log() const {
    QFile file(dir_.filePath(QStringLiteral("log/error_log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000))
                                          : QString();
}

bool PrintServer::start() {
    if (!inPrivateNetwork())
        return fail(QString::fromLatin1(NotInNamespace));
    if (!QFileInfo(Daemon).isExecutable())
        return fail(QStringLiteral("%1 is not installed: run scripts/setup").arg(Daemon));
    if (!dir_.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The server runs its helpers as an unprivileged user, who must reach the folders.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    const QDir root(dir_.path());
    // The configuration below names these folders, so they must exist before cupsd starts.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd"})
        root.mkpath(QLatin1String(sub));
    // The port is fixed before writing the configuration, which names it in Listen, as address()
    // does.
    port_ = freeTcpPort();
    const QString d = dir_.path();
    // Helpers run as lp, every root and log lies under the temporary folder, and FileDevice Yes
    // allows the printer's file: device URI.
    const QString files = QStringLiteral("User lp\nGroup lp\nSystemGroup root\n"
                                         "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                         "CacheDir %1/cache\nStateDir %1/state\n"
                                         "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\nFileDevice Yes\n")
                              .arg(d);
    // No browsing, sharing or web interface; the log is never rotated, finished jobs are kept, and
    // every location and operation is open to any client.
    const QString conf =
        QStringLiteral("Listen 127.0.0.1:%1\nListen %2\nBrowsing No\nDefaultShared No\n"
                       "WebInterface No\nLogLevel info\nMaxLogSize 0\nPreserveJobHistory Yes\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                       "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
            .arg(port_)
            .arg(socketPath());
    const QString printers =
        QStringLiteral("<DefaultPrinter %1>\nInfo Counter printer\nDeviceURI file:///dev/null\n"
                       "State Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n")
            .arg(Queue);
    if (!writeFile(root.filePath(QStringLiteral("cups-files.conf")), files) ||
        !writeFile(root.filePath(QStringLiteral("cupsd.conf")), conf) ||
        !writeFile(root.filePath(QStringLiteral("printers.conf")), printers))
        return fail(QStringLiteral("cannot write the configuration in %1").arg(d));

    // Merged channels let the failure message include whatever cupsd printed.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as a child of the test; -c and -s name the two
    // configuration files.
    process_.start(Daemon, {QStringLiteral("-f"), QStringLiteral("-c"),
                            root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                            root.filePath(QStringLiteral("cups-files.conf"))});
    if (!process_.waitForStarted(5000))
        return fail(QStringLiteral("cupsd did not start: %1").arg(process_.errorString()));
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning)
            return fail(QStringLiteral("cupsd stopped at start: %1\n%2")
                            .arg(QString::fromUtf8(process_.readAll()), log()));
        // Ready once the local socket accepts a connection; the TCP port is not checked.
        if (answers(socketPath()))
            return true;
        QThread::msleep(100);
    }
    return fail(QStringLiteral("cupsd did not answer within 15 s\n%1").arg(log()));
}

} // namespace lanora::test
