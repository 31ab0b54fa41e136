#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lanora::db {

// Everything that only SQLite understands lives here, so that the rest of the program speaks
// SQL that a server engine also runs.

inline const QString SqliteDriver = QStringLiteral("QSQLITE");

// Statements run on every new connection to the embedded database: write-ahead logging (readers
// and the backup snapshot never block the writer), full sync (a money row reported written
// survives a power cut) and a wait instead of an immediate "database is locked".
QStringList sqliteSessionSetup();

// True when the file starts with SQLite's own header.
bool isSqliteFile(const QString& path);

// Companion files that SQLite keeps beside a database ("-wal", "-shm", "-journal").
QStringList sqliteCompanions(const QString& databaseName);

// Writes a consistent copy of a live database into target (which must not exist) with
// VACUUM INTO on a connection of its own: a reader's snapshot, so writers carry on meanwhile
// and the copy holds every committed transaction and no torn page. Gives the engine's error
// text, empty on success.
QString snapshotSqlite(const QString& source, const QString& target);

} // namespace lanora::db
