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

} // namespace lanora::db
