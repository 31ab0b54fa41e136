#pragma once

#include <QString>

#include <optional>

namespace lanora::db {

enum class Engine {
    Sqlite,   // the embedded file of one front desk
    Postgres, // a server that several branches share
};

// Where the program's database lives. A password never travels in it: it comes from a file
// of the user's own (mode 0600), or libpq finds it in its password file.
struct DatabaseTarget {
    Engine engine = Engine::Sqlite;
    QString file;         // SQLite: the database file
    QString host;         // PostgreSQL: host name, address, or the folder of its socket
    int port = -1;        // -1: the engine's default
    QString user;         // empty: the login name
    QString name;         // the database; empty: the user's
    QString options;      // further connection options for the driver, "key=value;key=value"
    QString passwordFile; // empty: libpq's own password file (PGPASSFILE or ~/.pgpass)

    static DatabaseTarget sqlite(const QString& file);
    // The target as the logs and the status show it: engine, user, host, port and database.
    QString describe() const;
};

// Reads the `Database` setting. Empty is the embedded database in `sqliteFile`; otherwise a
// PostgreSQL connection string, as a URI ("postgresql://user@host:port/name?host=/run/x") or
// as libpq's "key=value key=value". A password written into it is refused (it would show in
// the registry, in `settings get` and in the process list), as is anything else it cannot use.
std::optional<DatabaseTarget> parseDatabaseSetting(const QString& text, const QString& sqliteFile,
                                                   const QString& passwordFile, QString* error);

// The first line of a password file that only its owner can read: a file that others may
// read or write, or that belongs to someone else, is refused with the reason.
std::optional<QString> readPasswordFile(const QString& path, QString* error);

} // namespace lanora::db
