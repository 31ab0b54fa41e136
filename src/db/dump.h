#pragma once

#include "db/backup.h"
#include "db/database_target.h"

#include <QDate>
#include <QString>

namespace lanora::platform {
class Clock;
}

namespace lanora::db {

// A database on a server is backed up by the engine's own tool, in its custom format, beside
// where the embedded database's backup would be.
inline const QString DumpFileName = QStringLiteral("dbbackup.dump");

// The dump of a day: "<backupFolder>/2016-05-09/dbbackup.dump".
QString dumpDayFile(const QString& backupFolder, const QDate& day);

// Runs pg_dump on the target's database into file, the folder of which is created when
// missing; the file is replaced only once the dump is complete. The password reaches
// pg_dump through a password file of its own (mode 0600, gone afterwards), never through
// its command line or environment.
BackupResult dumpDatabase(const DatabaseTarget& target, const QString& file,
                          const platform::Clock& clock);

// Whether a file is such a dump, for a restore that is asked to unpack one.
bool isDumpFile(const QString& path);

// What a restore of a dump says to do instead: the pg_restore command.
QString restoreDumpAdvice(const QString& path);

} // namespace lanora::db
