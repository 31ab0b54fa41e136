#pragma once

#include <QString>

#include <stdexcept>

namespace lanora::db {

// A statement the database refused. Carries the engine's message and the statement text (the
// program's own SQL, never the bound values: those may hold names and password hashes).
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = {})
        : std::runtime_error(message.toStdString()), message(message), sql(sql) {}
    QString message;
    QString sql;
};

} // namespace lanora::db
