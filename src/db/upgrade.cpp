#include "db/upgrade.h"

#include "db/database.h"
#include "db/schema.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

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
                .arg(tableName, columnDefinition(*field, db.driver())));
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

} // namespace

UpgradeResult UpgradeDatabase(Database& db, const platform::HomeFolder& home) {
    platform::IniFile marker(home.file(platform::files::DbUpIni));
    if (marker.readString(Section, VersionKey).trimmed() == UpgradeVersion &&
        marker.readInteger(Section, StatusKey) == Completed)
        return {};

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
    if (!writeMarker(marker, Completed))
        result.error = QStringLiteral("Cannot write ") + marker.path();
    return result;
}

} // namespace lanora::db
