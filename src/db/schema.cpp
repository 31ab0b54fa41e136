/*
 * Describes every table of the program as data, its fields with their kinds and widths plus its
 * indexes, and turns that description into CREATE TABLE and CREATE INDEX statements for either
 * engine. schemaTables builds the whole list afresh on each call; schemaTable and Table::field
 * find entries in it by name regardless of letter case and hand back pointers into it, valid only
 * while that list lives. columnType is the single place where a field kind becomes an SQL type.
 */
#include "db/schema.h"

namespace lanora::db {

namespace {

// Only text fields carry a width; of leaves length at 0, which columnType reads only for Text.
Field text(const char* name, int length) {
    return {QLatin1String(name), FieldType::Text, length};
}
Field of(const char* name, FieldType type) {
    return {QLatin1String(name), type};
}
// An index is not unique unless asked; only the Levels, Cashier and TransactionHours entries pass
// true.
Index index(const char* name, QStringList fields, bool unique = false) {
    return {QLatin1String(name), std::move(fields), unique};
}

// Widths shared by several tables.
constexpr int NameWidth = 64;     // user, operator, level, host and person names
constexpr int HashWidth = 255;    // a password hash in its encoded form
constexpr int ContactWidth = 128; // e-mail, web and phone
constexpr int LineWidth = 255;    // descriptions, addresses of banners

} // namespace

// Linear search, first match wins, nullptr when the table has no such field. Case is ignored, so
// "dusername" finds DUserName, the form PostgreSQL folds unquoted names to.
const Field* Table::field(const QString& fieldName) const {
    for (const Field& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// A new vector on every call: a pointer from schemaTable or Table::field must not outlive the
// vector it came from.
QVector<Table> schemaTables() {
    using T = FieldType;
    // Both Customers and Cashier index this column, but only the Cashier index is unique, so two
    // Customers rows may hold the same name.
    const QString userName = QStringLiteral("DUserName");
    // TransactionHours has a unique index over its five key columns; the ON CONFLICT clause of its
    // triggers names exactly those columns and needs that index as its conflict target.
    return {
        {tables::Customers,
         {text("DUserName", NameWidth), text("DPassword", HashWidth), text("DFirstName", NameWidth),
          text("DLastName", NameWidth), of("DAddress", T::Memo), text("DPhone", ContactWidth),
          text("DEmail", ContactWidth), text("DWeb", ContactWidth), of("DMemo", T::Memo),
          of("DPicture", T::Graphic), of("DActive", T::Boolean), of("DAccountType", T::SmallInt),
          of("DPriceType", T::SmallInt), of("DMemberPrice", T::Number), of("DDiscount", T::Number),
          of("DRemainTime", T::Integer), of("DUsedTime", T::Integer), of("DExpireDate", T::Date),
          of("DDebt", T::Money), of("DCreateDate", T::DateTime), of("DMemberType", T::Integer),
          of("DTicketId", T::Number), of("DBytesReceived", T::Number), of("DBytesSent", T::Number),
          of("DLastUsed", T::Integer), of("DLastRecv", T::Number), of("DLastSent", T::Number),
          text("DNameKey", 2 * NameWidth), // db::nameKey; upper case may be longer ("ß": "SS")
          // Where the member is logged in now, so that every branch sharing the database
          // sees it: the branch, the PC and the start; empty when she is not.
          text("DSessionBranch", NameWidth), text("DSessionHost", NameWidth),
          of("DSessionStart", T::DateTime)},
         {index("IX_Customers_DUserName", {userName}),
          index("IX_Customers_DNameKey", {QStringLiteral("DNameKey")})}},
        {tables::Transactions,
         {of("DID", T::AutoId), text("DCashier", NameWidth), text("DUserName", NameWidth),
          text("DHostName", NameWidth), text("DIp", 45), of("DUsedTime", T::Integer),
          of("DDate", T::Date), of("DTime", T::DateTime), of("DStartTime", T::DateTime),
          of("DEndTime", T::DateTime), text("DDesc", 34), of("DCost", T::Money),
          of("DCollected", T::Money), of("DOP", T::Integer), text("DBranch", NameWidth)},
         // The reports read a time range of a branch, of one operation code or of one
         // operator; the money and the minutes ride along, so that their sums never visit the
         // table's rows. A report of several branches reads each branch's range.
         {index("IX_Transactions_Branch_DTime_Money",
                {QStringLiteral("DBranch"), QStringLiteral("DTime"), QStringLiteral("DCollected"),
                 QStringLiteral("DUsedTime")}),
          index("IX_Transactions_Branch_DOP_DTime_Money",
                {QStringLiteral("DBranch"), QStringLiteral("DOP"), QStringLiteral("DTime"),
                 QStringLiteral("DCollected"), QStringLiteral("DUsedTime"),
                 QStringLiteral("DStartTime")}),
          index("IX_Transactions_Branch_DCashier_DTime_Money",
                {QStringLiteral("DBranch"), QStringLiteral("DCashier"), QStringLiteral("DTime"),
                 QStringLiteral("DCollected")})}},
        {tables::Logging,
         {of("DDate", T::Date), of("DTime", T::DateTime), text("DType", NameWidth),
          text("DDesc", LineWidth), text("DBranch", NameWidth)},
         {index("IX_Logging_DDate", {QStringLiteral("DDate")})}},
        {tables::Orders,
         {of("DID", T::AutoId), text("DUser", NameWidth), text("DItem", NameWidth),
          of("DQty", T::Integer), of("DCost", T::Money), of("DPayed", T::Boolean),
          of("DDate", T::Date), of("DTime", T::DateTime), of("DType", T::SmallInt),
          text("DCashier", NameWidth), text("DDesc", LineWidth), // a composite key fits
          text("DBranch", NameWidth)},
         // A branch's unpaid lines of an owner.
         {index("IX_Orders_Branch_DUser_DPayed",
                {QStringLiteral("DBranch"), QStringLiteral("DUser"), QStringLiteral("DPayed")}),
          index("IX_Orders_DDesc", {QStringLiteral("DDesc")}),
          // A branch's paid lines of a time range, with what the day close sums of them.
          index("IX_Orders_Branch_DPayed_DTime_Money",
                {QStringLiteral("DBranch"), QStringLiteral("DPayed"), QStringLiteral("DTime"),
                 QStringLiteral("DQty"), QStringLiteral("DCost")})}},
        {tables::Cafe,
         {text("DItemName", NameWidth), text("DItemId", NameWidth), of("DPrice", T::Money),
          of("DQty", T::Integer)},
         {index("IX_Cafe_DItemName", {QStringLiteral("DItemName")}),
          index("IX_Cafe_DItemId", {QStringLiteral("DItemId")})}},
        {tables::Levels,
         {text("DLevelName", NameWidth), of("DRestrictions", T::Number), of("DWindows", T::Number)},
         {index("UX_Levels_DLevelName", {QStringLiteral("DLevelName")}, true)}},
        {tables::Cashier,
         {text("DUserName", NameWidth), text("DPassword", HashWidth), text("DFirstName", NameWidth),
          text("DLastName", NameWidth), text("DLevelName", NameWidth), text("DQuestion", LineWidth),
          text("DAnswer", HashWidth), text("DEmail", ContactWidth)},
         {index("UX_Cashier_DUserName", {userName}, true)}},
        {tables::Banners,
         {of("DID", T::Number), text("DName", NameWidth), text("DUrl", 1024),
          text("DDesc", LineWidth), of("DPeriod", T::Integer), of("DSum", T::Integer),
          of("DTotal", T::Integer), of("DGetDate", T::Date), of("DExpireDate", T::Date),
          of("DStartTime", T::Time), of("DEndTime", T::Time), of("DImage", T::Graphic),
          of("DActive", T::Boolean), of("DType", T::SmallInt)},
         {index("IX_Banners_DID", {QStringLiteral("DID")})}},
        {tables::TransactionHours,
         {text("DBranch", NameWidth), of("DHour", T::Integer), of("DOP", T::Integer),
          text("DCashier", NameWidth), of("DStarted", T::SmallInt), of("DCount", T::Integer),
          of("DCollected", T::Money), of("DUsedTime", T::Integer)},
         {index("UX_TransactionHours_Branch",
                {QStringLiteral("DBranch"), QStringLiteral("DHour"), QStringLiteral("DOP"),
                 QStringLiteral("DCashier"), QStringLiteral("DStarted")},
                true)}},
    };
}

// The same case-insensitive linear search as Table::field, over tables; the pointer refers into
// schema, so schema must stay alive while it is used.
const Table* schemaTable(const QVector<Table>& schema, const QString& name) {
    for (const Table& t : schema)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Only Graphic and AutoId differ between the engines; every other kind maps to one spelling that
// both accept.
QString columnType(const Field& field, Engine engine) {
    const bool sqlite = engine == Engine::Sqlite;
    switch (field.type) {
    // The width comes from Field::length: text("DUserName", 64) gives VARCHAR(64).
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(field.length);
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Number:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::Money:
        return QStringLiteral("BIGINT");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Graphic:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    // On PostgreSQL, BY DEFAULT lets an insert supply its own id, which ALWAYS would refuse.
    case FieldType::AutoId:
        // SQLite's row id is only an identity column under exactly this spelling.
        return sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                      : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return {};
}

// A Money field named DCost gives "DCost BIGINT".
QString columnDefinition(const Field& field, Engine engine) {
    return field.name + QLatin1Char(' ') + columnType(field, engine);
}

// IF NOT EXISTS leaves an existing table as it is, so a field added to the schema later is not
// added to that table here.
QString createTableSql(const Table& table, Engine engine) {
    QStringList columns;
    for (const Field& f : table.fields)
        columns << columnDefinition(f, engine);
    // Levels on SQLite gives CREATE TABLE IF NOT EXISTS Levels (DLevelName VARCHAR(64),
    // DRestrictions DOUBLE PRECISION, DWindows DOUBLE PRECISION).
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(table.name, columns.join(QStringLiteral(", ")));
}

// No engine parameter, because the statement reads the same on both: the Levels index gives CREATE
// UNIQUE INDEX IF NOT EXISTS UX_Levels_DLevelName ON Levels (DLevelName).
QString createIndexSql(const Table& table, const Index& index) {
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table.name,
             index.fields.join(QStringLiteral(", ")));
}

} // namespace lanora::db
