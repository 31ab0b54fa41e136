/*
 * Names each connection with a random UUID so several can coexist, and closes and unregisters it
 * on destruction.
 */
#include "db/scoped_connection.h"

#include <QUuid>

namespace lanora::db {

ScopedConnection::ScopedConnection(const QString& driver)
    : name_(QStringLiteral("lanora-db-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase::addDatabase(driver, name_);
}

ScopedConnection::~ScopedConnection() {
    {
        // The handle lives in its own block so it is gone before removeDatabase, which otherwise
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase ScopedConnection::database() const {
    return QSqlDatabase::database(name_, false);
}

} // namespace lanora::db
