#include "db/upgrade.h"

#include "db/database.h"
#include "db/name_key.h"
#include "db/schema.h"
#include "db/sqlite.h"
#include "db/transaction_hours.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include <algorithm>

namespace lanora::db {

namespace {

const QString Section = QStringLiteral("Updates");
const QString VersionKey = QStringLiteral("Version");
const QString StatusKey = QStringLiteral("Status");
constexpr int Running = 1;
constexpr int Completed = 2;

bool writeMarker(platform::IniFile& marker, int status) {
    marker.writeString(Section, VersionKey, UpgradeVersion);
    marker.writeInteger(Section, StatusKey, status);
    return QDir().mkpath(QFileInfo(marker.path()).absolutePath()) && marker.save();
}

// Adds a field of the schema that an older table lacks; true when it had to be added.
bool addMissingField(Database& db, const QString& tableName, const QString& fieldName) {
    if (db.hasField(tableName, fieldName))
        return false;
    const QVector<Table> schema = schemaTables();
    const Field* field = schemaTable(schema, tableName)->field(fieldName);
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                .arg(tableName, columnDefinition(*field, db.engine())));
    return true;
}

void upgradeTables(Database& db) {
    if (addMissingField(db, tables::Customers, QStringLiteral("DMemberType")))
        db.exec(QStringLiteral("UPDATE Customers SET DMemberType = :V"),
                {{QStringLiteral("V"), 0}});
    if (addMissingField(db, tables::Customers, QStringLiteral("DTicketId")))
        db.exec(QStringLiteral("UPDATE Customers SET DTicketId = :V"),
                {{QStringLiteral("V"), 0.0}});
    addMissingField(db, tables::Orders, QStringLiteral("DDesc"));

    // Byte counters that older versions left empty would make every sum over them empty.
    for (const char* counter : {"DBytesSent", "DBytesReceived", "DLastRecv", "DLastSent"})
        db.exec(QStringLiteral("UPDATE Customers SET %1 = :V WHERE %1 IS NULL")
                    .arg(QLatin1String(counter)),
                {{QStringLiteral("V"), 0.0}});
}

// The folded member names: the key field, a key for every row without one, and its index.
void addNameKeys(Database& db) {
    const QString key = QStringLiteral("DNameKey");
    addMissingField(db, tables::Customers, key);
    const QList<QSqlRecord> unkeyed = db.rows(QStringLiteral(
        "SELECT DUserName FROM Customers WHERE DNameKey IS NULL AND DUserName IS NOT NULL"));
    for (const QSqlRecord& row : unkeyed) {
        const QString name = row.value(0).toString();
        db.exec(QStringLiteral("UPDATE Customers SET DNameKey = :K WHERE DUserName = :U"),
                {{QStringLiteral("K"), nameKey(name)}, {QStringLiteral("U"), name}});
    }
    const QVector<Table> schema = schemaTables();
    const Table* customers = schemaTable(schema, tables::Customers);
    for (const Index& index : customers->indexes)
        if (index.fields.contains(key))
            db.exec(createIndexSql(*customers, index));
}

// Order keys were 20 characters wide; a key naming printer, job and time needs the width of the
// schema. SQLite keeps any length in a VARCHAR, so only the engines that enforce it change.
void widenOrderKeys(Database& db) {
    if (db.engine() == Engine::Sqlite)
        return;
    const QVector<Table> schema = schemaTables();
    const Field* key = schemaTable(schema, tables::Orders)->field(QStringLiteral("DDesc"));
    db.exec(QStringLiteral("ALTER TABLE Orders ALTER COLUMN DDesc TYPE %1")
                .arg(columnType(*key, db.engine())));
}

// The report indexes (a branch's time range, of one operation code or of one operator, with
// the money) take the place of the narrower ones and of those without the branch, which every
// insert would otherwise keep up to date for nothing. The new ones exist by now: opening the
// database made those whose fields were there, createBranchIndexes the others.
void replaceReportIndexes(Database& db) {
    for (const char* superseded :
         {"IX_Transactions_DTime", "IX_Transactions_DOP", "IX_Transactions_DCashier",
          "IX_Transactions_DOP_DTime", "IX_Transactions_DCashier_DTime", "IX_Orders_DPayed_DTime",
          "IX_Transactions_DTime_Money", "IX_Transactions_DOP_DTime_Money",
          "IX_Transactions_DCashier_DTime_Money", "IX_Orders_DPayed_DTime_Money",
          "IX_Orders_DUser_DPayed"})
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(superseded)));
}

// The indexes that lead with the branch, for tables that had no branch when the database was
// opened; and the journal's hourly sums by branch.
void createBranchIndexes(Database& db) {
    const QVector<Table> schema = schemaTables();
    for (const QString& name : {tables::Transactions, tables::Orders}) {
        const Table* table = schemaTable(schema, name);
        const QStringList fields = db.fieldNames(name);
        for (const Index& index : table->indexes)
            if (std::all_of(index.fields.begin(), index.fields.end(), [&](const QString& f) {
                    return fields.contains(f, Qt::CaseInsensitive);
                }))
                db.exec(createIndexSql(*table, index));
    }
    ensureTransactionHours(db);
}

// Fields this program added to its tables, empty in the rows from before them.
void addNewFields(Database& db) {
    const std::pair<const QString&, const char*> added[] = {
        {tables::Customers, "DSessionBranch"}, {tables::Customers, "DSessionHost"},
        {tables::Customers, "DSessionStart"},  {tables::Transactions, "DBranch"},
        {tables::Logging, "DBranch"},          {tables::Orders, "DBranch"},
    };
    for (const auto& [table, field] : added)
        addMissingField(db, table, QLatin1String(field));
}

// Steps of this program's own tables. They test before they change anything, so they run at
// every start: a database whose marker says its upgrade is complete may date from before them.
UpgradeResult upgradeOwnTables(Database& db, UpgradeResult result) {
    try {
        Database::Transaction transaction(db);
        addNameKeys(db);
        addNewFields(db);
        createBranchIndexes(db);
        widenOrderKeys(db);
        replaceReportIndexes(db);
        transaction.commit();
    } catch (const DbError& e) {
        result.error = e.message;
    }
    return result;
}

} // namespace

void claimRowsWithoutBranch(Database& db, const QString& branch) {
    Database::Transaction claim(db);
    for (const QString& table : {tables::Transactions, tables::Orders, tables::Logging})
        db.exec(QStringLiteral("UPDATE %1 SET DBranch = :B WHERE DBranch IS NULL").arg(table),
                {{QStringLiteral("B"), branch}});
    claim.commit();
}

UpgradeResult UpgradeDatabase(Database& db, const platform::HomeFolder& home) {
    platform::IniFile marker(home.file(platform::files::DbUpIni));
    if (marker.readString(Section, VersionKey).trimmed() == UpgradeVersion &&
        marker.readInteger(Section, StatusKey) == Completed)
        return upgradeOwnTables(db, {});

    UpgradeResult result;
    result.ran = true;
    if (!writeMarker(marker, Running)) {
        result.error = QStringLiteral("Cannot write ") + marker.path();
        return result;
    }
    try {
        Database::Transaction transaction(db);
        upgradeTables(db);
        transaction.commit();
    } catch (const DbError& e) {
        result.error = e.message;
        return result;
    }
    if (!writeMarker(marker, Completed)) {
        result.error = QStringLiteral("Cannot write ") + marker.path();
        return result;
    }
    return upgradeOwnTables(db, result);
}

} // namespace lanora::db
