/*
 * Exercises writeSyncList, which walks each folder definition and writes one fixed-size record per
 * folder, file and shortcut to a device, returning a summary of counts, bytes, skipped paths and
 * any error. ListBuild writes a tree under a temporary "games" folder, builds into a buffer and
 * decodes the records again; its tests cover order, attributes and times, links and loops, names a
 * PC cannot hold, over-long paths, unreadable folders and a device that fills up. SharedListBuild
 * runs SyncListBuilder against a shared SyncListFile and checks that readers copying it meanwhile
 * only ever see a whole list.
 */
#include "sync/sync_list_builder.h"

#include "server/tcp_sync_list.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/text.h"
#include "sync/sync_definitions.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace lanora::sync {
namespace {

using net::TSyncDir;
using test::s;

// Only whole records are decoded; a trailing partial one would be dropped, which is why build
// checks the size first.
QList<TSyncDir> entriesOf(const QByteArray& list) {
    QList<TSyncDir> entries;
    for (qsizetype at = 0; at + TSyncDir::RecordSize <= list.size(); at += TSyncDir::RecordSize)
        entries.append(TSyncDir::decode(QByteArrayView(list).sliced(at, TSyncDir::RecordSize)));
    return entries;
}

// A server folder to publish, written file by file by each test.
class ListBuild : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return root() + u'/' + relative; }
    // The root is one level below the temporary folder, so "../tools" and "../gone" name siblings
    // of it.
    QString root() const { return dir_.path() + QStringLiteral("/games"); }
    // Content defaults to one byte; nested names rely on writeAll creating the parent folders.
    void file(const QString& relative, const QByteArray& bytes = "x") {
        test::writeAll(path(relative), bytes);
    }
    void folder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void link(const QString& target, const QString& relative) {
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }
    // This definition asks for no shortcuts.
    TSyncDir definition(const char* remote = "C:\\Games\\") const {
        return SyncDefinitions::folderDefinition({root(), s(remote), false, {}});
    }
    // Besides decoding, checks that the output holds whole records and that the summary counts
    // each of them.
    QList<TSyncDir> build(const QList<TSyncDir>& definitions, bool terminate = false) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        summary_ = writeSyncList(definitions, terminate, out);
        EXPECT_EQ(out.size() % TSyncDir::RecordSize, 0);
        EXPECT_EQ(summary_.entries, out.size() / TSyncDir::RecordSize);
        return entriesOf(out.data());
    }
    QStringList listed(const QList<TSyncDir>& entries) const {
        QStringList remote;
        for (const TSyncDir& e : entries)
            remote.append(e.remoteDir);
        return remote;
    }
    // A skipped path is logged as its full local path, ": " and a reason.
    bool skipped(const QString& relative) const {
        const QString prefix = path(relative) + QStringLiteral(": ");
        return std::any_of(summary_.skipped.begin(), summary_.skipped.end(),
                           [&](const QString& line) { return line.startsWith(prefix); });
    }

    QTemporaryDir dir_;
    SyncListSummary summary_;
};

TEST_F(ListBuild, FoldersComeFirstThenFilesThenTheShortcutsOfEachDefinition) {
    file(QStringLiteral("setup.exe"), "12345");
    file(QStringLiteral("maps/b/deep.map"), "123");
    file(QStringLiteral("maps/a.map"), "1");
    folder(QStringLiteral("empty"));
    TSyncDir tools = SyncDefinitions::folderDefinition(
        {path(QStringLiteral("../tools")), s("D:\\Tools"), true, {}});
    test::writeAll(tools.localDir + QStringLiteral("t.exe"), "tt");
    const TSyncDir games = definition();
    const QList<TSyncDir> definitions{
        games,
        SyncDefinitions::shortcutDefinition(games.sum, {s("Setup"), s("setup.exe")}),
        SyncDefinitions::folderDefinition(
            {path(QStringLiteral("../gone")), s("E:\\Gone"), false, {}}),
        tools,
        SyncDefinitions::shortcutDefinition(tools.sum, {s("Tool"), s("bin/t.exe")}),
        SyncDefinitions::shortcutDefinition(games.sum, {s("Map"), s("maps/a.map")}),
    };

    // Per definition, folders come first, shallower before deeper (empty, maps, maps\b), then
    // files the same way (setup.exe, maps\a.map, maps\b\deep.map), then that definition's
    // shortcuts in the order given, even Map, listed after tools. The missing "gone" folder adds
    // nothing and counts as no skip. A shortcut's remote path joins the PC folder and its target
    // with backslashes.
    const QList<TSyncDir> entries = build(definitions, true);
    EXPECT_EQ(listed(entries),
              (QStringList{s("C:\\Games\\empty"), s("C:\\Games\\maps"), s("C:\\Games\\maps\\b"),
                           s("C:\\Games\\setup.exe"), s("C:\\Games\\maps\\a.map"),
                           s("C:\\Games\\maps\\b\\deep.map"), s("C:\\Games\\setup.exe"),
                           s("C:\\Games\\maps\\a.map"), s("D:\\Tools\\t.exe"),
                           s("D:\\Tools\\bin\\t.exe")}));
    // Bytes sum the sizes of the four files; shortcuts add nothing.
    EXPECT_EQ(summary_.bytes, 5 + 1 + 3 + 2);
    EXPECT_TRUE(summary_.error.isEmpty());
    EXPECT_EQ(summary_.skippedCount, 0);

    for (const TSyncDir& e : entries) {
        EXPECT_EQ(e.d_ver, net::SyncVersionMark);
        // Passing true for terminate marks every folder and file record; shortcuts are exempt.
        EXPECT_TRUE(e.bTerminate || e.iType == net::stShortcut);
    }
    const TSyncDir& maps = entries[1];
    EXPECT_EQ(maps.localDir, path(QStringLiteral("maps")));
    EXPECT_TRUE(maps.isFolder);
    EXPECT_EQ(maps.iType, net::stFolder);
    // A folder record carries no size and no key, only the directory attribute.
    EXPECT_EQ(maps.iSize, 0);
    EXPECT_EQ(maps.file_attr, quint32(net::AttrDirectory));
    EXPECT_TRUE(maps.sum.isEmpty());
    const TSyncDir& setup = entries[3];
    EXPECT_EQ(setup.localDir, path(QStringLiteral("setup.exe")));
    EXPECT_FALSE(setup.isFolder);
    EXPECT_EQ(setup.iType, net::stFile);
    EXPECT_EQ(setup.iSize, 5);
    const TSyncDir& shortcut = entries[6];
    EXPECT_EQ(shortcut.localDir, s("Setup"));
    EXPECT_EQ(shortcut.iType, net::stShortcut);
    EXPECT_EQ(shortcut.sum, games.sum);
    EXPECT_TRUE(shortcut.bCreateShortcut);
}

TEST_F(ListBuild, TimesAreFileTimesAndAttributesFollowTheFile) {
    file(QStringLiteral("old.dat"));
    file(QStringLiteral(".config"));
    file(QStringLiteral("locked.dat"));
    QFile old(path(QStringLiteral("old.dat")));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    const QDateTime written(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
    ASSERT_TRUE(old.setFileTime(written, QFileDevice::FileModificationTime));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.dat")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    const QList<TSyncDir> entries = build({definition()});
    // Entries sort by code, so ".config" leads; its leading dot makes it hidden, the missing write
    // permission makes locked.dat read-only, and every file gets the archive attribute.
    ASSERT_EQ(listed(entries), (QStringList{s("C:\\Games\\.config"), s("C:\\Games\\locked.dat"),
                                            s("C:\\Games\\old.dat")}));
    EXPECT_EQ(entries[0].file_attr, quint32(net::AttrArchive | net::AttrHidden));
    EXPECT_EQ(entries[1].file_attr, quint32(net::AttrArchive | net::AttrReadOnly));
    EXPECT_EQ(entries[2].file_attr, quint32(net::AttrArchive));
    // 2020-01-01 00:00 UTC in 100-ns units since 1601-01-01.
    EXPECT_EQ(entries[2].zaman, 132223104000000000ull);
    // Creation: the file system's birth time when it keeps one (just now), else the last write.
    const quint64 now =
        quint64(QDateTime::currentMSecsSinceEpoch()) * 10000 + 116444736000000000ull;
    EXPECT_TRUE(entries[2].crzaman == entries[2].zaman ||
                (entries[2].crzaman > now - 600'000'000ull && entries[2].crzaman <= now))
        << entries[2].crzaman;
}

TEST_F(ListBuild, LinksLeavingTheFolderAreLeftOutAndLinksInsideAreFollowed) {
    const QString outside = dir_.path() + QStringLiteral("/private");
    test::writeAll(outside + QStringLiteral("/secret.key"), "secret");
    file(QStringLiteral("data/level.pak"), "12345678");
    folder(QStringLiteral("maps"));
    link(outside + QStringLiteral("/secret.key"), QStringLiteral("key.lnk"));
    link(outside, QStringLiteral("maps/private"));
    link(QStringLiteral("/etc"), QStringLiteral("etc"));
    link(path(QStringLiteral("data/level.pak")), QStringLiteral("maps/level.pak"));
    link(path(QStringLiteral("nothing")), QStringLiteral("dangling"));

    const QList<TSyncDir> entries = build({definition()});
    // A link inside the root is followed and listed under its own name. Links to an outside file
    // or folder, to /etc and to nothing are each logged and counted.
    EXPECT_EQ(listed(entries),
              (QStringList{s("C:\\Games\\data"), s("C:\\Games\\maps"),
                           s("C:\\Games\\data\\level.pak"), s("C:\\Games\\maps\\level.pak")}));
    EXPECT_EQ(entries[3].iSize, 8); // what the link points to
    for (const char* left : {"key.lnk", "maps/private", "etc", "dangling"})
        EXPECT_TRUE(skipped(QString::fromLatin1(left))) << left << "\n"
                                                        << qPrintable(summary_.skipped.join(u'\n'));
    EXPECT_EQ(summary_.skippedCount, 4);
}

TEST_F(ListBuild, ALoopOfLinksEndsAndEveryFolderIsListedOnce) {
    file(QStringLiteral("a/b/game.dat"));
    link(root(), QStringLiteral("a/b/up"));
    link(path(QStringLiteral("a")), QStringLiteral("a/b/again"));
    link(QStringLiteral("."), QStringLiteral("a/b/self"));

    const QList<TSyncDir> entries = build({definition()});
    // "up" leads back to the root, "again" to a and "self" to b itself; each would revisit a
    // folder, so each is skipped and every folder appears once.
    EXPECT_EQ(listed(entries), (QStringList{s("C:\\Games\\a"), s("C:\\Games\\a\\b"),
                                            s("C:\\Games\\a\\b\\game.dat")}));
    for (const char* left : {"a/b/up", "a/b/again", "a/b/self"})
        EXPECT_TRUE(skipped(QString::fromLatin1(left))) << left;
    EXPECT_EQ(summary_.skippedCount, 3);
}

TEST_F(ListBuild, NamesAPcCannotHoldOrWouldFoldTogetherAreLeftOut) {
    for (const char* name : {"Game.exe", "game.EXE", "GAME.exe", "a:b.txt", "CON.txt", "what?",
                             "Maps/x", "maps/y", "trailing."})
        file(QString::fromLatin1(name));

    const QList<TSyncDir> entries = build({definition()});
    // Names sorted by code: "GAME.exe" < "Game.exe" < "game.EXE"; "Maps" < "maps".
    EXPECT_EQ(listed(entries), (QStringList{s("C:\\Games\\Maps"), s("C:\\Games\\GAME.exe"),
                                            s("C:\\Games\\Maps\\x")}));
    for (const char* left :
         {"Game.exe", "game.EXE", "a:b.txt", "CON.txt", "what?", "maps", "trailing."})
        EXPECT_TRUE(skipped(QString::fromLatin1(left))) << left;
    EXPECT_EQ(summary_.skippedCount, 7);
}

TEST_F(ListBuild, PathsLongerThanAnEntryHoldsAreLeftOutNotCut) {
    const QString name = QString(200, u'n');
    // Five 200-character names and four slashes make 1004 characters before "/far.dat".
    const QString deep = QStringList(5, name).join(u'/'); // over 1,000 characters below the root
    file(deep + QStringLiteral("/far.dat"));
    file(QStringLiteral("near.dat"));

    const QList<TSyncDir> entries = build({definition()});
    for (const TSyncDir& e : entries) {
        // No record ever holds a cut path: the far file is left out entirely rather than
        // truncated.
        EXPECT_LE(e.localDir.size(), TSyncDir::PathUnits);
        EXPECT_LE(e.remoteDir.size(), TSyncDir::PathUnits);
    }
    EXPECT_TRUE(listed(entries).contains(s("C:\\Games\\near.dat")));
    EXPECT_GT(summary_.skippedCount, 0);
    EXPECT_FALSE(listed(entries).join(u'|').contains(QStringLiteral("far.dat")));

    // A long PC folder makes the remote path the one that is too long.
    const QString longRemote = s("C:\\") + QString(1015, u'r');
    // "C:\" plus 1015 characters is 1018 before any file name, so even near.dat, short on the
    // server, gets a remote path too long and is skipped.
    const QList<TSyncDir> remoteEntries =
        build({SyncDefinitions::folderDefinition({root(), longRemote, false, {}})});
    EXPECT_TRUE(skipped(QStringLiteral("near.dat")));
    for (const TSyncDir& e : remoteEntries)
        EXPECT_LE(e.remoteDir.size(), TSyncDir::PathUnits);
}

TEST_F(ListBuild, AnUnreadableFolderIsLoggedAndTheWalkGoesOn) {
    // Permission bits do not stop root, so the test could not see an unreadable folder.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    file(QStringLiteral("locked/inner.dat"));
    file(QStringLiteral("open.dat"));
    // With only the write bit the folder cannot be listed: it is still recorded as a folder, its
    // content is missing and it is logged. Permissions are restored before the checks, so the
    // temporary folder can be removed even when an expectation fails.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::WriteOwner));
    const QList<TSyncDir> entries = build({definition()});
    QFile::setPermissions(path(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(listed(entries), (QStringList{s("C:\\Games\\locked"), s("C:\\Games\\open.dat")}));
    EXPECT_TRUE(skipped(QStringLiteral("locked")));
}

// A device that takes `room` bytes and then refuses.
class FullDevice : public QIODevice {
public:
    // Opens itself so that writes reach writeData at once.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override {
        // A write that does not fit is refused whole, never in part.
        if (written + length > room_)
            return -1;
        written += length;
        return length;
    }

private:
    qint64 room_;
};

TEST_F(ListBuild, AWriteErrorEndsTheWalkWithAnError) {
    for (int i = 0; i < 5; ++i)
        folder(QStringLiteral("f%1").arg(i));
    file(QStringLiteral("a.dat"));
    FullDevice out(2 * TSyncDir::RecordSize);
    // The tree yields six records but the room holds two: the walk stops at the third, the summary
    // counts only the records written, and the error is set.
    const SyncListSummary summary = writeSyncList({definition()}, false, out);
    EXPECT_FALSE(summary.error.isEmpty());
    EXPECT_EQ(summary.entries, 2);
    EXPECT_EQ(out.written, 2 * TSyncDir::RecordSize);
}

// The builder against the shared list the transfers copy.
class SharedListBuild : public ListBuild {
protected:
    QByteArray copy() const {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // A failed copy returns a marker that matches no list, so the comparisons below fail.
        return list_.copyTo(out) < 0 ? QByteArray("no list") : out.data();
    }
    QByteArray expected(const QList<TSyncDir>& definitions) const {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeSyncList(definitions, false, out);
        return out.data();
    }

    QTemporaryDir listFolder_;
    // Declared after listFolder_, so that folder exists before the list file is set up in it.
    server::SyncListFile list_{listFolder_.path()};
};

TEST_F(SharedListBuild, TheBuiltListReplacesTheSharedOneAndReadyFollows) {
    test::application();
    file(QStringLiteral("a/one.dat"), "111");
    SyncListBuilder builder(list_);
    std::optional<std::tuple<SyncListSummary, bool, bool>> ready;
    QObject::connect(&builder, &SyncListBuilder::ready,
                     [&](const SyncListSummary& summary, bool selectedOnly, bool check) {
                         ready.emplace(summary, selectedOnly, check);
                     });

    // The third and fourth arguments come back through ready as selectedOnly and check; a second
    // start while a build runs is refused.
    ASSERT_TRUE(builder.start({definition()}, false, true, false));
    EXPECT_TRUE(builder.running());
    EXPECT_FALSE(builder.start({definition()}, false, false, false));
    ASSERT_TRUE(test::runUntil([&] { return ready.has_value(); }));
    EXPECT_FALSE(builder.running());
    const auto& [summary, selectedOnly, check] = *ready;
    // Two records, folder a and a/one.dat, and three bytes.
    EXPECT_EQ(summary.entries, 2);
    EXPECT_EQ(summary.bytes, 3);
    EXPECT_TRUE(selectedOnly);
    EXPECT_FALSE(check);
    EXPECT_EQ(copy(), expected({definition()}));

    ready.reset();
    // Building from no definitions leaves the shared list empty.
    ASSERT_TRUE(builder.start({}, false, false, true));
    ASSERT_TRUE(test::runUntil([&] { return ready.has_value(); }));
    EXPECT_EQ(std::get<0>(*ready).bytes, 0);
    EXPECT_TRUE(copy().isEmpty());
}

TEST_F(SharedListBuild, AReaderAlwaysCopiesAWholeList) {
    test::application();
    for (int i = 0; i < 40; ++i)
        file(QStringLiteral("d%1/f%2.dat").arg(i % 8).arg(i));
    const QList<TSyncDir> big{definition()};
    const QByteArray whole = expected(big);
    // The list spans more than forty records, so a copy taken mid-write would differ from it.
    ASSERT_GT(whole.size(), 40 * TSyncDir::RecordSize);

    SyncListBuilder builder(list_);
    int builds = 0;
    QObject::connect(&builder, &SyncListBuilder::ready, [&] { ++builds; });
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, copies{0};
    std::thread reader([&] {
        while (!stop) {
            const QByteArray list = copy();
            // A copy may be the big list or the empty one of an odd round; anything else is torn.
            if (list != whole && !list.isEmpty() && list != expected({}))
                ++torn;
            ++copies;
        }
    });
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(builder.start(round % 2 ? QList<TSyncDir>{} : big, false, false, false));
        // Counting builds before the start waits for this round's ready, not an earlier one.
        const int before = builds;
        ASSERT_TRUE(test::runUntil([&] { return builds > before; }));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(copies, 0);
}

} // namespace
} // namespace lanora::sync
