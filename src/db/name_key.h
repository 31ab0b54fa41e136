#pragma once

#include <QString>

namespace lanora::db {

// A member's name as it is compared without regard to letter case. The program folds it, not
// the engine: SQLite's UPPER folds only ASCII, so "ÇAĞLA" and "çağla" would be two members.
// Every writer of `Customers.DUserName` stores this beside it in `DNameKey`, and a lookup in
// any letter case compares it with the key of the typed name.
inline QString nameKey(const QString& name) {
    return name.toUpper();
}

} // namespace lanora::db
