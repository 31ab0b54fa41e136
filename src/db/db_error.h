#pragma once

#include <QString>

#include <stdexcept>

namespace lanora::db {

// What every statement says while the database server cannot be reached.
inline const QString UnreachableMessage = QStringLiteral(
    "The database cannot be reached; nothing was booked. Try again when it is back.");

// A statement the database refused. Carries the engine's message and the statement text (the
// program's own SQL, never the bound values: those may hold names and password hashes).
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = {})
        : std::runtime_error(message.toStdString()), message(message), sql(sql) {}
    QString message;
    QString sql;

    // Refused because the connection to the database server is gone, not for what the
    // statement asked: the same work may be done again once the database is back.
    static DbError unreachable(const QString& sql = {}) {
        DbError e(UnreachableMessage, sql);
        e.lostConnection = true;
        return e;
    }
    bool lostConnection = false;
};

} // namespace lanora::db
