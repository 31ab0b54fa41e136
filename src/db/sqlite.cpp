#include "db/sqlite.h"

#include "db/scoped_connection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace lanora::db {

QStringList sqliteSessionSetup() {
    return {QStringLiteral("PRAGMA journal_mode = WAL"),
            QStringLiteral("PRAGMA synchronous = FULL"),
            QStringLiteral("PRAGMA busy_timeout = 5000")};
}

bool isSqliteFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // sizeof counts the terminating zero, so 16 bytes are compared and a shorter file fails.
    static constexpr char header[] = "SQLite format 3"; // followed by its terminating zero
    return file.read(sizeof header) == QByteArray(header, sizeof header);
}

QStringList sqliteCompanions(const QString& databaseName) {
    return {databaseName + QStringLiteral("-wal"), databaseName + QStringLiteral("-shm"),
            databaseName + QStringLiteral("-journal")};
}

QString snapshotSqlite(const QString& source, const QString& target) {
    // Checked first because opening a missing path with SQLite would create an empty database
    // there.
    if (!isSqliteFile(source))
        return QStringLiteral("Not a database file: ") + source;
    ScopedConnection connection(SqliteDriver);
    QSqlDatabase db = connection.database();
    db.setDatabaseName(source);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return db.lastError().text();
    // The query is declared after the connection, so it is destroyed first, as ScopedConnection
    // requires.
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("VACUUM INTO :target")))
        return query.lastError().text();
    query.bindValue(QStringLiteral(":target"), target);
    if (!query.exec())
        return query.lastError().text();
    return {};
}

} // namespace lanora::db
