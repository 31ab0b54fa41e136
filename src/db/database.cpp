#include "db/database.h"

#include "db/schema.h"
#include "db/sqlite.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace lanora::db {

namespace {

[[noreturn]] void fail(const QSqlError& error, const QString& sql) {
    throw DbError(error.text(), sql);
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const Params& params) {
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database is not open"), sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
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

} // namespace

QString Database::defaultFile(const platform::HomeFolder& home) {
    return home.file(platform::files::Database);
}

Database::Database(QString file, QString driver)
    : file_(std::move(file)), driver_(std::move(driver)), connection_(driver_) {}

Database::~Database() {
    close();
}

void Database::open() {
    if (isOpen())
        return;
    QSqlDatabase db = connection();
    if (!db.isValid())
        throw DbError(QStringLiteral("No database driver ") + driver_);
    if (driver_ == SqliteDriver) {
        const QString folder = QFileInfo(file_).absolutePath();
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("Cannot create the database folder ") + folder);
    }
    db.setDatabaseName(file_);
    if (!db.open())
        throw DbError(db.lastError().text());
    try {
        if (driver_ == SqliteDriver)
            for (const QString& statement : sqliteSessionSetup())
                run(db, statement, {});
        createSchema();
    } catch (...) {
        db.close();
        throw;
    }
}

void Database::close() {
    QSqlDatabase db = connection();
    if (db.isOpen())
        db.close();
}

bool Database::isOpen() const {
    return connection().isOpen();
}

void Database::createSchema() {
    Transaction transaction(*this);
    for (const Table& table : schemaTables()) {
        exec(createTableSql(table, driver_));
        for (const QString& statement : createIndexSql(table))
            exec(statement);
    }
    transaction.commit();
}

int Database::exec(const QString& sql, const Params& params) {
    return run(connection(), sql, params).numRowsAffected();
}

QVariant Database::insert(const QString& sql, const Params& params) {
    return run(connection(), sql, params).lastInsertId();
}

std::optional<QVariant> Database::scalar(const QString& sql, const Params& params) {
    QSqlQuery q = run(connection(), sql, params);
    if (!q.next())
        return std::nullopt;
    return q.value(0);
}

QList<QSqlRecord> Database::rows(const QString& sql, const Params& params) {
    QSqlQuery q = run(connection(), sql, params);
    QList<QSqlRecord> result;
    while (q.next())
        result << q.record();
    return result;
}

QSqlQuery Database::query(const QString& sql, const Params& params) {
    return run(connection(), sql, params);
}

QStringList Database::fieldNames(const QString& table) const {
    const QSqlRecord record = connection().record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

bool Database::hasField(const QString& table, const QString& field) const {
    return fieldNames(table).contains(field, Qt::CaseInsensitive);
}

Database::Transaction::Transaction(Database& db) : db_(db) {
    QSqlDatabase c = db_.connection();
    if (!c.transaction())
        throw DbError(c.lastError().text(), QStringLiteral("BEGIN"));
}

Database::Transaction::~Transaction() {
    if (open_)
        db_.connection().rollback();
}

void Database::Transaction::commit() {
    QSqlDatabase c = db_.connection();
    if (!c.commit())
        throw DbError(c.lastError().text(), QStringLiteral("COMMIT"));
    open_ = false;
}

} // namespace lanora::db
