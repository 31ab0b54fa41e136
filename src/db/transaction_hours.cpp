#include "db/transaction_hours.h"

#include "db/database.h"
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
    return QStringLiteral("CAST(%1.DTime * 24 + %2 AS INTEGER)")
        .arg(QLatin1String(row))
        .arg(HalfMsInHours, 0, 'g', 17);
}

QString keyCondition(const char* row) {
    const QString r = QLatin1String(row);
    return QStringLiteral("DHour = %1 AND DOP = COALESCE(%2.DOP, -1) AND "
                          "DCashier = COALESCE(%2.DCashier, '') AND "
                          "DStarted = (COALESCE(%2.DStartTime, 0) > 0)")
        .arg(hourOf(row), r);
}

QString addRow(const char* row) {
    const QString r = QLatin1String(row);
    return QStringLiteral("INSERT INTO TransactionHours "
                          "(DHour, DOP, DCashier, DStarted, DCount, DCollected, DUsedTime) VALUES "
                          "(%1, COALESCE(%2.DOP, -1), COALESCE(%2.DCashier, ''), "
                          "(COALESCE(%2.DStartTime, 0) > 0), 1, COALESCE(%2.DCollected, 0), "
                          "COALESCE(%2.DUsedTime, 0)) "
                          "ON CONFLICT (DHour, DOP, DCashier, DStarted) DO UPDATE SET "
                          "DCount = DCount + 1, DCollected = DCollected + excluded.DCollected, "
                          "DUsedTime = DUsedTime + excluded.DUsedTime;")
        .arg(hourOf(row), r);
}

QString removeRow(const char* row) {
    const QString r = QLatin1String(row);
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
        QStringLiteral("DTime, DOP, DCashier, DStartTime, DCollected, DUsedTime");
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

bool triggersInPlace(Database& db) {
    const auto count = db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Transactions' "
        "AND name LIKE 'TR_TransactionHours_%'"));
    return count && count->toInt() == triggers().size();
}

} // namespace

qint64 transactionHour(double dateTime) {
    return qint64(std::floor(dateTime * 24 + HalfMsInHours));
}

bool keepsTransactionHours(Database& db) {
    return db.engine() == Engine::Sqlite && triggersInPlace(db);
}

void ensureTransactionHours(Database& db) {
    if (db.engine() != Engine::Sqlite || triggersInPlace(db))
        return;
    // A journal from before some of its fields cannot be summed; its reports read the rows.
    for (const char* field : {"DTime", "DOP", "DCashier", "DStartTime", "DCollected", "DUsedTime"})
        if (!db.hasField(QStringLiteral("Transactions"), QLatin1String(field)))
            return;
    Database::Transaction change(db);
    for (const Trigger& trigger : triggers())
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger.name)));
    db.exec(QStringLiteral("DELETE FROM TransactionHours"));
    db.exec(QStringLiteral("INSERT INTO TransactionHours "
                           "(DHour, DOP, DCashier, DStarted, DCount, DCollected, DUsedTime) "
                           "SELECT %1, COALESCE(DOP, -1), COALESCE(DCashier, ''), "
                           "(COALESCE(DStartTime, 0) > 0), COUNT(*), SUM(COALESCE(DCollected, 0)), "
                           "SUM(COALESCE(DUsedTime, 0)) FROM Transactions WHERE DTime IS NOT NULL "
                           "GROUP BY 1, 2, 3, 4")
                .arg(hourOf("Transactions")));
    for (const Trigger& trigger : triggers())
        db.exec(
            QStringLiteral("CREATE TRIGGER %1 %2").arg(QLatin1String(trigger.name), trigger.sql));
    change.commit();
}

} // namespace lanora::db
