#pragma once

#include "db/database_target.h"
#include "db/db_error.h"
#include "db/scoped_connection.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lanora::platform {
class HomeFolder;
}

namespace lanora::db {

// Named parameters of one statement: {":U", value} (the leading colon may be left out). The
// value's type is the parameter's type; a null of a type is QVariant(QMetaType::fromType<T>()).
using Params = QVariantMap;

// The program's database: owns one connection under a name of its own, creates the tables on
// first start, and runs the short parameterised statements of every other module. Each call
// prepares, binds, runs and frees its statement; a failure throws DbError. Main thread only.
class Database {
public:
    // The embedded database of a home folder: "Db/lanora.db" below it.
    static QString defaultFile(const platform::HomeFolder& home);

    // The embedded database in a file.
    explicit Database(QString file);
    explicit Database(DatabaseTarget target);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection (an embedded database's folder and file are created when missing)
    // and creates the tables and indexes that are missing. Throws DbError.
    void open();
    void close();
    bool isOpen() const;

    // Whether the database server answered the last statement. A statement that finds the
    // connection gone (the server stopped, the network down) marks it unreachable; from then
    // on statements and transactions fail at once with DbError::unreachable() until
    // reconnect() brings it back. The embedded database is always reachable.
    bool reachable() const { return reachable_; }
    // Opens the connection again to the same target, the password file read afresh; true once
    // the server answers. Never while a transaction is open.
    bool reconnect();
    // Asks the server whether it still answers, between transactions; false when it does not
    // (and the database is then unreachable).
    bool ping();
    // Told of every change of reachable(), at the moment it changes; it must run no statement.
    void setReachabilityListener(std::function<void(bool reachable)> listener);

    const DatabaseTarget& target() const { return target_; }
    Engine engine() const { return target_.engine; }
    // The embedded database's file; empty on a server.
    const QString& file() const { return target_.file; }
    const QString& connectionName() const { return connection_.name(); }
    // The connection itself, for table models of the views.
    QSqlDatabase connection() const { return connection_.database(); }

    // Runs a statement; gives the number of rows it changed.
    int exec(const QString& sql, const Params& params = {});
    // Runs an INSERT; gives the row identifier the table filled in.
    QVariant insert(const QString& sql, const Params& params = {});
    // First column of the first row; nothing when there is no row.
    std::optional<QVariant> scalar(const QString& sql, const Params& params = {});
    // Every row of the result.
    QList<QSqlRecord> rows(const QString& sql, const Params& params = {});
    // The executed statement, positioned before its first row, for large results.
    QSqlQuery query(const QString& sql, const Params& params = {});

    QStringList fieldNames(const QString& table) const;
    bool hasField(const QString& table, const QString& field) const;

    // Groups statements into one change: all of them land or none does. Transactions nest:
    // the outermost one is the engine's transaction, an inner one a savepoint inside it, so an
    // operation that books money in one transaction may be part of a larger one. An inner
    // transaction that rolls back undoes only its own statements; what it committed lands
    // only when the outermost one commits.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction(); // rolls back unless committed
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& db_;
        int depth_; // 1: the outermost
        bool open_ = true;
    };

    // Held while the tables are created or upgraded: another server starting on the same
    // database waits until this one is done (a server engine only).
    class SchemaLock {
    public:
        explicit SchemaLock(Database& db);
        ~SchemaLock();
        SchemaLock(const SchemaLock&) = delete;
        SchemaLock& operator=(const SchemaLock&) = delete;

    private:
        Database& db_;
    };

    // Runs `action` once the changes made so far are in the database for good: at once when no
    // transaction is open, else after the outermost transaction commits; never when the
    // transaction it belongs to rolls back. For effects outside the database (a saved session
    // in the registry, a message to a PC) that must follow the booking and never a booking
    // that was undone.
    void afterCommit(std::function<void()> action);

private:
    DatabaseTarget target_;
    ScopedConnection connection_;
    int depth_ = 0;        // transactions open on the connection
    bool aborted_ = false; // the engine rolled the outermost transaction back under us
    std::vector<std::pair<int, std::function<void()>>> afterCommit_; // with their depth

    bool connected_ = false; // opened by the program, not closed since
    bool reachable_ = true;
    std::function<void(bool)> reachabilityListener_;

    void connect();
    void setUpSession();
    void createSchema();
    void checkUsable(const QString& sql) const;
    QSqlQuery run(const QString& sql, const Params& params);
    [[noreturn]] void fail(const QSqlError& error, const QString& sql);
    bool connectionLost(const QSqlError& error) const;
    void setReachable(bool reachable);
};

} // namespace lanora::db
