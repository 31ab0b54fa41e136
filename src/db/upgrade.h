#pragma once

#include <QString>

namespace lanora::platform {
class HomeFolder;
}

namespace lanora::db {

class Database;

// The program version whose upgrade the marker file records.
inline const QString UpgradeVersion = QStringLiteral("4.1.16");

struct UpgradeResult {
    bool ran = false; // false when the marker said this version's upgrade is complete
    QString error;    // why it stopped; empty when it completed
    bool ok() const { return error.isEmpty(); }
};

// Brings the tables of an older database up to this version, once per version. The marker
// "Data/dbup.ini" ([Updates] Version, Status) says whether it is needed: Status is 1 while the
// upgrade runs and 2 once it completed, so an upgrade that stopped runs again at the next
// start. Every step tests before it changes anything, and all of them form one transaction,
// so a second run never repeats work nor finds half of it done. The steps of this program's
// own additions (the folded member names) run at every start, after the marked upgrade.
UpgradeResult UpgradeDatabase(Database& db, const platform::HomeFolder& home);

// Journal, order and log rows written before rows carried a branch become the rows of the
// branch that opens the database first after the upgrade: one statement per table, which
// finds nothing to do at every later start. Throws DbError.
void claimRowsWithoutBranch(Database& db, const QString& branch);

} // namespace lanora::db
