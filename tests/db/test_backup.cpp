/*
 * Checks the backup writer and its restore against the on-disk format: a zlib stream holding a
 * 16-byte magic, then one entry per plain file of the database folder. The helpers build that
 * format by hand (le32, entry), so expected output can be compared byte for byte and corrupt or
 * hostile variants can be fed to restore. backupToDayFolder and BackupDatabase run with a
 * ManualClock and write into a TempHome, and restoreBackup then unpacks the result into a second
 * home. filesBelow is the common proof that a failing call left no file behind.
 */
#include "db/backup.h"
#include "db/database.h"
#include "db/restore.h"

#include "platform/zlib.h"
#include "support/files.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace lanora::db;
using lanora::test::ManualClock;
using lanora::test::TempHome;

namespace {

using lanora::test::readAll;
using lanora::test::s;
using lanora::test::writeAll;

// "SUM1946" in UTF-16LE and two zero bytes, spelled out.
const QByteArray Magic("S\0U\0M\0"
                       "1\0"
                       "9\0"
                       "4\0"
                       "6\0"
                       "\0\0",
                       16);

// Returns the four little-endian bytes of v, the size field of an entry. For example, 300 gives 2C
// 01 00 00 and -1 gives FF FF FF FF.
QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// One file of a backup as the format lays it out, built by hand so that hostile variants can
// be made: a 256-byte short string, the size, the content.
QByteArray entry(const QByteArray& name, qint32 size, const QByteArray& content,
                 int lengthByte = -1) {
    // Example: entry("a.bin", 300, binary) is 256 header bytes (byte 0 is 5, bytes 1 to 5 the
    // name, the rest zero), then 2C 01 00 00, then the 300 bytes, 560 in all. The name must fit in
    // the 255 bytes after the length byte.
    QByteArray header(256, '\0');
    // A lengthByte of 0 or more replaces the real name length, so a test can make the stored
    // length disagree with the name.
    header[0] = char(lengthByte < 0 ? name.size() : lengthByte);
    std::copy(name.cbegin(), name.cend(), header.begin() + 1);
    return header + le32(size) + content;
}

QByteArray inflated(const QString& backup) {
    // A stream that fails to inflate yields "none", which can never equal an expected result,
    // since each of those begins with the 16-byte Magic. The second argument is 1 << 26, that is
    // 67,108,864.
    return lanora::platform::zInflate(readAll(backup), 1 << 26).value_or(QByteArray("none"));
}

QStringList filesBelow(const QString& root) {
    QStringList found;
    // Hidden files are included and subfolders searched, so any stray file a failed backup or
    // restore leaves shows up, even a dot-file deep down. Paths come back in full, so they compare
    // with root.filePath results.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST(Backup, DayFileUnderTheBackupFolder) {
    // The backup folder gives the same path with or without a trailing slash: a folder named for
    // the date in yyyy-MM-dd form, holding dbbackup.obk.
    EXPECT_EQ(backupDayFile(s("/srv/lanora/backupdb"), QDate(2016, 5, 9)),
              s("/srv/lanora/backupdb/2016-05-09/dbbackup.obk"));
    EXPECT_EQ(backupDayFile(s("/srv/lanora/backupdb/"), QDate(2016, 12, 31)),
              s("/srv/lanora/backupdb/2016-12-31/dbbackup.obk"));

    TempHome home;
    QDir().mkpath(home.file(s("Db")));
    // The clock is set to the last second of 9 May. The day folder must come from this clock, and
    // the date must not roll over into the next day.
    ManualClock clock(lanora::platform::encodeDate(2016, 5, 9) +
                      lanora::platform::encodeTime(23, 59, 59));
    const BackupResult result =
        backupToDayFolder(home.file(s("Db")), home.file(s("backupdb")), clock);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.file, home.file(s("backupdb/2016-05-09/dbbackup.obk")));
    EXPECT_TRUE(QFileInfo::exists(result.file));
}

TEST(Backup, MissingFolderWritesNothing) {
    TempHome home;
    ManualClock clock;
    const QString out = home.file(s("backupdb/2016-05-09/dbbackup.obk"));
    // The Db folder is never made here, so the source is missing.
    const BackupResult result = BackupDatabase(home.file(s("Db")), out, clock);
    EXPECT_EQ(result.error, s("Directory does not exists."));
    EXPECT_TRUE(result.file.isEmpty());
    // When the source is missing, none of the output file, its day folder or the backupdb folder
    // may be created.
    EXPECT_TRUE(filesBelow(home.root()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file(s("backupdb"))));
}

TEST(Backup, EmptyFolderIsTheZlibStreamOfTheMagic) {
    TempHome home;
    ManualClock clock;
    QDir().mkpath(home.file(s("Db")));
    const QString out = home.file(s("backup.obk"));
    const BackupResult result = BackupDatabase(home.file(s("Db")), out, clock);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.files, 0);
    const QByteArray written = readAll(out);
    EXPECT_EQ(written.left(2), QByteArray("\x78\x9c")); // zlib header, default level
    // Only the magic goes in, so the file must equal zCompress of it exactly, byte for byte.
    EXPECT_EQ(written, lanora::platform::zCompress(Magic));
    EXPECT_EQ(inflated(out), Magic);
}

TEST(Backup, PlainFilesInNameOrderWithoutSubFolders) {
    TempHome home;
    ManualClock clock;
    // Byte i is i * 7 truncated to a char, so the 300 bytes include zeros and values above 127
    // that a text path would mangle.
    QByteArray binary(300, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    writeAll(home.file(s("Db/b.txt")), "hello");
    writeAll(home.file(s("Db/a.bin")), binary);
    writeAll(home.file(s("Db/empty")), {});
    // The file in a sub-folder must be left out: only plain files directly in Db are backed up.
    writeAll(home.file(s("Db/sub/skipped.txt")), "not in the backup");

    const QString out = home.file(s("backup.obk"));
    const BackupResult result = BackupDatabase(home.file(s("Db")), out, clock);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.files, 3);
    // Entries are sorted by name: a.bin, then b.txt, then empty. A zero-length file still gets its
    // header and a size of 0.
    EXPECT_EQ(inflated(out), Magic + entry("a.bin", 300, binary) + entry("b.txt", 5, "hello") +
                                 entry("empty", 0, {}));

    TempHome target;
    // Restore recreates the files under a Db folder of the given root.
    const RestoreResult restored = restoreBackup(out, target.root());
    ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
    EXPECT_EQ(restored.files.size(), 3);
    EXPECT_EQ(readAll(target.file(s("Db/a.bin"))), binary);
    EXPECT_EQ(readAll(target.file(s("Db/b.txt"))), QByteArray("hello"));
    EXPECT_TRUE(QFileInfo::exists(target.file(s("Db/empty"))));
    EXPECT_FALSE(QFileInfo::exists(target.file(s("Db/sub"))));
}

TEST(Backup, LiveDatabaseRestoresToItsCommittedRows) {
    TempHome home;
    ManualClock clock;
    // The live database is opened in the home's default place, the same Db folder the backup
    // reads.
    Database db(Database::defaultFile(home.home()));
    db.open();
    for (int i = 1; i <= 50; ++i)
        db.exec(s("INSERT INTO Transactions (DUserName, DCost, DOP) VALUES (:U, :C, :O)"),
                {{s("U"), s("user%1").arg(i)}, {s("C"), qint64(i) * 12345}, {s("O"), i % 10}});
    // The rows sit in the write-ahead log, not yet in the database file itself.
    ASSERT_TRUE(QFileInfo::exists(home.file(s("Db/lanora.db-wal"))));
    // A second connection is in the middle of a change that must not reach the backup.
    Database writer(db.file());
    writer.open();
    // The pending transaction stays open until the end of the test, so the backup runs while
    // another connection holds an uncommitted row.
    Database::Transaction pending(writer);
    writer.exec(s("INSERT INTO Transactions (DUserName) VALUES (:U)"), {{s("U"), s("pending")}});

    const QString out = home.file(s("backupdb/backup.obk"));
    const BackupResult result = BackupDatabase(home.file(s("Db")), out, clock);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.files, 1); // the database alone: its log is folded into the snapshot

    TempHome target;
    const RestoreResult restored = restoreBackup(out, target.root());
    ASSERT_TRUE(restored.ok()) << restored.error.toStdString();
    // Only lanora.db comes back; no log file is restored beside it.
    EXPECT_EQ(restored.files, QStringList{target.file(s("Db/lanora.db"))});

    Database copy(Database::defaultFile(target.home()));
    copy.open();
    const QString all = s("SELECT DID, DUserName, DCost, DOP FROM Transactions ORDER BY DID");
    const auto original = db.rows(all);
    const auto restoredRows = copy.rows(all);
    ASSERT_EQ(original.size(), 50);
    ASSERT_EQ(restoredRows.size(), original.size());
    // Every row and each of the four selected fields must match, compared in DID order.
    for (int i = 0; i < original.size(); ++i)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(restoredRows[i].value(f), original[i].value(f)) << i << " " << f;
    // The row inserted by the still-open transaction must be absent from the copy.
    EXPECT_EQ(copy.scalar(s("SELECT COUNT(*) FROM Transactions WHERE DUserName = :U"),
                          {{s("U"), s("pending")}})
                  ->toInt(),
              0);

    // A restore never overwrites a database that is there.
    copy.exec(s("DELETE FROM Transactions"));
    // Emptying the table first makes the check meaningful. Had the second restore replaced the
    // file, the count would be 50 again, not 0.
    copy.close();
    const RestoreResult again = restoreBackup(out, target.root());
    EXPECT_FALSE(again.ok());
    copy.open();
    EXPECT_EQ(copy.scalar(s("SELECT COUNT(*) FROM Transactions"))->toInt(), 0);
}

TEST(Restore, CorruptOrHostileBackupWritesNothing) {
    // A valid entry of 3 bytes. Several cases put it before a bad entry, so a restore that wrote
    // entries as it read them would leave lanora.db behind.
    const QByteArray fine = entry("lanora.db", 3, "abc");
    struct Case {
        const char* what;
        QByteArray file; // as stored, already compressed unless said otherwise
    };
    auto z = [](const QByteArray& content) { return lanora::platform::zCompress(content); };
    // Each case breaks one rule of the format. The zlib stream: not compressed, empty, or with its
    // last four bytes, the Adler-32 trailer, cut off. The magic: one digit different, or only 10
    // of 16 bytes. The name: parents, absolute or backslash paths, folders, ".", empty, an
    // embedded zero. The size: negative, or 4 where 3 bytes follow. Also a header shorter than 256
    // bytes, and a name repeated.
    const QList<Case> cases{
        {"not a zlib stream", QByteArray("SUM1946 but not compressed")},
        {"an empty file", QByteArray()},
        {"a cut zlib stream", z(Magic + fine).chopped(4)},
        {"wrong magic", z(QByteArray("S\0U\0M\0"
                                     "1\0"
                                     "9\0"
                                     "4\0"
                                     "7\0"
                                     "\0\0",
                                     16) +
                          fine)},
        {"magic cut short", z(Magic.left(10))},
        {"parent folder", z(Magic + fine + entry("..", 3, "abc"))},
        {"escape upwards", z(Magic + entry("../evil", 3, "abc"))},
        {"absolute name", z(Magic + entry("/tmp/evil", 3, "abc"))},
        {"backslash path", z(Magic + entry("..\\evil", 3, "abc"))},
        {"sub-folder", z(Magic + entry("sub/evil", 3, "abc"))},
        {"current folder", z(Magic + entry(".", 3, "abc"))},
        {"empty name", z(Magic + entry("", 3, "abc"))},
        {"zero in the name", z(Magic + entry(QByteArray("ok\0evil", 7), 3, "abc"))},
        {"negative size", z(Magic + entry("lanora.db", -1, "abc"))},
        {"size past the end", z(Magic + entry("lanora.db", 4, "abc"))},
        {"header cut short", z(Magic + fine + fine.left(100))},
        {"same file twice", z(Magic + fine + fine)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh temporary folder, so one case's leftovers cannot hide or cause
        // another's failure.
        QTemporaryDir root;
        const QString backup = root.filePath(s("in/backup.obk"));
        writeAll(backup, c.file);
        const RestoreResult result = restoreBackup(backup, root.filePath(s("home")));
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.files.isEmpty());
        // The backup file must be the only file anywhere below the root: no home folder, no
        // partial lanora.db, nothing from an earlier good entry.
        EXPECT_EQ(filesBelow(root.path()), QStringList{backup});
        // Catches the absolute-name case writing outside the root.
        EXPECT_FALSE(QFileInfo::exists(s("/tmp/evil")));
    }

    QTemporaryDir root;
    // A backup file that does not exist is a failure too.
    const RestoreResult missing = restoreBackup(root.filePath(s("nothing.obk")), root.path());
    EXPECT_FALSE(missing.ok());
}

} // namespace
