#pragma once

#include "db/database_target.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lanora::db {

// The tables of the program, created on first start.
//
// How values are stored:
// - money (amounts charged, received, prices, a member's debt): a 64-bit integer of
//   ten-thousandths of the currency unit, platform::toCurrency / fromCurrency (12.345 is
//   stored as 123450), so sums and comparisons are exact;
// - date, time and date-time: the program's day count (platform::TDateTime, days since
//   1899-12-30, local time) as a double. A date is a whole day, a time of day is the fraction
//   alone. Ranges ("DTime >= :from AND DTime < :to") are plain numeric comparisons that use
//   the indexes, on every engine;
// - Boolean: the engine's BOOLEAN (SQLite keeps 1 and 0);
// - passwords and reminder answers are stored as password hashes (the operators and members
//   modules hash them), so their columns are 255 characters wide, enough for any encoded hash;
// - every other text column is as wide as its longest sensible value; `Transactions.DDesc`
//   (34) and `Orders.DDesc` (20) keep the widths of the records they come from.
// Columns may be empty (NULL) unless they are a table's own row identifier.
enum class FieldType {
    Text,     // VARCHAR(length)
    Integer,  // 32-bit
    SmallInt, // 16-bit
    Number,   // IEEE double
    Money,    // 64-bit ten-thousandths
    Boolean,
    Date,     // whole day count
    Time,     // fraction of a day
    DateTime, // day count with fraction
    Memo,     // long text
    Graphic,  // binary picture
    AutoId,   // row identifier filled by the table
};

struct Field {
    QString name;
    FieldType type;
    int length = 0; // text only
};

struct Index {
    QString name;
    QStringList fields;
    bool unique = false;
};

struct Table {
    QString name;
    QVector<Field> fields;
    QVector<Index> indexes;

    const Field* field(const QString& fieldName) const;
};

namespace tables {
inline const QString Customers = QStringLiteral("Customers");
inline const QString Transactions = QStringLiteral("Transactions");
inline const QString Logging = QStringLiteral("Logging");
inline const QString Orders = QStringLiteral("Orders");
inline const QString Cafe = QStringLiteral("Cafe");
inline const QString Levels = QStringLiteral("Levels");
inline const QString Cashier = QStringLiteral("Cashier");
inline const QString Banners = QStringLiteral("Banners");
// The journal's money per hour, kept by the database itself: see transaction_hours.h.
inline const QString TransactionHours = QStringLiteral("TransactionHours");
} // namespace tables

// The tables in creation order, with their fields and the indexes for the lookups the
// program makes.
QVector<Table> schemaTables();
// One table of the schema by name; nullptr when the schema has no such table.
const Table* schemaTable(const QVector<Table>& schema, const QString& name);

// SQL type of a field on an engine.
QString columnType(const Field& field, Engine engine);
QString columnDefinition(const Field& field, Engine engine);

// Portable DDL for one table and one of its indexes; nothing happens to what already exists.
QString createTableSql(const Table& table, Engine engine);
QString createIndexSql(const Table& table, const Index& index);

} // namespace lanora::db
