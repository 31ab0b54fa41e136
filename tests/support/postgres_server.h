#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace lanora::test {

// A PostgreSQL server of the tests' own: a fresh cluster in a temporary folder, run by an
// unprivileged user (the tests run as root on the CI machine, which PostgreSQL refuses),
// reachable only through a socket in that folder: it opens no TCP port at all. Logins need
// the password, which the program reads from a file as a café's server would. The server
// goes when the test program ends, even when it crashes.
class PostgresServer {
public:
    static inline const QString User = QStringLiteral("lanora");

    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The server of the test program, started on first use; check error() before using it.
    static PostgresServer& shared();

    // Starts the server (again, after stop()) and waits until it answers; false with error()
    // when it cannot.
    bool start();
    // Stops it at once, as a crash or a pulled cable would; the data stays for start().
    bool stop();
    bool running() const { return process_.state() == QProcess::Running; }
    const QString& error() const { return error_; }

    // The folder of its socket, the host of a connection to it.
    QString socketFolder() const { return dir_.path(); }
    // A file of mode 0600 with the password of User.
    QString passwordFile() const;
    // The `Database` setting that reaches one of its databases.
    QString connectionString(const QString& database) const;

    // A new, empty database; its name, or empty with error().
    QString createDatabase();
    // Runs one statement with psql on a database; its output, or nothing with error().
    std::optional<QString> psql(const QString& database, const QString& sql);

    // The last lines of its log, for a failure message.
    QString log() const;

private:
    bool fail(const QString& why);
    bool prepareCluster();
    QProcess* tool(const QString& name, const QStringList& args);

    QTemporaryDir dir_;
    QProcess process_;
    QString binaries_;
    bool prepared_ = false;
    int databases_ = 0;
    QString error_;
};

} // namespace lanora::test
