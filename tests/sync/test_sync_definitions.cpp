/*
 * Exercises SyncDefinitions: how folder and shortcut records are built and keyed, which additions
 * are accepted, how deleting a folder takes its shortcuts with it, and how lists are stored as
 * fixed-size records and read back. That includes older lists keyed over half a path and a file
 * cut short inside its last record. The last test covers the plain-text list of sync computers.
 */
#include "sync/sync_definitions.h"

#include "support/files.h"
#include "support/text.h"
#include "sync/folder_key.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanora::sync {
namespace {

using net::TSyncDir;
using test::s;

// Folder records made here ask for shortcuts and list none of their own; most tests keep the
// default PC folder.
TSyncDir folderOf(const char* local, const char* remote = "C:\\Games\\") {
    return SyncDefinitions::folderDefinition({s(local), s(remote), true, {}});
}

// The key older lists carry: the digest of only the first half of the path's UTF-16LE bytes.
QString halfKey(const QString& folder) {
    // Views the UTF-16 units as raw bytes, then hashes only the first size() bytes, half of them:
    // for "/srv/games/aaaaaa/" that is 18 of 36 bytes, the first nine characters "/srv/game",
    // which "/srv/games/bbbbbb/" shares.
    const QByteArray bytes(reinterpret_cast<const char*>(folder.utf16()), folder.size() * 2);
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes.first(folder.size()), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
}

// Both paths gain their trailing separator, and the key is computed over the local path with it.
TEST(SyncDefinitions, FolderDefinitionsGetTheirSeparatorsAndTheKeyOfTheServerFolder) {
    const TSyncDir folder = folderOf("/srv/games", "C:\\Games");
    EXPECT_EQ(folder.localDir, s("/srv/games/"));
    EXPECT_EQ(folder.remoteDir, s("C:\\Games\\"));
    EXPECT_EQ(folder.iType, net::stFile);
    EXPECT_EQ(folder.sum, FolderKey(s("/srv/games/")));
    EXPECT_TRUE(folder.bCreateShortcut);
    EXPECT_EQ(folder.d_ver, 0);

    // A shortcut carries its folder's key, which is how shortcutsOf and deletion tie it to the
    // folder.
    const TSyncDir shortcut =
        SyncDefinitions::shortcutDefinition(folder.sum, {s("Racer"), s("bin/racer.exe")});
    EXPECT_EQ(shortcut.localDir, s("Racer"));
    EXPECT_EQ(shortcut.remoteDir, s("bin/racer.exe"));
    EXPECT_EQ(shortcut.iType, net::stShortcut);
    EXPECT_EQ(shortcut.sum, folder.sum);
    EXPECT_TRUE(shortcut.bCreateShortcut);
}

TEST(SyncDefinitions, FoldersWhoseKeysOnceCollidedAreBothKeptAndDeletedApart) {
    // Same length, same first half of the text.
    const TSyncDir a = folderOf("/srv/games/aaaaaa/");
    const TSyncDir b = folderOf("/srv/games/bbbbbb/");
    ASSERT_EQ(halfKey(a.localDir), halfKey(b.localDir));

    SyncDefinitions list;
    ASSERT_TRUE(list.AddSyncEntry(a));
    ASSERT_TRUE(
        list.AddSyncEntry(SyncDefinitions::shortcutDefinition(a.sum, {s("A"), s("a.exe")})));
    ASSERT_TRUE(list.AddSyncEntry(b));
    ASSERT_TRUE(
        list.AddSyncEntry(SyncDefinitions::shortcutDefinition(b.sum, {s("B"), s("b.exe")})));
    ASSERT_EQ(list.folders().size(), 2);

    // Deleting a removes it and shortcut A, leaving b and shortcut B, and a's key then finds
    // nothing.
    list.DeleteSyncFolder(a.sum);
    ASSERT_EQ(list.entries().size(), 2);
    EXPECT_EQ(list.entries()[0].localDir, b.localDir);
    EXPECT_EQ(list.shortcutsOf(b.sum), (QList<SyncShortcut>{{s("B"), s("b.exe")}}));
    EXPECT_EQ(list.FindSyncFolder(a.sum), -1);
}

TEST(SyncDefinitions, AFolderIsAddedOnceWhileShortcutsAreAlwaysAdded) {
    SyncDefinitions list;
    const TSyncDir folder = folderOf("/srv/games/");
    const TSyncDir shortcut =
        SyncDefinitions::shortcutDefinition(folder.sum, {s("Racer"), s("racer.exe")});
    EXPECT_TRUE(list.AddSyncEntry(folder));
    // The same server folder without its slash yields the same key, so it is refused and the first
    // PC folder stays; shortcuts are never checked for duplicates, so three entries result.
    EXPECT_FALSE(list.AddSyncEntry(folderOf("/srv/games", "D:\\Other\\")));
    EXPECT_TRUE(list.AddSyncEntry(shortcut));
    EXPECT_TRUE(list.AddSyncEntry(shortcut));
    EXPECT_EQ(list.FindSyncFolder(folder.sum), 0);
    EXPECT_EQ(list.entries().size(), 3);
    EXPECT_EQ(list.entries()[0].remoteDir, s("C:\\Games\\"));
    EXPECT_EQ(list.shortcutsOf(folder.sum).size(), 2);
}

class StoredLists : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST_F(StoredLists, DefinitionsSurviveSaveAndLoad) {
    SyncDefinitions saved;
    const TSyncDir folder = folderOf("/srv/spiele/Größe/", "C:\\Spiele\\");
    saved.AddSyncEntry(folder);
    saved.AddSyncEntry(SyncDefinitions::shortcutDefinition(folder.sum, {s("Spiel"), s("x.exe")}));
    QString error;
    // Data does not exist in the temporary folder beforehand, so this passing shows that save
    // makes the folder.
    ASSERT_TRUE(saved.save(file("Data/synclist.dat"), &error)) << qPrintable(error);
    EXPECT_EQ(test::readAll(file("Data/synclist.dat")).size(), 2 * TSyncDir::RecordSize);

    SyncDefinitions loaded;
    ASSERT_TRUE(loaded.load(file("Data/synclist.dat"), &error)) << qPrintable(error);
    EXPECT_EQ(loaded.entries(), saved.entries());

    // A missing file counts as an empty list, not a failure.
    EXPECT_TRUE(loaded.load(file("missing.dat")));
    EXPECT_TRUE(loaded.entries().isEmpty());
    EXPECT_FALSE(loaded.load(dir_.path(), &error)); // a folder cannot be read as a list
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(StoredLists, OldKeysAreComputedAgainAndShortcutsFindTheirFolder) {
    // An older list: both folders carry the same half key; the shortcut of the first one was
    // added later and stands after the second folder.
    TSyncDir a = folderOf("/srv/games/aaaaaa/");
    TSyncDir b = folderOf("/srv/games/bbbbbb/");
    TSyncDir c = folderOf("/srv/tools/", "D:\\Tools\\");
    const QString newA = a.sum, newB = b.sum, newC = c.sum;
    a.sum = b.sum = halfKey(a.localDir);
    c.sum = halfKey(c.localDir);
    const auto shortcut = [](const QString& key, const char* name) {
        return SyncDefinitions::shortcutDefinition(key, {s(name), s(name)});
    };
    QByteArray bytes;
    for (const TSyncDir& e : {a, shortcut(a.sum, "a1"), b, shortcut(b.sum, "b1"), c,
                              shortcut(a.sum, "a2"), shortcut(QStringLiteral("UNKNOWN"), "c1")})
        bytes += e.encode();
    test::writeAll(file("synclist.dat"), bytes);

    // Loading computes each folder key again from its path. a2 still carries the shared old key
    // and lands under a, the first folder with that key, while c1's unknown key attaches it to the
    // folder before it, c; deleting a then removes a, a1 and a2, leaving 4 of the 7 entries.
    SyncDefinitions list;
    ASSERT_TRUE(list.load(file("synclist.dat")));
    ASSERT_EQ(list.entries().size(), 7);
    EXPECT_EQ(list.entries()[0].sum, newA);
    EXPECT_EQ(list.entries()[2].sum, newB);
    EXPECT_EQ(list.entries()[4].sum, newC);
    EXPECT_EQ(list.shortcutsOf(newB), (QList<SyncShortcut>{{s("b1"), s("b1")}}));
    EXPECT_EQ(list.shortcutsOf(newC), (QList<SyncShortcut>{{s("c1"), s("c1")}}));
    // The collision is gone: deleting the first folder leaves the second one whole.
    list.DeleteSyncFolder(newA);
    EXPECT_EQ(list.entries().size(), 4);
    EXPECT_EQ(list.folders().size(), 2);
}

TEST_F(StoredLists, AShortLastPieceReadsAsAnEntryWithAZeroTail) {
    const TSyncDir folder = folderOf("/srv/games/");
    TSyncDir cut = folderOf("/srv/tools/", "D:\\Tools\\");
    cut.iSize = 77;
    // The piece ends inside the last entry's attributes: its key and flags are lost.
    test::writeAll(file("synclist.dat"), folder.encode() + cut.encode().first(4134));

    SyncDefinitions list;
    ASSERT_TRUE(list.load(file("synclist.dat")));
    ASSERT_EQ(list.entries().size(), 2);
    // The size field lies before the cut and survives, while the flag reads as false and the lost
    // key is derived again.
    const TSyncDir& last = list.entries()[1];
    EXPECT_EQ(last.localDir, s("/srv/tools/"));
    EXPECT_EQ(last.remoteDir, s("D:\\Tools\\"));
    EXPECT_EQ(last.iSize, 77);
    EXPECT_FALSE(last.bCreateShortcut);
    EXPECT_EQ(last.sum, FolderKey(s("/srv/tools/"))); // computed again from the path
}

TEST_F(StoredLists, SyncComputersAreOneNameALine) {
    const QStringList hosts{s("PC01"), s("Kasse-Ü"), s("pc 3")};
    ASSERT_TRUE(saveSyncComputers(file("Data/synsel.dat"), hosts));
    // Names are written as UTF-8, each followed by a newline, the last one included.
    EXPECT_EQ(test::readAll(file("Data/synsel.dat")), QByteArray("PC01\nKasse-\xC3\x9C\npc 3\n"));
    EXPECT_EQ(loadSyncComputers(file("Data/synsel.dat")), hosts);

    // Reading accepts CRLF line ends and drops blank lines; a missing file gives no names and an
    // empty list saves as an empty file.
    test::writeAll(file("windows.dat"), "PC01\r\nPC02\r\n\r\n");
    EXPECT_EQ(loadSyncComputers(file("windows.dat")), (QStringList{s("PC01"), s("PC02")}));
    EXPECT_TRUE(loadSyncComputers(file("missing.dat")).isEmpty());
    EXPECT_TRUE(saveSyncComputers(file("empty.dat"), {}));
    EXPECT_TRUE(test::readAll(file("empty.dat")).isEmpty());
}

} // namespace
} // namespace lanora::sync
