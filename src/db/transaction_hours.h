#pragma once

#include <QtGlobal>

namespace lanora::db {

class Database;

// The journal summed per branch, hour of the clock, operation code, operator and whether the
// row spans a session (a start time above 0): `TransactionHours`. The database keeps it with
// triggers on `Transactions`, so every row written, changed or deleted, by whatever path, counts
// at once and a year's day close reads some ten thousand sums instead of a million rows.

// The hour a journal time falls in, as `DHour` holds it: whole hours since the day count's
// origin. Stored times carry whole milliseconds; half of one keeps a row written on the hour in
// that hour.
qint64 transactionHour(double dateTime);

// Whether this database keeps the sums (an SQLite journal with its triggers in place); where it
// does not, callers read the journal rows.
bool keepsTransactionHours(Database& db);

// Makes sure the sums are kept: when the triggers are missing (a database from before them or
// from before the branch, or one whose triggers were dropped) the sums are rebuilt from the journal
// and the triggers made, as one change; a journal that lacks one of the summed fields is left
// without them. Opening the database runs it; cheap when all is in place.
void ensureTransactionHours(Database& db);

} // namespace lanora::db
