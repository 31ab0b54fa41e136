/*
 * Runs a private PostgreSQL server for the tests as a child process. shared() keeps one server per
 * test program and starts it on first use. start() first calls prepareCluster(), which finds the
 * newest binaries, writes the password file and copies a per-machine cluster into the temporary
 * folder. It then launches postgres through setpriv and polls pg_isready until it answers. stop()
 * sends SIGINT; createDatabase() and psql() run client tools over the socket. Failures land in
 * error_ through fail().
 */
#include "support/postgres_server.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

namespace lanora::test {

namespace {

// The password of User: given to initdb through its pwfile, written to passwordFile(), and passed
// to client tools as PGPASSWORD.
const QString Password = QStringLiteral("lanora-test");
constexpr int StartTimeoutMs = 30000;

// The newest server installed ("/usr/lib/postgresql/15/bin"); empty when there is none.
QString serverBinaries() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // A numeric collation puts "9" before "15", so walking backwards finds the newest version that
    // has an executable postgres.
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/postgres")).isExecutable())
            return bin;
    }
    return {};
}

// PostgreSQL refuses to run as root: when the tests are root, the server is nobody's.
bool asRoot() {
    return ::geteuid() == 0;
}

QStringList asServerUser() {
    if (!asRoot())
        return {};
    // With these options setpriv drops to nobody/nogroup with no extra groups; when not root the
    // list is empty and setpriv runs the program unchanged.
    return {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups")};
}

// Succeeds at once when not root; as root it fails when there is no user nobody or chown fails.
bool giveToServerUser(const QString& path) {
    if (!asRoot())
        return true;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody &&
           ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.setPermissions(permissions);
}

QString output(QProcess& p) {
    return QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()).trimmed();
}

// Runs a program to its end; its output on failure.
std::optional<QString> runToEnd(QProcess& p, int timeoutMs = StartTimeoutMs) {
    if (!p.waitForStarted(5000))
        return QStringLiteral("%1 did not start: %2").arg(p.program(), p.errorString());
    // A process past its timeout is killed and reaped briefly before the failure is reported.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return QStringLiteral("%1 did not finish").arg(p.program());
    }
    // A crash and a nonzero exit code both count as failure, with stderr and stdout in the
    // message.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(p.program(), output(p));
    return std::nullopt;
}

} // namespace

PostgresServer& PostgresServer::shared() {
    static PostgresServer server;
    // After a failed start error_ stays set, so later calls return the stopped server with its
    // error instead of retrying; a server stopped without error is started again.
    if (!server.running() && server.error_.isEmpty())
        server.start();
    return server;
}

PostgresServer::~PostgresServer() {
    stop();
}

bool PostgresServer::fail(const QString& why) {
    error_ = why;
    return false;
}

QString PostgresServer::passwordFile() const {
    return dir_.filePath(QStringLiteral("password"));
}

QString PostgresServer::connectionString(const QString& database) const {
    return QStringLiteral("postgresql://%1@/%2?host=%3").arg(User, database, socketFolder());
}

QString PostgresServer::log() const {
    QFile file(dir_.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000))
                                          : QString();
}

// A cluster is made once per machine and copied for each server: making one takes the better
// part of a second, a copy a few milliseconds.
bool PostgresServer::prepareCluster() {
    binaries_ = serverBinaries();
    if (binaries_.isEmpty())
        return fail(
            QStringLiteral("No PostgreSQL server in /usr/lib/postgresql: run scripts/setup"));
    if (!dir_.isValid() || !giveToServerUser(dir_.path()))
        return fail(QStringLiteral("Cannot prepare a folder for the PostgreSQL server"));
    if (!writeFile(passwordFile(), Password.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner))
        return fail(QStringLiteral("Cannot write the password file"));

    // binaries_ ends in <version>/bin, so the name of its parent folder is the version, e.g. 15.
    const QString version = QFileInfo(QFileInfo(binaries_).path()).fileName();
    const QString cluster = QDir::temp().filePath(
        QStringLiteral("lanora-pg-cluster-%1-%2").arg(version).arg(::geteuid()));
    QLockFile lock(cluster + QStringLiteral(".lock"));
    // A stale time of 0 keeps the lock from being taken over because of its age; tryLock waits up
    // to two minutes while another test program builds the cluster.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(120000))
        return fail(QStringLiteral("Cannot lock %1.lock").arg(cluster));
    // PG_VERSION marks a finished cluster. initdb builds in a .new staging folder, which is
    // cleared first, and the data is renamed into place only on success.
    if (!QFileInfo::exists(cluster + QStringLiteral("/PG_VERSION"))) {
        const QString staging = cluster + QStringLiteral(".new");
        QDir(staging).removeRecursively();
        if (!QDir().mkpath(staging) || !giveToServerUser(staging))
            return fail(QStringLiteral("Cannot make %1").arg(staging));
        const QString pwfile = staging + QStringLiteral("/pwfile");
        if (!writeFile(pwfile, Password.toUtf8(), QFile::ReadOwner | QFile::WriteOwner) ||
            !giveToServerUser(pwfile))
            return fail(QStringLiteral("Cannot write %1").arg(pwfile));
        QProcess initdb;
        // initdb runs as the server user with scram-sha-256 password logins and UTF-8 encoding;
        // --no-sync skips flushing to disk.
        initdb.start(QStringLiteral("setpriv"),
                     asServerUser() +
                         QStringList{binaries_ + QStringLiteral("/initdb"), QStringLiteral("-D"),
                                     staging + QStringLiteral("/data"), QStringLiteral("-U"), User,
                                     QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-A"),
                                     QStringLiteral("scram-sha-256"), QStringLiteral("-E"),
                                     QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                                     QStringLiteral("--no-sync")});
        if (const auto failed = runToEnd(initdb, 120000))
            return fail(*failed);
        QFile::remove(pwfile);
        if (!QDir().rename(staging + QStringLiteral("/data"), cluster))
            return fail(QStringLiteral("Cannot move the new cluster to %1").arg(cluster));
        QDir(staging).removeRecursively();
    }
    QProcess copy;
    // cp -a keeps owners and modes, which PostgreSQL checks on its data folder.
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-a"), cluster, dir_.filePath(QStringLiteral("data"))});
    if (const auto failed = runToEnd(copy))
        return fail(*failed);
    // Set only after a full copy, so a failed preparation is tried again on the next start().
    prepared_ = true;
    return true;
}

bool PostgresServer::start() {
    if (running())
        return true;
    if (!prepared_ && !prepareCluster())
        return false;
    // Started as a child that dies with the test program: a crashed test leaves no server.
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // --pdeathsig sends SIGQUIT to postgres when the test program dies. An empty listen_addresses
    // opens no TCP port, and -k puts the socket in the folder.
    process_.start(QStringLiteral("setpriv"),
                   asServerUser() +
                       QStringList{QStringLiteral("--pdeathsig=SIGQUIT"),
                                   binaries_ + QStringLiteral("/postgres"), QStringLiteral("-D"),
                                   dir_.filePath(QStringLiteral("data")), QStringLiteral("-k"),
                                   socketFolder(), QStringLiteral("-c"),
                                   QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                                   QStringLiteral("fsync=off"), QStringLiteral("-c"),
                                   QStringLiteral("full_page_writes=off")});
    if (!process_.waitForStarted(5000))
        return fail(
            QStringLiteral("The PostgreSQL server did not start: %1").arg(process_.errorString()));
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A server that exits while starting, e.g. on a bad data folder, fails at once with its
        // log.
        if (process_.state() != QProcess::Running)
            return fail(QStringLiteral("The PostgreSQL server stopped at start:\n%1").arg(log()));
        QProcess ready;
        ready.start(binaries_ + QStringLiteral("/pg_isready"),
                    {QStringLiteral("-q"), QStringLiteral("-h"), socketFolder()});
        // pg_isready exits 0 once connections are accepted; clearing error_ drops the message of
        // an earlier failed try.
        if (!runToEnd(ready, 5000)) {
            error_.clear();
            return true;
        }
        QThread::msleep(50);
    }
    return fail(QStringLiteral("The PostgreSQL server did not answer within %1 s:\n%2")
                    .arg(StartTimeoutMs / 1000)
                    .arg(log()));
}

bool PostgresServer::stop() {
    if (!running())
        return true;
    // A fast shutdown: the connections are cut at once, as when the server goes away.
    ::kill(pid_t(process_.processId()), SIGINT);
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    return !running();
}

QProcess* PostgresServer::tool(const QString& name, const QStringList& args) {
    // The caller owns and deletes the returned process, which is started but not awaited.
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), Password);
    p->setProcessEnvironment(env);
    p->start(binaries_ + QLatin1Char('/') + name,
             QStringList{QStringLiteral("-h"), socketFolder(), QStringLiteral("-U"), User} + args);
    return p;
}

QString PostgresServer::createDatabase() {
    if (!running() && !start())
        return {};
    // The counter gives lanora_1, lanora_2 and so on, so each call on this server gets a name not
    // used before.
    const QString name = QStringLiteral("lanora_%1").arg(++databases_);
    std::unique_ptr<QProcess> p(tool(QStringLiteral("createdb"), {name}));
    if (const auto failed = runToEnd(*p)) {
        fail(*failed);
        return {};
    }
    return name;
}

std::optional<QString> PostgresServer::psql(const QString& database, const QString& sql) {
    // -X skips psqlrc and -t -A print bare rows; with ON_ERROR_STOP an SQL error gives a nonzero
    // exit, which runToEnd reports.
    std::unique_ptr<QProcess> p(
        tool(QStringLiteral("psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-t"),
              QStringLiteral("-A"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
              QStringLiteral("-d"), database, QStringLiteral("-c"), sql}));
    if (const auto failed = runToEnd(*p)) {
        fail(*failed);
        return std::nullopt;
    }
    return QString::fromUtf8(p->readAllStandardOutput()).trimmed();
}

} // namespace lanora::test
