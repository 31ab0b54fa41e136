/*
 * On SQLite, keeps per-hour sums of the Transactions journal in TransactionHours through triggers:
 * an inserted row is added to its bucket, a deleted one taken out, an updated one moved from its
 * old bucket to its new one. A bucket is keyed by branch, hour, operation code, cashier and
 * whether the row has a start time. ensureTransactionHours installs the triggers and refills the
 * table from existing rows; transactionHour gives the same hour key in C++.
 */
#include "db/transaction_hours.h"

#include "db/database.h"
#include "db/schema.h"
#include "db/sqlite.h"

#include <QString>

#include <cmath>

namespace lanora::db {

namespace {

// Half a millisecond, in hours.
constexpr double HalfMsInHours = 0.5 / 3600000.0;

// The SQL of one row's key, for NEW or OLD inside a trigger. The times are never negative, so
// the cast truncates as a floor would.
QString hourOf(const char* row) {
    // The constant is written with 17 significant digits so SQLite adds the same double as
    // transactionHour. DTime for 10:00 on day 42500, times 24, may fall just under 1020010; the
    // half millisecond lifts it into hour 1020010.
    return QStringLiteral("CAST(%1.DTime * 24 + %2 AS INTEGER)")
        .arg(QLatin1String(row))
        .arg(HalfMsInHours, 0, 'g', 17);
}

QString keyCondition(const char* row) {
    const QString r = QLatin1String(row);
    // NULLs become '', -1 and 0 exactly as in addRow, so a row with empty fields finds the bucket
    // it was added to; a plain comparison with NULL would match nothing.
    return QStringLiteral("DBranch = COALESCE(%2.DBranch, '') AND "
                          "DHour = %1 AND DOP = COALESCE(%2.DOP, -1) AND "
                          "DCashier = COALESCE(%2.DCashier, '') AND "
                          "DStarted = (COALESCE(%2.DStartTime, 0) > 0)")
        .arg(hourOf(row), r);
}

QString addRow(const char* row) {
    const QString r = QLatin1String(row);
    // An upsert on the unique index's five columns: a bucket's first row inserts it with count 1,
    // and later rows add to it through excluded, the values the insert proposed.
    return QStringLiteral("INSERT INTO TransactionHours "
                          "(DBranch, DHour, DOP, DCashier, DStarted, DCount, DCollected, "
                          "DUsedTime) VALUES "
                          "(COALESCE(%2.DBranch, ''), %1, COALESCE(%2.DOP, -1), "
                          "COALESCE(%2.DCashier, ''), (COALESCE(%2.DStartTime, 0) > 0), 1, "
                          "COALESCE(%2.DCollected, 0), COALESCE(%2.DUsedTime, 0)) "
                          "ON CONFLICT (DBranch, DHour, DOP, DCashier, DStarted) DO UPDATE SET "
                          "DCount = DCount + 1, DCollected = DCollected + excluded.DCollected, "
                          "DUsedTime = DUsedTime + excluded.DUsedTime;")
        .arg(hourOf(row), r);
}

QString removeRow(const char* row) {
    const QString r = QLatin1String(row);
    // A bucket whose count drops to zero stays in the table.
    return QStringLiteral("UPDATE TransactionHours SET DCount = DCount - 1, "
                          "DCollected = DCollected - COALESCE(%1.DCollected, 0), "
                          "DUsedTime = DUsedTime - COALESCE(%1.DUsedTime, 0) WHERE %2;")
        .arg(r, keyCondition(row));
}

struct Trigger {
    const char* name;
    QString sql;
};

QList<Trigger> triggers() {
    const QString watched =
        QStringLiteral("DTime, DOP, DCashier, DStartTime, DCollected, DUsedTime, DBranch");
    // The update trigger fires only when a watched column changes; it takes the old row out before
    // adding the new one, so a change of DTime or DBranch moves the row's sums to the new bucket.
    return {
        {"TR_TransactionHours_Insert",
         QStringLiteral("AFTER INSERT ON Transactions BEGIN %1 END").arg(addRow("NEW"))},
        {"TR_TransactionHours_Delete",
         QStringLiteral("AFTER DELETE ON Transactions BEGIN %1 END").arg(removeRow("OLD"))},
        {"TR_TransactionHours_Update",
         QStringLiteral("AFTER UPDATE OF %1 ON Transactions BEGIN %2 %3 END")
             .arg(watched, removeRow("OLD"), addRow("NEW"))},
    };
}

// The triggers of this shape: the sums by branch. Those from before the branch count without it.
bool triggersInPlace(Database& db) {
    // Reads sqlite_master, so both callers test for SQLite first. All three triggers must exist
    // and mention DBranch; fewer, or older ones, count as absent.
    const auto count = db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Transactions' "
        "AND name LIKE 'TR_TransactionHours_%' AND sql LIKE '%DBranch%'"));
    return count && count->toInt() == triggers().size();
}

// A table of sums from before the branch is rebuilt whole in the schema's shape.
void recreateTable(Database& db) {
    const QVector<Table> schema = schemaTables();
    const Table* hours = schemaTable(schema, tables::TransactionHours);
    // Dropped first because CREATE TABLE IF NOT EXISTS would keep the old shape; the indexes,
    // including the unique key the upsert needs, are made again.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS TransactionHours"));
    db.exec(createTableSql(*hours, db.engine()));
    for (const Index& index : hours->indexes)
        db.exec(createIndexSql(*hours, index));
}

} // namespace

qint64 transactionHour(double dateTime) {
    return qint64(std::floor(dateTime * 24 + HalfMsInHours));
}

bool keepsTransactionHours(Database& db) {
    // False on every other engine, and on SQLite until the current triggers are installed.
    return db.engine() == Engine::Sqlite && triggersInPlace(db);
}

void ensureTransactionHours(Database& db) {
    if (db.engine() != Engine::Sqlite || triggersInPlace(db))
        return;
    // A journal from before some of its fields cannot be summed; its reports read the rows.
    for (const char* field :
         {"DTime", "DOP", "DCashier", "DStartTime", "DCollected", "DUsedTime", "DBranch"})
        if (!db.hasField(QStringLiteral("Transactions"), QLatin1String(field)))
            return;
    // Dropping, refilling and creating happen in one transaction that is committed only at the
    // end.
    Database::Transaction change(db);
    for (const Trigger& trigger : triggers())
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger.name)));
    // A table that already has DBranch is only emptied; an older one is rebuilt in the schema's
    // shape.
    if (db.hasField(tables::TransactionHours, QStringLiteral("DBranch")))
        db.exec(QStringLiteral("DELETE FROM TransactionHours"));
    else
        recreateTable(db);
    // GROUP BY 1 to 5 groups by the five key expressions by position, with the same NULL
    // substitutes as the triggers; rows without DTime are left out.
    db.exec(QStringLiteral("INSERT INTO TransactionHours "
                           "(DBranch, DHour, DOP, DCashier, DStarted, DCount, DCollected, "
                           "DUsedTime) SELECT COALESCE(DBranch, ''), %1, COALESCE(DOP, -1), "
                           "COALESCE(DCashier, ''), (COALESCE(DStartTime, 0) > 0), COUNT(*), "
                           "SUM(COALESCE(DCollected, 0)), SUM(COALESCE(DUsedTime, 0)) "
                           "FROM Transactions WHERE DTime IS NOT NULL GROUP BY 1, 2, 3, 4, 5")
                .arg(hourOf("Transactions")));
    for (const Trigger& trigger : triggers())
        db.exec(
            QStringLiteral("CREATE TRIGGER %1 %2").arg(QLatin1String(trigger.name), trigger.sql));
    change.commit();
}

} // namespace lanora::db
