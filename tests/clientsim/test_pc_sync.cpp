// A simulated PC's part in file synchronisation: where it keeps what the server names, what it
// asks for, and an exchange against a server of the test's own (sockets: skips outside
// scripts/netns-run).
#include "clientsim/pc_sync.h"
#include "net/payloads.h"
#include "net/tcp_request.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/private_network.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>

namespace lanora::clientsim {
namespace {

using namespace net;
using namespace Qt::StringLiterals;
using Kind = LocalItem::Kind;

// The folder the simulated PC keeps its drives under; placeOf maps a path such as C:\Games to
// Root/C/Games.
const QString Root = QStringLiteral("/sims/PC1");
// 2026-03-01 12:00:00.123 UTC as a FILETIME and in milliseconds since 1970.
constexpr TFileTime Written = 134168400001230000ull;
// WrittenMs is the same instant as Written, so a file whose time is WrittenMs matches an entry
// written at Written.
constexpr qint64 WrittenMs = 1772366400123;

// A FILETIME counts 100-nanosecond ticks from 1601, so milliseconds since 1970 are multiplied by
// 10 000 and shifted by the ticks between 1601 and 1970; fileTimeOfMs(0) gives 116 444 736 000 000
// 000.
TFileTime fileTimeOfMs(qint64 ms) {
    return TFileTime(ms) * 10'000 + 116'444'736'000'000'000ull;
}

// Builds a list entry that carries the version mark. For ordinary entries localDir lies under
// /srv/games; a shortcut keeps the remote name as localDir until shortcut replaces it. A written
// time of 0 leaves the time unknown.
TSyncDir entry(TSyncType type, const QString& remote, qint64 size = 0, TFileTime written = 0) {
    TSyncDir e;
    e.iType = type;
    e.localDir = type == stShortcut ? remote : QStringLiteral("/srv/games/") + remote;
    e.remoteDir = remote;
    e.iSize = size;
    e.zaman = written;
    e.isFolder = type == stFolder;
    e.d_ver = SyncVersionMark;
    return e;
}

// For a shortcut, localDir holds the shortcut's name and remoteDir holds its target.
TSyncDir shortcut(const QString& name, const QString& target) {
    TSyncDir e = entry(stShortcut, target);
    e.localDir = name;
    return e;
}

TEST(PcSyncPlace, APcPathLandsBelowThePcsFolderOrIsRefused) {
    // placeOf turns a Windows path into a place below the PC's folder. The drive letter becomes an
    // upper-case folder, both kinds of separator and doubled ones are folded, and a trailing
    // separator is dropped. A "." or ".." segment, a missing or non-letter drive, a share, a
    // second drive, a control character or an empty path is refused with an empty string.
    // Shortcuts go to Desktop as name.lnk.txt, and a name that holds a separator or climbs is
    // refused. Registry entries get no place.
    struct Row {
        const char* name;
        TSyncDir entry;
        QString place; // empty: refused
    } rows[] = {
        {"a file", entry(stFile, QStringLiteral("C:\\Games\\a.txt")), Root + u"/C/Games/a.txt"_s},
        {"a folder with its separator, drive in lower case",
         entry(stFolder, QStringLiteral("c:\\Games\\")), Root + u"/C/Games"_s},
        {"forward slashes", entry(stFile, QStringLiteral("C:/Games/a.txt")),
         Root + u"/C/Games/a.txt"_s},
        {"doubled separators", entry(stFile, QStringLiteral("D:\\\\x\\\\y")), Root + u"/D/x/y"_s},
        {"a drive's root", entry(stFolder, QStringLiteral("E:\\")), Root + u"/E"_s},
        {"climbing out", entry(stFile, QStringLiteral("C:\\Games\\..\\..\\..\\etc\\passwd")), {}},
        {"climbing at the start", entry(stFolder, QStringLiteral("C:\\..\\x")), {}},
        {"climbing with forward slashes", entry(stFile, QStringLiteral("C:/../../x")), {}},
        {"a folder called .", entry(stFile, QStringLiteral("C:\\Games\\.\\a.txt")), {}},
        {"no drive", entry(stFile, QStringLiteral("Games\\a.txt")), {}},
        {"a Linux path", entry(stFile, QStringLiteral("/etc/passwd")), {}},
        {"a share", entry(stFile, QStringLiteral("\\\\server\\share\\a.txt")), {}},
        {"relative to the drive", entry(stFile, QStringLiteral("C:Games\\a.txt")), {}},
        {"a second drive inside", entry(stFile, QStringLiteral("C:\\Games\\D:\\a.txt")), {}},
        {"a digit for a drive", entry(stFile, QStringLiteral("1:\\a.txt")), {}},
        {"a control character", entry(stFile, QStringLiteral("C:\\a\nb")), {}},
        {"empty", entry(stFile, QString()), {}},
        {"a shortcut on the desktop",
         shortcut(QStringLiteral("Play"), QStringLiteral("C:\\G\\p.exe")),
         Root + u"/Desktop/Play.lnk.txt"_s},
        {"a shortcut name that climbs",
         shortcut(QStringLiteral(".."), QStringLiteral("C:\\a")),
         {}},
        {"a shortcut name with a folder",
         shortcut(QStringLiteral("..\\..\\x"), QStringLiteral("C:\\a")),
         {}},
        {"a shortcut name with a slash",
         shortcut(QStringLiteral("a/b"), QStringLiteral("C:\\a")),
         {}},
        {"a registry entry", entry(stReg, QStringLiteral("C:\\a.txt")), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(placeOf(Root, row.entry), row.place);
    }
}

TEST(PcSyncCompare, WhatDiffersFromThePcsOwnIsWanted) {
    const auto file = [](qint64 size, qint64 ms) { return LocalItem{Kind::File, size, ms, {}}; };
    const LocalItem missing;
    const LocalItem folder{Kind::Folder, 0, 0, {}};
    const TSyncDir listed = entry(stFile, QStringLiteral("C:\\G\\a"), 100, Written);
    const TSyncDir play = shortcut(QStringLiteral("Play"), QStringLiteral("C:\\G\\p.exe"));
    // Rows for wants. A folder is wanted unless a folder is already there. A file is wanted when
    // it is missing, is another kind, has another size, or was written in another millisecond;
    // sub-millisecond ticks are ignored, so Written + 400 still equals WrittenMs. A written time
    // of 0 skips the time check. A shortcut is wanted when its target differs, and a command entry
    // never is.
    struct Row {
        const char* name;
        TSyncDir entry;
        LocalItem have;
        bool wanted;
    } rows[] = {
        {"a missing folder", entry(stFolder, QStringLiteral("C:\\G\\")), missing, true},
        {"a folder it has", entry(stFolder, QStringLiteral("C:\\G\\")), folder, false},
        {"a file where the folder goes", entry(stFolder, QStringLiteral("C:\\G\\")), file(0, 0),
         true},
        {"a missing file", listed, missing, true},
        {"the same file", listed, file(100, WrittenMs), false},
        {"the same millisecond", entry(stFile, QStringLiteral("C:\\G\\a"), 100, Written + 400),
         file(100, WrittenMs), false},
        {"another size", listed, file(99, WrittenMs), true},
        {"written a millisecond later", listed, file(100, WrittenMs + 1), true},
        {"written earlier", listed, file(100, WrittenMs - 1000), true},
        {"an unknown time", entry(stFile, QStringLiteral("C:\\G\\a"), 100), file(100, 5), false},
        {"a folder where the file goes", listed, folder, true},
        {"a missing shortcut", play, missing, true},
        {"the same shortcut", play, LocalItem{Kind::File, 11, 0, QStringLiteral("C:\\G\\p.exe")},
         false},
        {"a shortcut to another target", play,
         LocalItem{Kind::File, 11, 0, QStringLiteral("C:\\G\\q.exe")}, true},
        {"a command entry", entry(stCMD, QStringLiteral("C:\\G\\a")), missing, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wants(row.entry, row.have), row.wanted);
    }
}

// A server of the test's own on 127.0.0.1 for one exchange at a time: it sends its list, keeps
// the entries the PC asks for and, in a run, sends what `run` makes of them.
class SyncServer {
public:
    SyncServer() {
        test::application();
        // Port 0 lets the system choose a free port, which port() reads back.
        listener_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { accept(); });
    }
    quint16 port() const { return listener_.serverPort(); }

    QByteArray list;
    std::function<QByteArray(const QByteArray& wanted)> run;
    bool closeAfterRun = false; // a server stopped in the middle of the run

    std::optional<QByteArray> wanted; // what the last exchange asked for
    std::optional<quint8> kind;

private:
    void accept() {
        QTcpSocket* peer = listener_.nextPendingConnection();
        // Both are reset at each new connection, so after an exchange they describe only that
        // exchange.
        wanted.reset();
        kind.reset();
        auto in = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, in] {
            in->append(peer->readAll());
            // The first RecordSize bytes are the PC's transfer request. Its kind is read from a
            // fixed offset, and the server answers at once with its options block and its list,
            // prefixed by the list's length.
            if (!kind && in->size() >= TTransferRequest::RecordSize) {
                kind = quint8(in->at(31));
                in->remove(0, TTransferRequest::RecordSize);
                peer->write(SyncOpts::block() + int64Bytes(list.size()) + list);
            }
            // The PC's answer is an 8-byte length followed by the wanted entries. The handler
            // waits until all of them have arrived and takes only the first answer on a
            // connection.
            const auto length = readInt64(*in);
            if (!kind || wanted || !length || in->size() < 8 + *length)
                return;
            wanted = in->mid(8, *length);
            // A check ends as soon as the wanted entries are known; only a run is sent files.
            if (*kind == quint8(TransferKind::SyncCheck)) {
                peer->disconnectFromHost();
                return;
            }
            peer->write(run(*wanted));
            // Closing right after writing lets a test cut a run off in the middle of a file.
            if (closeAfterRun)
                peer->disconnectFromHost();
        });
    }

    QTcpServer listener_;
};

QByteArray encoded(const QList<TSyncDir>& entries) {
    QByteArray out;
    for (const TSyncDir& e : entries)
        out += e.encode();
    return out;
}

QList<TSyncDir> decoded(const QByteArray& bytes) {
    QList<TSyncDir> out;
    // Trailing bytes too short to make a whole record are ignored.
    for (qsizetype at = 0; at + TSyncDir::RecordSize <= bytes.size(); at += TSyncDir::RecordSize)
        out << TSyncDir::decode(bytes.sliced(at, TSyncDir::RecordSize));
    return out;
}

// Gives relative paths, hidden files included, sorted so a test can compare a whole tree with one
// list.
QStringList filesBelow(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

class PcSyncExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the test where no private network is available.
        LANORA_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(temp.isValid());
        pcFolder = temp.path() + QStringLiteral("/sims/PC1");
    }

    // Runs one PcSync against the test server, waits for finished, and checks that the request
    // carried the kind of exchange asked for. If the wait fails, it returns a default report.
    SyncReport exchange(bool check) {
        PcSync sync(pcAddress, QStringLiteral("LANORAKEY"), pcFolder);
        std::optional<SyncReport> report;
        QObject::connect(&sync, &PcSync::finished, [&](const SyncReport& r) { report = r; });
        sync.start(QHostAddress(QStringLiteral("127.0.0.1")), server.port(), check);
        EXPECT_TRUE(test::runUntil([&] { return report.has_value(); }));
        EXPECT_EQ(server.kind, quint8(check ? TransferKind::SyncCheck : TransferKind::SyncRun));
        return report.value_or(SyncReport{});
    }
    QString onPc(const char* relative) const {
        return pcFolder + QLatin1Char('/') + QLatin1String(relative);
    }

    const QHostAddress pcAddress{quint32(0x7F000002 + ((1 + ::getpid() % 200) << 16) + 77)};
    QTemporaryDir temp;
    QString pcFolder;
    SyncServer server;
};

TEST_F(PcSyncExchange, ACheckAsksForWhatDiffersAndARunMakesThePcEqual) {
    // 16 bytes repeated 20 000 times gives 320 000 bytes.
    const QByteArray big = QByteArray("0123456789abcdef").repeated(20000);
    test::writeAll(onPc("C/Games/same.txt"), "same");
    test::writeAll(onPc("C/Games/old.txt"), "old");
    // same.txt's listed size and time are taken from the file as written, so the file matches and
    // is not wanted.
    const qint64 sameMs = QFileInfo(onPc("C/Games/same.txt")).lastModified().toMSecsSinceEpoch();
    const TSyncDir same =
        entry(stFile, QStringLiteral("C:\\Games\\same.txt"), 4, fileTimeOfMs(sameMs));
    const QList<TSyncDir> list{
        entry(stFolder, QStringLiteral("C:\\Games\\")),
        entry(stFolder, QStringLiteral("C:\\Games\\sub\\")),
        entry(stFile, QStringLiteral("C:\\Games\\sub\\big.bin"), big.size(), Written),
        entry(stFile, QStringLiteral("C:\\Games\\empty.txt"), 0, Written + 70'000'000),
        same,
        entry(stFile, QStringLiteral("C:\\Games\\old.txt"), 11, Written),
        entry(stFile, QStringLiteral("C:\\..\\..\\outside.txt"), 5, Written),
        shortcut(QStringLiteral("Play"), QStringLiteral("C:\\Games\\sub\\big.bin")),
    };
    const QHash<QString, QByteArray> contents{{QStringLiteral("C:\\Games\\sub\\big.bin"), big},
                                              {QStringLiteral("C:\\Games\\old.txt"), "new content"},
                                              {QStringLiteral("C:\\..\\..\\outside.txt"), "taken"}};
    // The list is followed by an all-zero record, which lacks the version mark and so ends the
    // list, and then by 9 stray bytes that must be ignored.
    server.list = encoded(list) + QByteArray(TSyncDir::RecordSize, '\0') + encoded(list).left(9);
    // Wanted: the sub folder, big.bin and empty.txt (missing), old.txt (3 bytes against the listed
    // 11) and the shortcut. Games already exists, same.txt matches, and the escaping entry is
    // refused.
    const QList<TSyncDir> expected{list[1], list[2], list[3], list[5], list[7]};

    SyncReport checked = exchange(true);
    EXPECT_TRUE(checked.complete) << qPrintable(checked.problem);
    EXPECT_EQ(checked.listed, 8) << "the list ends at the entry without the version mark";
    EXPECT_EQ(checked.wanted, 5);
    EXPECT_EQ(checked.refused, 1);
    ASSERT_TRUE(server.wanted);
    EXPECT_EQ(*server.wanted, encoded(expected)) << "the wanted entries go back as received";

    // The server sends each wanted entry with its file, and one the PC never asked for whose
    // path leaves the PC's folder: its bytes are read past, the rest still lands.
    server.run = [&](const QByteArray& wanted) {
        // The unrequested escaping entry comes first with its 5 bytes, and the zero record at the
        // end closes the run.
        QByteArray out = list[6].encode() + contents[list[6].remoteDir];
        for (const TSyncDir& e : decoded(wanted))
            out += e.encode() + (e.iType == stFile ? contents.value(e.remoteDir) : QByteArray());
        return out + QByteArray(TSyncDir::RecordSize, '\0');
    };
    const SyncReport ran = exchange(false);
    EXPECT_TRUE(ran.complete) << qPrintable(ran.problem);
    // The files are big.bin, empty.txt and old.txt; the one folder is sub, since Games was already
    // there.
    EXPECT_EQ(ran.files, 3);
    EXPECT_EQ(ran.folders, 1);
    EXPECT_EQ(ran.shortcuts, 1);
    EXPECT_EQ(ran.refused, 2) << "the escaping entry, once in the list and once sent";
    // Bytes count every file body received, including the 5 of the refused entry: 320 000 + 11 +
    // 5.
    EXPECT_EQ(ran.bytes, big.size() + 11 + 5);
    EXPECT_EQ(test::readAll(onPc("C/Games/sub/big.bin")), big);
    EXPECT_EQ(test::readAll(onPc("C/Games/old.txt")), "new content");
    EXPECT_TRUE(QFileInfo(onPc("C/Games/empty.txt")).isFile());
    // The written file takes the entry's written time, to the millisecond.
    EXPECT_EQ(QFileInfo(onPc("C/Games/sub/big.bin")).lastModified().toMSecsSinceEpoch(), WrittenMs);
    EXPECT_EQ(test::readAll(onPc("Desktop/Play.lnk.txt")), "C:\\Games\\sub\\big.bin");
    // Nothing lands outside the PC's folder, and no temporary file is left behind.
    EXPECT_EQ(filesBelow(temp.path()),
              (QStringList{u"sims/PC1/C/Games/empty.txt"_s, u"sims/PC1/C/Games/old.txt"_s,
                           u"sims/PC1/C/Games/same.txt"_s, u"sims/PC1/C/Games/sub/big.bin"_s,
                           u"sims/PC1/Desktop/Play.lnk.txt"_s}));

    // A second check against the same list finds every size and time matching, and the PC answers
    // with an empty list.
    checked = exchange(true);
    EXPECT_EQ(checked.wanted, 0) << "sizes and times were kept: nothing differs any more";
    EXPECT_EQ(server.wanted, QByteArray());
}

TEST_F(PcSyncExchange, ARunBrokenOffInAFileLeavesThePcsOldFile) {
    test::writeAll(onPc("C/Games/a.bin"), "old");
    const TSyncDir file = entry(stFile, QStringLiteral("C:\\Games\\a.bin"), 10000, Written);
    server.list = file.encode();
    // The entry promises 10 000 bytes, but the server sends only 4 000 before closing.
    server.run = [&](const QByteArray&) { return file.encode() + QByteArray(4000, 'x'); };
    server.closeAfterRun = true;
    const SyncReport ran = exchange(false);
    EXPECT_FALSE(ran.complete);
    EXPECT_FALSE(ran.problem.isEmpty());
    EXPECT_EQ(ran.files, 0);
    // The bytes received are counted even though the file is not taken.
    EXPECT_EQ(ran.bytes, 4000);
    EXPECT_EQ(test::readAll(onPc("C/Games/a.bin")), "old");
    EXPECT_EQ(filesBelow(pcFolder), QStringList{u"C/Games/a.bin"_s}) << "no half file is left";
}

} // namespace
} // namespace lanora::clientsim
