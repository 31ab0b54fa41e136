// File synchronisation end to end: a real server, lanora-ctl and two simulated PCs that keep the
// server's folder in folders of their own. Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/client_state.h"
#include "net/payloads.h"
#include "net/tcp_request.h"
#include "net/tcp_sync_records.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace lanora::e2e {
namespace {

using namespace Qt::StringLiterals;
using enum net::TClientState;

const QString Pc1 = u"PC1"_s;
const QString Pc2 = u"PC2"_s;
const QString Needed = u"Sync needed..."_s;
const QString Synced = u"Files are synced..."_s;

// Every file below `folder` by its relative path with its SHA-256, and every folder as
// "path/" with nothing.
QMap<QString, QByteArray> treeOf(const QString& folder) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            tree.insert(root.relativeFilePath(path) + u'/', {});
            continue;
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        tree.insert(root.relativeFilePath(path), hash.result().toHex());
    }
    return tree;
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray someBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

class SyncToPcs : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        games_.emplace();
        ASSERT_TRUE(games_->isValid());
        ASSERT_TRUE(pcs_.isValid());
        games = games_->path();
        // A folder with nested folders, an empty one, an empty file and one of a few MB.
        write(games + u"/readme.txt"_s, "welcome");
        // Larger than what the system buffers between a slowed PC and the server, so that a
        // stopped run is stopped inside it.
        write(games + u"/sub/data.bin"_s, someBytes(8 << 20, 21));
        write(games + u"/sub/deeper/empty.dat"_s, {});
        write(games + u"/sub/deeper/config.ini"_s, "[game]\nlevel=3\n");
        QDir().mkpath(games + u"/saves"_s);
    }

    std::unique_ptr<Child> startSimulator() {
        auto sim = std::make_unique<Child>(
            simulatorProgram(), simulatorArguments(2, 500)
                                    << u"--commands"_s << u"--sync-root"_s << pcs_.path());
        sim->process().waitForStarted(ProcessWaitMs);
        return sim;
    }
    std::unique_ptr<Child> startSyncServer() {
        return startServer({u"ServerTcp=%1"_s.arg(tcpPort)});
    }

    // Publishes the folder as C:\Games\ on the PCs.
    bool addGames() {
        const QJsonObject answer = ctl({u"sync"_s, u"add"_s, games, u"C:\\Games\\"_s});
        EXPECT_TRUE(answer[u"ok"].toBool()) << qPrintable(answer[u"error"].toString());
        return answer[u"ok"].toBool();
    }

    QString pcGames(const QString& host) const { return pcs_.path() + u'/' + host + u"/C/Games"_s; }

    // The Info column of each PC's row on the Sync page.
    QMap<QString, QString> infos() const {
        QMap<QString, QString> out;
        for (const QJsonValue& pc : ctl({u"sync"_s, u"status"_s})[u"pcs"].toArray())
            out.insert(pc[u"host"].toString(), pc[u"info"].toString());
        return out;
    }
    QMap<QString, QString> waitForInfos(const QMap<QString, QString>& wanted) const {
        const QDeadlineTimer deadline(3 * ProcessWaitMs);
        QMap<QString, QString> now;
        do {
            now = infos();
            bool all = true;
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                all = all && now.value(it.key()) == it.value();
            if (all)
                return now;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
        return now;
    }

    // The simulator's lines matching `pattern` so far.
    static int linesOf(Child& sim, const QString& pattern) {
        sim.process().waitForReadyRead(50);
        return int(sim.errors().count(QRegularExpression(pattern)));
    }
    static bool waitForLine(Child& sim, const QString& pattern) {
        const QDeadlineTimer deadline(3 * ProcessWaitMs);
        while (linesOf(sim, pattern) == 0)
            if (deadline.hasExpired())
                return false;
        return true;
    }

    std::optional<QTemporaryDir> games_;
    QTemporaryDir pcs_;
    QString games;
    const quint16 tcpPort = freeTcpPort();
};

TEST_F(SyncToPcs, AnalyzeFindsWhatThePcsLackAndSyncNowMakesThemEqualToTheFolder) {
    auto sim = startSimulator();
    auto server = startSyncServer();
    waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}}));
    ASSERT_TRUE(addGames());

    must({u"sync"_s, u"analyze"_s});
    QMap<QString, QString> now = waitForInfos({{Pc1, Needed}, {Pc2, Needed}});
    EXPECT_EQ(now.value(Pc1), Needed) << qPrintable(sim->errors());
    EXPECT_EQ(now.value(Pc2), Needed);
    EXPECT_FALSE(QFileInfo::exists(pcGames(Pc1))) << "a check fetches nothing";

    must({u"sync"_s, u"now"_s});
    now = waitForInfos({{Pc1, Synced}, {Pc2, Synced}});
    EXPECT_EQ(now.value(Pc1), Synced) << qPrintable(sim->errors());
    EXPECT_EQ(now.value(Pc2), Synced);
    const QMap<QString, QByteArray> served = treeOf(games);
    ASSERT_EQ(served.size(), 7);
    EXPECT_EQ(treeOf(pcGames(Pc1)), served);
    EXPECT_EQ(treeOf(pcGames(Pc2)), served);
}

TEST_F(SyncToPcs, ARunSendsOnlyFilesOfTheServersList) {
    auto sim = startSimulator();
    auto server = startSyncServer();
    waitFor(statuses({{Pc1, csFree}}));
    ASSERT_TRUE(addGames());
    must({u"sync"_s, u"analyze"_s});
    waitForInfos({{Pc1, Needed}});

    // A PC's own request, from its address and with the café's key, for a listed file and
    // for two that are not in the list however their entries name them.
    QTcpSocket pc;
    pc.bind(firstPcAddress());
    pc.connectToHost(u"127.0.0.1"_s, tcpPort);
    ASSERT_TRUE(pc.waitForConnected(ProcessWaitMs));
    net::TTransferRequest request;
    request.Key = net::ShortString<30>::fromText(u"LANORAKEY"_s);
    request.Kind = quint8(net::TransferKind::SyncRun);
    pc.write(request.encode());
    const auto readAtLeast = [&pc](qsizetype size) {
        QByteArray in;
        const QDeadlineTimer deadline(ProcessWaitMs);
        while (in.size() < size && !deadline.hasExpired())
            if (pc.bytesAvailable() > 0 || pc.waitForReadyRead(100))
                in += pc.read(size - in.size());
        return in;
    };
    const QByteArray head = readAtLeast(net::SyncOpts::RecordSize + 8);
    const auto listLength = net::readInt64(head.sliced(net::SyncOpts::RecordSize));
    ASSERT_TRUE(listLength);
    const QByteArray list = readAtLeast(*listLength);
    net::TSyncDir readme;
    for (qsizetype at = 0; at + net::TSyncDir::RecordSize <= list.size();
         at += net::TSyncDir::RecordSize) {
        const auto e = net::TSyncDir::decode(list.sliced(at, net::TSyncDir::RecordSize));
        if (e.localDir.endsWith(u"/readme.txt"_s))
            readme = e;
    }
    ASSERT_EQ(readme.iSize, 7);
    net::TSyncDir passwd = readme;
    passwd.localDir = u"/etc/passwd"_s;
    passwd.remoteDir = u"C:\\Games\\passwd"_s;
    net::TSyncDir climbing = readme;
    climbing.localDir = games + u"/sub/../../../../../../etc/passwd"_s;
    const QByteArray wanted = passwd.encode() + climbing.encode() + readme.encode();
    pc.write(net::int64Bytes(wanted.size()) + wanted);

    const QByteArray expected =
        readme.encode() + "welcome" + QByteArray(net::SyncDir::RecordSize, '\0');
    QByteArray answer = readAtLeast(expected.size());
    pc.waitForReadyRead(500); // anything more would show here
    answer += pc.readAll();
    EXPECT_EQ(answer.size(), expected.size());
    EXPECT_TRUE(answer == expected) << "only the listed file and the end mark";
    EXPECT_FALSE(answer.contains("root:"));
}

TEST_F(SyncToPcs, StoppingOnePcInTheMiddleOfItsRunLeavesTheOtherGoing) {
    auto sim = startSimulator();
    auto server = startSyncServer();
    waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}}));
    ASSERT_TRUE(addGames());
    // Slow enough that both runs are still going when PC2 is stopped.
    ASSERT_EQ(atPc(*sim, u"sync-rate 1 200000"_s), u"ok"_s);
    ASSERT_EQ(atPc(*sim, u"sync-rate 2 100000"_s), u"ok"_s);

    must({u"sync"_s, u"now"_s});
    for (const QString& host : {Pc1, Pc2})
        ASSERT_TRUE(waitForLine(*sim, host + u" sync progress [1-9]\\d* of"_s))
            << qPrintable(sim->errors());
    must({u"sync"_s, u"stop"_s, Pc2});
    EXPECT_EQ(linesOf(*sim, u"PC1 sync run:"_s), 0) << "PC1 was still fetching when PC2 stopped";
    // Full speed from here: PC2 reads what was under way before the stop, PC1 the rest.
    ASSERT_EQ(atPc(*sim, u"sync-rate 2 0"_s), u"ok"_s);
    ASSERT_EQ(atPc(*sim, u"sync-rate 1 0"_s), u"ok"_s);
    ASSERT_TRUE(waitForLine(*sim, u"PC2 sync run: .*broken off"_s)) << qPrintable(sim->errors());

    ASSERT_TRUE(waitForLine(*sim, u"PC1 sync run: .*: complete"_s)) << qPrintable(sim->errors());
    const QMap<QString, QString> now = waitForInfos({{Pc1, Synced}, {Pc2, Needed}});
    EXPECT_EQ(now.value(Pc1), Synced);
    EXPECT_EQ(now.value(Pc2), Needed) << "the check after the stopped run still finds gaps";
    const QMap<QString, QByteArray> served = treeOf(games);
    EXPECT_EQ(treeOf(pcGames(Pc1)), served);
    // What PC2 has is whole: nothing half-written, nothing the server does not have.
    const QMap<QString, QByteArray> stopped = treeOf(pcGames(Pc2));
    EXPECT_NE(stopped, served);
    for (auto it = stopped.cbegin(); it != stopped.cend(); ++it)
        EXPECT_EQ(served.value(it.key(), "absent"), it.value()) << qPrintable(it.key());
}

} // namespace
} // namespace lanora::e2e
