#pragma once

#include "db/database_target.h"

#include <QString>

namespace lanora::db {

// The SQL that differs between the engines, kept here so that every other statement of the
// program is written once and runs on both.

// The Qt SQL driver of an engine.
QString driverName(Engine engine);

// A table's name as the engine's catalogue keeps it: PostgreSQL folds the unquoted names of
// the program's statements to lower case.
QString catalogName(const QString& table, Engine engine);

// Appended to a SELECT that reads a row it is about to change inside a transaction, so that a
// second server changing the same row waits for this transaction instead of working from the
// old value. SQLite needs none: its writer holds the whole file.
QString forUpdate(Engine engine);

// Taken and given back around creating and upgrading the tables, so that two servers starting
// at once on one database do not both create or alter a table: the second waits and then finds
// the work done. Empty on SQLite, whose writer holds the whole file.
QString takeSchemaLock(Engine engine);
QString releaseSchemaLock(Engine engine);

} // namespace lanora::db
