/*
 * Each function chooses between the PostgreSQL text and the SQLite text by engine alone. Any
 * engine other than Postgres gets the SQLite answer, which for the row lock and the schema lock is
 * an empty string, so there is no statement to run.
 */
#include "db/dialect.h"

namespace lanora::db {

QString driverName(Engine engine) {
    return engine == Engine::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString catalogName(const QString& table, Engine engine) {
    return engine == Engine::Postgres ? table.toLower() : table;
}

QString forUpdate(Engine engine) {
    return engine == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

namespace {
// Any number of this program's own, the same for every server sharing the database.
constexpr int SchemaLockKey = 0x4C414E;
} // namespace

// Taking and giving back use the same key, so the unlock frees exactly the lock this server took.
QString takeSchemaLock(Engine engine) {
    return engine == Engine::Postgres
               ? QStringLiteral("SELECT pg_advisory_lock(%1)").arg(SchemaLockKey)
               : QString();
}

QString releaseSchemaLock(Engine engine) {
    return engine == Engine::Postgres
               ? QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(SchemaLockKey)
               : QString();
}

} // namespace lanora::db
