/*
 * Turns the `Database` setting into a DatabaseTarget and reads the password file a server
 * connection uses. parseDatabaseSetting keeps the embedded file for empty text, otherwise parses a
 * URI or space-separated keywords. Both routes pass every keyword through applyKeyword, which
 * fills host, port, user and dbname, appends other well-formed keywords to the driver options, and
 * refuses a password. readPasswordFile checks the file's owner and mode before reading it.
 */
#include "db/database_target.h"

#include <QFile>

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace lanora::db {

namespace {

const QString PasswordRefused = QStringLiteral(
    "The database password does not belong in the connection string: put it in the "
    "DatabasePasswordFile setting's file (mode 0600) or in the PostgreSQL password file");

bool failWith(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}

// One connection keyword of either spelling. The keywords the driver has fields for fill
// them; the rest go to the driver's options.
bool applyKeyword(DatabaseTarget& t, const QString& key, const QString& value, QString* error) {
    // A password is refused as a keyword here; a password in a URI's user part is caught
    // separately by parseUri.
    if (key == QLatin1String("password"))
        return failWith(error, PasswordRefused);
    if (key == QLatin1String("passfile"))
        return failWith(error, QStringLiteral("Give the password file with the "
                                              "DatabasePasswordFile setting"));
    if (key == QLatin1String("host")) {
        t.host = value;
    } else if (key == QLatin1String("port")) {
        bool ok = false;
        // Only 1 to 65535 passes: "0", "70000" or "abc" are refused with the text as given.
        t.port = value.toInt(&ok);
        if (!ok || t.port <= 0 || t.port > 65535)
            return failWith(error, QStringLiteral("Not a port number: %1").arg(value));
    } else if (key == QLatin1String("user")) {
        t.user = value;
    } else if (key == QLatin1String("dbname")) {
        t.name = value;
    } else if (!key.isEmpty() && key.front().isLetter() &&
               std::all_of(key.begin(), key.end(),
                           [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }) &&
               !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char(' '))) {
        // Accepted options are joined with ';' (for example
        // "sslmode=require;application_name=desk"), which is why a value holding ';' or a space is
        // refused: it would split into another option.
        t.options += (t.options.isEmpty() ? QString() : QStringLiteral(";")) + key +
                     QLatin1Char('=') + value;
    } else {
        return failWith(error, QStringLiteral("Cannot use the connection option %1").arg(key));
    }
    return true;
}

bool parseUri(DatabaseTarget& t, const QString& text, QString* error) {
    // StrictMode makes a malformed URI invalid instead of having it silently corrected.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return failWith(error,
                        QStringLiteral("Not a connection string: %1").arg(url.errorString()));
    if (!url.password().isEmpty())
        return failWith(error, PasswordRefused);
    t.host = url.host();
    // QUrl gives -1 when the URI has no port, which is also the target's marker for the engine's
    // default.
    t.port = url.port();
    t.user = url.userName();
    // The path "/shop" gives "shop"; a URI without a path leaves the name empty.
    t.name = url.path().mid(1);
    const QUrlQuery query(url);
    // Query keywords are applied after the authority part, so "?host=/run/x" overrides the host
    // taken from it.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (!applyKeyword(t, key, value, error))
            return false;
    return true;
}

bool parseKeywords(DatabaseTarget& t, const QString& text, QString* error) {
    // Pairs are split on spaces, so a keyword value can never hold one. "host=a port=5432" gives
    // two pairs. A pair without '=' or with an empty key is refused.
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return failWith(error, QStringLiteral("Not a connection string: %1").arg(pair));
        if (!applyKeyword(t, pair.left(equals), pair.mid(equals + 1), error))
            return false;
    }
    return true;
}

} // namespace

DatabaseTarget DatabaseTarget::sqlite(const QString& file) {
    DatabaseTarget t;
    t.file = file;
    return t;
}

QString DatabaseTarget::describe() const {
    if (engine == Engine::Sqlite)
        return QStringLiteral("SQLite %1").arg(file);
    QString where = host.isEmpty() ? QStringLiteral("local socket") : host;
    if (port > 0)
        where += QStringLiteral(":%1").arg(port);
    return QStringLiteral("PostgreSQL %1@%2/%3").arg(user, where, name);
}

std::optional<DatabaseTarget> parseDatabaseSetting(const QString& text, const QString& sqliteFile,
                                                   const QString& passwordFile, QString* error) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return DatabaseTarget::sqlite(sqliteFile);
    DatabaseTarget t;
    t.engine = Engine::Postgres;
    // The password file is kept only for a server target; the embedded database never reads one.
    t.passwordFile = passwordFile.trimmed();
    const bool uri = trimmed.startsWith(QLatin1String("postgresql://")) ||
                     trimmed.startsWith(QLatin1String("postgres://"));
    if (!(uri ? parseUri(t, trimmed, error) : parseKeywords(t, trimmed, error)))
        return std::nullopt;
    return t;
}

std::optional<QString> readPasswordFile(const QString& path, QString* error) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        failWith(error, QStringLiteral("Cannot read the password file %1").arg(path));
        return std::nullopt;
    }
    // The file must belong to the effective user and have no group or other bits. Mode 0640 is
    // refused, while 0600 or 0400 passes.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        failWith(error, QStringLiteral("The password file %1 must belong to this user and be "
                                       "readable by nobody else (mode 0600)")
                            .arg(path));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("Cannot read the password file %1").arg(path));
        return std::nullopt;
    }
    // Only the first line counts. Trailing CR and LF are chopped, so "secret\r\n" gives "secret".
    // An empty file gives an empty password.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace lanora::db
