#include "db/database.h"

#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlite.h"
#include "db/transaction_hours.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include <algorithm>
#include <exception>

namespace lanora::db {

namespace {

// PostgreSQL's error classes of a connection that is gone: "08" connection exceptions and the
// server shutting down or starting up ("57P01".."57P03").
bool isConnectionState(const QString& state) {
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

// For the undo path: a failure there has nowhere to go.
bool runQuietly(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql);
}

} // namespace

QString Database::defaultFile(const platform::HomeFolder& home) {
    return home.file(platform::files::Database);
}

Database::Database(QString file) : Database(DatabaseTarget::sqlite(file)) {}

Database::Database(DatabaseTarget target)
    : target_(std::move(target)), connection_(driverName(target_.engine)) {}

Database::~Database() {
    close();
}

QSqlQuery Database::run(const QString& sql, const Params& params) {
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        // The server driver counts a connection that broke as closed.
        if (connected_ && engine() == Engine::Postgres) {
            setReachable(false);
            throw DbError::unreachable(sql);
        }
        throw DbError(QStringLiteral("The database is not open"), sql);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A statement without values runs as it is: a server engine cannot prepare some of them
    // ("SET …"), and it saves the round trips of preparing.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString& name = it.key();
        q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, it.value());
    }
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

void Database::fail(const QSqlError& error, const QString& sql) {
    if (connectionLost(error)) {
        setReachable(false);
        throw DbError::unreachable(sql);
    }
    throw DbError(error.text(), sql);
}

// Told apart from a refused statement by the engine's error class; a failure without one (the
// client library found the socket closed) is confirmed by a statement that cannot fail on a
// live connection. Inside a transaction the engine already rolled back, that one is refused
// with a class of its own, so the connection still counts as live.
bool Database::connectionLost(const QSqlError& error) const {
    if (engine() != Engine::Postgres)
        return false;
    const QString state = error.nativeErrorCode();
    if (isConnectionState(state) || !connection().isOpen())
        return true;
    if (!state.isEmpty())
        return false;
    QSqlQuery probe(connection());
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    const QString probeState = probe.lastError().nativeErrorCode();
    return probeState.isEmpty() || isConnectionState(probeState);
}

void Database::setReachable(bool reachable) {
    if (reachable_ == reachable)
        return;
    reachable_ = reachable;
    if (reachabilityListener_)
        reachabilityListener_(reachable);
}

void Database::setReachabilityListener(std::function<void(bool)> listener) {
    reachabilityListener_ = std::move(listener);
}

void Database::open() {
    if (isOpen())
        return;
    QSqlDatabase db = connection();
    if (!db.isValid())
        throw DbError(QStringLiteral("No database driver ") + driverName(engine()));
    connect();
    try {
        setUpSession();
        createSchema();
    } catch (...) {
        close();
        throw;
    }
}

void Database::setUpSession() {
    const QStringList setup =
        engine() == Engine::Sqlite
            ? sqliteSessionSetup()
            // Notices ("relation already exists, skipping") are not the program's business.
            : QStringList{QStringLiteral("SET client_min_messages TO warning")};
    for (const QString& statement : setup)
        run(statement, {});
}

bool Database::reconnect() {
    if (depth_ > 0)
        return false;
    close();
    try {
        connect();
        setUpSession();
    } catch (const DbError&) {
        close();
        return false;
    }
    setReachable(true);
    return true;
}

bool Database::ping() {
    if (engine() != Engine::Postgres || !reachable_ || depth_ > 0)
        return reachable_;
    try {
        run(QStringLiteral("SELECT 1"), {});
    } catch (const DbError&) {
    }
    return reachable_;
}

void Database::connect() {
    QSqlDatabase db = connection();
    if (engine() == Engine::Sqlite) {
        const QString folder = QFileInfo(target_.file).absolutePath();
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("Cannot create the database folder ") + folder);
        db.setDatabaseName(target_.file);
    } else {
        db.setHostName(target_.host);
        db.setPort(target_.port);
        db.setUserName(target_.user);
        db.setDatabaseName(target_.name);
        if (!target_.passwordFile.isEmpty()) {
            QString error;
            const std::optional<QString> password = readPasswordFile(target_.passwordFile, &error);
            if (!password)
                throw DbError(error);
            db.setPassword(*password);
        }
        // A server that does not answer is reported within seconds, not after minutes, also
        // when the network between goes quiet in the middle of a statement.
        QString options = QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=10;"
                                         "keepalives_interval=3;keepalives_count=3");
        if (!target_.options.isEmpty())
            options += QLatin1Char(';') + target_.options;
        db.setConnectOptions(options);
    }
    const bool opened = db.open();
    db.setPassword(QString()); // kept no longer than the connection needs it
    if (!opened)
        throw DbError(db.lastError().text());
    connected_ = true;
}

void Database::close() {
    connected_ = false;
    QSqlDatabase db = connection();
    if (db.isOpen())
        db.close();
}

bool Database::isOpen() const {
    return connection().isOpen();
}

Database::SchemaLock::SchemaLock(Database& db) : db_(db) {
    if (const QString take = takeSchemaLock(db_.engine()); !take.isEmpty())
        db_.exec(take);
}

Database::SchemaLock::~SchemaLock() {
    if (const QString release = releaseSchemaLock(db_.engine()); !release.isEmpty())
        runQuietly(db_.connection(), release);
}

void Database::createSchema() {
    SchemaLock lock(*this);
    Transaction transaction(*this);
    for (const Table& table : schemaTables()) {
        exec(createTableSql(table, engine()));
        // An index over a field that an older table still lacks is the upgrade's to make.
        const QStringList fields = fieldNames(table.name);
        for (const Index& index : table.indexes)
            if (std::all_of(index.fields.begin(), index.fields.end(), [&](const QString& f) {
                    return fields.contains(f, Qt::CaseInsensitive);
                }))
                exec(createIndexSql(table, index));
    }
    ensureTransactionHours(*this);
    transaction.commit();
}

int Database::exec(const QString& sql, const Params& params) {
    checkUsable(sql);
    return run(sql, params).numRowsAffected();
}

QVariant Database::insert(const QString& sql, const Params& params) {
    checkUsable(sql);
    return run(sql, params).lastInsertId();
}

std::optional<QVariant> Database::scalar(const QString& sql, const Params& params) {
    checkUsable(sql);
    QSqlQuery q = run(sql, params);
    if (!q.next())
        return std::nullopt;
    return q.value(0);
}

QList<QSqlRecord> Database::rows(const QString& sql, const Params& params) {
    checkUsable(sql);
    QSqlQuery q = run(sql, params);
    QList<QSqlRecord> result;
    while (q.next())
        result << q.record();
    return result;
}

QSqlQuery Database::query(const QString& sql, const Params& params) {
    checkUsable(sql);
    return run(sql, params);
}

QStringList Database::fieldNames(const QString& table) const {
    const QSqlRecord record = connection().record(catalogName(table, engine()));
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

bool Database::hasField(const QString& table, const QString& field) const {
    return fieldNames(table).contains(field, Qt::CaseInsensitive);
}

void Database::checkUsable(const QString& sql) const {
    if (!reachable_)
        throw DbError::unreachable(sql);
    // Once the engine has undone the whole transaction (some errors roll everything back), the
    // statements that follow would each land on their own, outside of it: refused until the
    // outermost transaction ends.
    if (aborted_)
        throw DbError(QStringLiteral("The transaction was rolled back"), sql);
}

void Database::afterCommit(std::function<void()> action) {
    if (depth_ == 0)
        action();
    else
        afterCommit_.emplace_back(depth_, std::move(action));
}

namespace {

QString savepoint(int depth) {
    return QStringLiteral("lanora_%1").arg(depth);
}

} // namespace

Database::Transaction::Transaction(Database& db) : db_(db), depth_(db.depth_ + 1) {
    if (depth_ == 1) {
        db_.checkUsable(QStringLiteral("BEGIN"));
        QSqlDatabase c = db_.connection();
        if (!c.transaction())
            db_.fail(c.lastError(), QStringLiteral("BEGIN"));
    } else {
        db_.exec(QStringLiteral("SAVEPOINT ") + savepoint(depth_));
    }
    db_.depth_ = depth_;
}

Database::Transaction::~Transaction() {
    if (!open_)
        return;
    auto& actions = db_.afterCommit_;
    std::erase_if(actions, [this](const auto& a) { return a.first >= depth_; });
    QSqlDatabase c = db_.connection();
    if (depth_ == 1) {
        if (c.isOpen()) // a connection that broke took the transaction with it
            c.rollback();
        db_.aborted_ = false;
    } else if (runQuietly(c, QStringLiteral("ROLLBACK TO ") + savepoint(depth_))) {
        runQuietly(c, QStringLiteral("RELEASE ") + savepoint(depth_));
    } else {
        db_.aborted_ = true; // the savepoint went with the whole transaction
    }
    db_.depth_ = depth_ - 1;
}

void Database::Transaction::commit() {
    if (!open_)
        return;
    if (depth_ > 1) {
        db_.exec(QStringLiteral("RELEASE ") + savepoint(depth_));
        // What it set off now waits for the enclosing transaction.
        for (auto& a : db_.afterCommit_)
            if (a.first >= depth_)
                a.first = depth_ - 1;
        open_ = false;
        db_.depth_ = depth_ - 1;
        return;
    }
    db_.checkUsable(QStringLiteral("COMMIT"));
    QSqlDatabase c = db_.connection();
    if (!c.commit())
        db_.fail(c.lastError(), QStringLiteral("COMMIT"));
    open_ = false;
    db_.depth_ = 0;
    // The changes are in for good: every action runs, and the first failure is passed on.
    std::vector<std::pair<int, std::function<void()>>> actions;
    actions.swap(db_.afterCommit_);
    std::exception_ptr failure;
    for (auto& a : actions) {
        try {
            a.second();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace lanora::db
