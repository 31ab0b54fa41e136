#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lanora::db {

// A Qt SQL connection under a name of its own, closed and removed from Qt's registry when it
// goes out of scope. Queries on it must be gone by then.
class ScopedConnection {
public:
    explicit ScopedConnection(const QString& driver);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    const QString& name() const { return name_; }
    QSqlDatabase database() const;

private:
    QString name_;
};

} // namespace lanora::db
