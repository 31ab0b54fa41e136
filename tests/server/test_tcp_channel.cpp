// The TCP channel against raw client-PC sockets. Skips outside scripts/netns-run.

#include "hub_fixture.h"
#include "test_tcp_peer.h"

#include "net/tcp_request.h"
#include "net/tcp_sync_records.h"
#include "platform/ansi.h"
#include "platform/zlib.h"
#include "server/tcp_channel.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace lanora::test {
namespace {

using server::TcpChannel;
using sessions::TVornClient;

// Picked once for the whole test program at static initialisation, so every fixture's channel
// listens on this one port and each peer connects to it.
const quint16 TcpPort = freeTcpPort();
// The constructor reports PC1 from this loopback address, so connections bound to it belong to a
// known client; nothing is ever reported from StrangerIp, so the channel treats that address as
// unknown.
const QString PcIp = QStringLiteral("127.0.0.2");
const QString StrangerIp = QStringLiteral("127.0.0.9");
// The four bytes the server answers with when a requested file cannot be served; the tests compare
// whole answers against it, for instance kind 1 while no update file is set.
const QByteArray Unavailable = QByteArray::fromHex("FFFFFFFF");

// The application object exists before the hub, whose timers need it.
struct ApplicationFirst {
    // Called only for its side effect of creating the application object.
    ApplicationFirst() { application(); }
};

// Base classes are constructed in declaration order, so listing ApplicationFirst before HubTest
// creates the application before the hub; it is private because the tests need nothing else from
// it.
class TcpChannelTest : private ApplicationFirst, public HubTest {
protected:
    // The port must be in the settings before the channel is built, and the ping report from PcIp
    // must arrive before client() can find PC1; the channel is only built here and starts
    // listening in SetUp.
    TcpChannelTest() {
        changeSettings([](settings::ServerSettings& s) { s.TcpPort = TcpPort; });
        deliver(report(QStringLiteral("PC1"), net::cmPing), PcIp);
        pc = client(QStringLiteral("PC1"));
        channel = std::make_unique<TcpChannel>(*hub, home.home());
    }
    // HubTest::SetUp may skip the test outside the network namespace; the channel binds only when
    // the test really runs, and a failed start aborts the test.
    void SetUp() override {
        HubTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(channel->start());
        }
    }
    // The channel, built from *hub, is destroyed in this body, before the HubTest base and its
    // hub.
    ~TcpChannelTest() override { channel.reset(); }

    // One request from `fromIp` and everything the server answers until it closes.
    QByteArray ask(const QByteArray& request, const QString& fromIp = PcIp) {
        // The peer runs on its own thread while the event loop serves the channel; half-closing
        // with finishSending lets the server see the end of the request, and readToEnd collects
        // the answer until the server closes. The "not sent" marker differs from every answer a
        // test expects.
        const QByteArray answer = runPeer([&] {
            TcpPeer peer(fromIp, TcpPort);
            if (!peer.send(request))
                return QByteArray("not sent");
            peer.finishSending();
            return peer.readToEnd();
        });
        // Waiting for the worker to end keeps the next request and any stats check from racing
        // with this connection's worker.
        EXPECT_TRUE(runUntil([&] { return channel->workerCount() == 0; }));
        return answer;
    }

    // Writes under the home root and returns the path even when opening failed, which is then
    // recorded as a test failure; QFile closes on return, so the bytes are on disk before any
    // request reads them.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = home.root() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // PC1 as the hub knows it after the constructor's report; the signal handlers compare the
    // client they receive against this pointer.
    TVornClient* pc = nullptr;
    std::unique_ptr<TcpChannel> channel;
};

// A connection from an address no PC reported from gets no bytes back, counts as refused rather
// than accepted, and adds nothing to the hub's received-byte count.
TEST_F(TcpChannelTest, AStrangersConnectionIsClosedUnanswered) {
    EXPECT_EQ(ask(requestHeader(1), StrangerIp), QByteArray());
    EXPECT_EQ(channel->stats().refused, 1u);
    EXPECT_EQ(channel->stats().accepted, 0u);
    EXPECT_EQ(hub->TCPRecv(), 0u);
    // The same request from the known PC is served.
    EXPECT_EQ(ask(requestHeader(1)), Unavailable);
}

// requestHeader writes the key as a length byte followed by its characters; each case changes only
// that length byte. A served request leaves Syncing set and emits no status, while a refused one
// clears Syncing and reports size 0 with read -3.
TEST_F(TcpChannelTest, AKeyIsItsLengthByteAndCharacters) {
    QList<qint64> statuses;
    QObject::connect(channel.get(), &TcpChannel::onSyncStatus,
                     [&](TVornClient* c, qint64 size, qint64 read) {
                         EXPECT_EQ(c, pc);
                         EXPECT_EQ(size, 0);
                         statuses.append(read);
                     });
    const int keyLength = int(settings::DefaultKey.size());
    struct Case {
        const char* name;
        int lengthByte;
        bool served;
    } cases[] = {
        {"right key", keyLength, true},
        {"one character more (a zero byte)", keyLength + 1, false},
        {"one character less", keyLength - 1, false},
        {"beyond the field", 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        // Syncing is set before each request, so the check afterwards shows whether the refusal
        // cleared it.
        pc->setSyncing(true);
        QByteArray request = requestHeader(1);
        request[0] = char(c.lengthByte);
        EXPECT_EQ(ask(request), c.served ? Unavailable : QByteArray());
        // Used for its pass of the event loop, so that signals queued by the worker arrive before
        // the checks.
        runUntil([] { return true; });
        EXPECT_EQ(pc->Syncing(), c.served);
        EXPECT_EQ(statuses, c.served ? QList<qint64>() : QList<qint64>{-3});
    }
}

// Kind 1 asks for the update file and kind 2 for the restrictions file; present files come back as
// a little-endian 32-bit length and the bytes, here 13 × 1000 = 13000 bytes for the restrictions.
TEST_F(TcpChannelTest, FilesAnswerWithALengthPrefixOrTheirOwnRuleWhenMissing) {
    const QByteArray content = QByteArray("restrictions ").repeated(1000);
    // Update file missing: exactly -1; restrictions missing: nothing at all.
    EXPECT_EQ(ask(requestHeader(1)), Unavailable);
    EXPECT_EQ(ask(requestHeader(2)), QByteArray());

    writeFile(platform::files::Restrictions, content);
    EXPECT_EQ(ask(requestHeader(2)), le32(qint32(content.size())) + content);

    // "new client" is 10 bytes, hence the prefix le32(10).
    channel->setUpdateFile(writeFile(QStringLiteral("update.bin"), "new client"));
    EXPECT_EQ(ask(requestHeader(1)), le32(10) + "new client");
    // Once the setting names a missing file, the earlier update is no longer served.
    channel->setUpdateFile(home.root() + QStringLiteral("/gone.bin"));
    EXPECT_EQ(ask(requestHeader(1)), Unavailable);
}

// Kind 7 carries a path in the header's data field, encoded with toAnsi. Only the exact string
// offered is served: offerFileAs offers a client-side name and not the server path behind it, a
// different spelling of an offered path is refused, and an offered file that does not exist
// answers Unavailable.
TEST_F(TcpChannelTest, OnlyOfferedFilesAreServedByPath) {
    const QString offered = writeFile(QStringLiteral("offer.txt"), "offered bytes");
    const QString other = writeFile(QStringLiteral("secret.txt"), "not for PCs");
    const QString offeredMissing = home.root() + QStringLiteral("/later.txt");
    const QString rules = writeFile(QStringLiteral("rules.dat"), "rule bytes");
    channel->offerFile(offered);
    channel->offerFile(offeredMissing);
    channel->offerFileAs(QStringLiteral("Data\\Rules\\rules.dat"), rules);
    struct Case {
        QString path;
        QByteArray answer;
    } cases[] = {
        {offered, le32(13) + "offered bytes"},
        {QStringLiteral("Data\\Rules\\rules.dat"), le32(10) + "rule bytes"},
        {rules, Unavailable}, // offered under its name only
        {QStringLiteral("Data\\Rules\\hosts.dat"), Unavailable},
        {other, Unavailable},
        {offeredMissing, Unavailable},
        {home.root() + QStringLiteral("/./offer.txt"), Unavailable}, // another spelling
        {QStringLiteral("/etc/passwd"), Unavailable},
        {QString(), Unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ask(requestHeader(7, platform::toAnsi(c.path))), c.answer);
    }
}

// Kind 5 asks for the menu. With Ordering off the answer is Unavailable and onCafe is not emitted;
// with it on, the answer is a length prefix of 14 (4 port bytes plus the 10 menu bytes), the port
// as le32, then what the handler appended to the menu.
TEST_F(TcpChannelTest, TheMenuStartsWithTheServerPortWhileOrderingIsOn) {
    changeSettings([](settings::ServerSettings& s) { s.Ordering = false; });
    int cafeAsked = 0;
    QObject::connect(channel.get(), &TcpChannel::onCafe, [&](TVornClient* c, QByteArray& menu) {
        EXPECT_EQ(c, pc);
        ++cafeAsked;
        menu.append("coffee;tea");
    });
    EXPECT_EQ(ask(requestHeader(5)), Unavailable);
    EXPECT_EQ(cafeAsked, 0);

    changeSettings([](settings::ServerSettings& s) { s.Ordering = true; });
    EXPECT_EQ(ask(requestHeader(5)), le32(14) + le32(TcpPort) + "coffee;tea");
    EXPECT_EQ(cafeAsked, 1);
}

// Kind 6 uploads an order as a 32-bit length and that many bytes, with no answer. The order, 9 ×
// 100 = 900 bytes, must reach onOrder on the application's main thread.
TEST_F(TcpChannelTest, AnOrderReachesTheMainThreadWithinItsBound) {
    QList<QByteArray> orders;
    QObject::connect(
        channel.get(), &TcpChannel::onOrder, [&](TVornClient* c, const QByteArray& order) {
            EXPECT_EQ(c, pc);
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            orders.append(order);
        });
    const QByteArray order = QByteArray("2x coffee").repeated(100);
    EXPECT_EQ(ask(requestHeader(6) + le32(qint32(order.size())) + order), QByteArray());
    runUntil([] { return true; });
    EXPECT_EQ(orders, QList<QByteArray>{order});

    // A length above 1 MiB or below zero is refused and counted in lengthsRefused; the short
    // upload below declares 100 bytes, sends 9 and then half-closes, and it is neither delivered
    // nor counted there, so that count stays at 2.
    struct Case {
        const char* name;
        QByteArray tail;
    } refused[] = {
        {"beyond 1 MiB", le32((1 << 20) + 1) + "x"},
        {"negative", le32(-5) + "x"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(requestHeader(6) + c.tail), QByteArray());
    }
    // A short upload is no order either.
    EXPECT_EQ(ask(requestHeader(6) + le32(100) + "only part"), QByteArray());
    runUntil([] { return true; });
    EXPECT_EQ(orders.size(), 1);
    EXPECT_EQ(channel->stats().lengthsRefused, 2u);
}

// A second report gives PC1 the version string "4.0.37"; for this client both synchronisation
// kinds, 8 and 9, get no answer, report read -4, and clear Syncing.
TEST_F(TcpChannelTest, AnOldClientGetsNoSynchronisation) {
    deliver(report(QStringLiteral("PC1"), net::cmPing, net::TClientState::csFree,
                   QStringLiteral("4.0.37")),
            PcIp);
    ASSERT_EQ(pc->Version(), QStringLiteral("4.0.37"));
    QList<qint64> statuses;
    QObject::connect(channel.get(), &TcpChannel::onSyncStatus,
                     [&](TVornClient*, qint64, qint64 read) { statuses.append(read); });
    for (quint8 kind : {quint8(8), quint8(9)}) {
        statuses.clear();
        pc->setSyncing(true);
        EXPECT_EQ(ask(requestHeader(kind)), QByteArray());
        runUntil([] { return true; });
        EXPECT_EQ(statuses, QList<qint64>{-4});
        EXPECT_FALSE(pc->Syncing());
    }
}

// Builds one zeroed directory record: the path as UTF-16LE over the first LocalDirUnits*2 bytes,
// the type byte and the little-endian version mark. The record keeps RecordSize bytes only when
// toUtf16Le returns exactly LocalDirUnits*2 bytes, because replace swaps that range for whatever
// it is given.
QByteArray syncEntry(const QString& localDir, net::TSyncType type) {
    QByteArray entry(net::SyncDir::RecordSize, '\0');
    entry.replace(0, net::SyncDir::LocalDirUnits * 2,
                  platform::toUtf16Le(localDir, net::SyncDir::LocalDirUnits));
    entry[net::SyncDir::TypeAt] = char(type);
    qToLittleEndian<qint32>(net::SyncVersionMark, entry.data() + net::SyncDir::VersionAt);
    return entry;
}

// Kind 8 gets the SyncOpts block, the list's length as le64 and the list; the PC answers with the
// length it wants and that many bytes. onSync reports that length, Syncing is cleared, and
// NeedSync is set only when the length is above 0.
TEST_F(TcpChannelTest, ASynchronisationCheckSendsTheListAndNotesTheAnswer) {
    const QByteArray list = syncEntry(QStringLiteral("/srv/games/a.exe"), net::stFile);
    ASSERT_TRUE(channel->syncList().replace(list));
    QList<qint64> lengths;
    QObject::connect(channel.get(), &TcpChannel::onSync,
                     [&](TVornClient*, qint64, qint64 length) { lengths.append(length); });
    for (qint64 wanted : {qint64(0), qint64(list.size())}) {
        SCOPED_TRACE(wanted);
        pc->setSyncing(true);
        const QByteArray answer = runPeer([&] {
            TcpPeer peer(PcIp, TcpPort);
            peer.send(requestHeader(8));
            // Reads exactly the block, the 8-byte length and the list before answering, so the
            // reply follows the server's whole offer; readToEnd then picks up anything more the
            // server sends.
            const QByteArray got = peer.read(net::SyncOpts::RecordSize + 8 + list.size());
            peer.send(le64(wanted) + list.left(wanted));
            return got + peer.readToEnd();
        });
        EXPECT_EQ(answer, net::SyncOpts::block() + le64(list.size()) + list);
        // onSync arrives through the event loop after the peer has finished, so the test waits for
        // it.
        ASSERT_TRUE(runUntil([&] { return lengths.size() == 1; }));
        EXPECT_EQ(lengths.takeFirst(), wanted);
        EXPECT_FALSE(pc->Syncing());
        EXPECT_EQ(pc->NeedSync(), wanted > 0);
    }
}

// Kind 9 sends the options and the two-record list, then serves the PC's wanted list. Only the
// listed file is sent, as its record followed by its content; the unlisted file is skipped, the
// folder comes back with IsFolderAt set, and an all-zero record ends the run.
TEST_F(TcpChannelTest, ASynchronisationRunSendsOnlyListedFilesThenWaitsForMore) {
    const QString listed = writeFile(QStringLiteral("listed.dat"), "listed content");
    const QString unlisted = writeFile(QStringLiteral("unlisted.dat"), "private content");
    ASSERT_TRUE(channel->syncList().replace(syncEntry(listed, net::stFile) +
                                            syncEntry(home.root(), net::stFolder)));
    QList<qint64> statuses;
    QObject::connect(channel.get(), &TcpChannel::onSyncStatus,
                     [&](TVornClient*, qint64 size, qint64 read) {
                         // Negative reads are kept as they are; otherwise size and read are packed
                         // as size*1000+read, so 14014 means 14 of 14 bytes.
                         statuses.append(read < 0 ? read : size * 1000 + read);
                     });
    int checksAsked = 0;
    // The provider stands in for the hub's client sync; it must be called once, with check set,
    // across both runs.
    channel->providers().syncClient = [&](TVornClient& c, bool check) {
        EXPECT_EQ(&c, pc);
        EXPECT_TRUE(check);
        ++checksAsked;
    };
    // The PC asks for the listed file, a file the list does not name, and the folder.
    const QByteArray wanted = syncEntry(listed, net::stFile) + syncEntry(unlisted, net::stFile) +
                              syncEntry(home.root(), net::stFolder);
    QByteArray folderSent = syncEntry(home.root(), net::stFolder);
    folderSent[net::SyncDir::IsFolderAt] = 1;
    const QByteArray expected = syncEntry(listed, net::stFile) + "listed content" + folderSent +
                                QByteArray(net::SyncDir::RecordSize, '\0');

    const auto answers = runPeer([&] {
        TcpPeer peer(PcIp, TcpPort);
        QList<QByteArray> runs;
        // Two runs on one connection: the worker waits for the second request.
        for (int run = 0; run < 2; ++run) {
            peer.send(requestHeader(9));
            // Reads the options, the 8-byte length and both list records before sending the wanted
            // list.
            peer.read(net::SyncOpts::RecordSize + 8 + 2 * net::SyncDir::RecordSize);
            peer.send(le64(wanted.size()) + wanted);
            runs.append(peer.read(expected.size()));
        }
        return runs;
    });
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], expected);
    EXPECT_EQ(answers[1], expected);
    // The peer closes when runPeer's task returns, so the worker ends; the pass after it delivers
    // the last queued statuses.
    ASSERT_TRUE(runUntil([&] { return channel->workerCount() == 0; }));
    runUntil([] { return true; });
    // The length of "listed content"; the unlisted file's 15 bytes are not counted.
    const qint64 size = 14; // only the listed file counts
    EXPECT_EQ(statuses, (QList<qint64>{-1, size * 1000, -2, size * 1000 + size, -1, size * 1000, -2,
                                       size * 1000 + size}));
    EXPECT_EQ(checksAsked, 1);
}

// A listening socket on a PC's address; -1 (and a failure) when it cannot be had.
int listenAt(const char* ip, quint16 port, int backlog) {
    // SO_REUSEADDR lets the bind succeed on a port whose old connections linger. If bind or listen
    // fails, the function records a non-fatal failure and returns -1.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, backlog) != 0) {
        ADD_FAILURE() << "cannot listen at " << ip << ":" << port;
        ::close(fd);
        return -1;
    }
    return fd;
}

// A client PC offering a capture: answers the 9-byte request with `length` and `data`.
class CaptureOffer {
public:
    // Listens at PC1's address with a backlog of one, since each offer serves a single download.
    explicit CaptureOffer(quint16 port) : fd_(listenAt("127.0.0.2", port, 1)) {}
    ~CaptureOffer() { ::close(fd_); }

    // Serves one download on its own thread; the request it got.
    std::future<QByteArray> serve(qint32 length, QByteArray data) {
        // The task uses `this`, so the offer must outlive it; download declares the future after
        // the offer, and a future from std::async waits for its task when destroyed, so the future
        // goes first.
        return std::async(std::launch::async, [this, length, data] {
            // Blocks until the channel connects, then reads the full 9-byte download request with
            // MSG_WAITALL.
            const int c = ::accept(fd_, nullptr, nullptr);
            QByteArray request(9, '\0');
            ::recv(c, request.data(), 9, MSG_WAITALL);
            // `length` may differ from data.size(), which lets a test declare more bytes than it
            // sends, or a length beyond the bound.
            const QByteArray out = le32(length) + data;
            // In pieces, so that the server sees several.
            for (qsizetype at = 0; at < out.size(); at += 5000) {
                ::send(c, out.constData() + at, size_t(std::min<qsizetype>(5000, out.size() - at)),
                       MSG_NOSIGNAL);
                // Pauses 500 microseconds between 5000-byte pieces so that the server reads them
                // in several parts.
                QThread::usleep(500);
            }
            ::shutdown(c, SHUT_WR);
            // After half-closing, one recv blocks until the server closes its end or sends a byte,
            // so the server has finished before this end closes.
            char drain;
            ::recv(c, &drain, 1, 0);
            ::close(c);
            return request;
        });
    }

private:
    int fd_ = -1;
};

// One signal from the channel as recorded: the event's name and its data.
struct Delivery {
    QString event;
    QByteArray data;
};

class TcpDownloadTest : public TcpChannelTest {
protected:
    // Each signal handler also appends -1 to progress, marking where the event arrived among the
    // progress codes.
    TcpDownloadTest() {
        const auto record = [this](const char* name) {
            return [this, name](TVornClient* c, const QByteArray& data) {
                EXPECT_EQ(c, pc);
                events.append({QLatin1String(name), data});
                progress.append(-1); // where the event came among the progress messages
            };
        };
        QObject::connect(channel.get(), &TcpChannel::onScreenCaptured, record("screen"));
        QObject::connect(channel.get(), &TcpChannel::onAppList, record("applist"));
        QObject::connect(channel.get(), &TcpChannel::onDir, record("dir"));
        QObject::connect(channel.get(), &TcpChannel::progress,
                         [this](int code, qint64) { progress.append(code); });
    }

    // A fresh port per call keeps offers apart. The result is the request the fake PC received,
    // available once the channel has no downloads left.
    QByteArray download(net::TThreadMode mode, qint32 length, const QByteArray& data) {
        const quint16 port = freeTcpPort();
        CaptureOffer offer(port);
        auto served = offer.serve(length, data);
        channel->startDownload(*pc, port, mode);
        EXPECT_TRUE(runUntil([&] { return channel->downloadCount() == 0; }));
        return served.get();
    }

    QList<Delivery> events;
    QList<int> progress;
};

// A 60000-byte bitmap with a repeating byte pattern is compressed and offered; the screen event
// must carry the inflated bytes. Progress starts with ProgressStart, has only steps in between,
// and ends with ProgressEnd and then the event's -1 marker, so there is at least one step.
TEST_F(TcpDownloadTest, AScreenCaptureShowsProgressAndArrivesInflated) {
    QByteArray bitmap(60000, '\0');
    for (qsizetype i = 0; i < bitmap.size(); ++i)
        bitmap[i] = char(i * 7 % 251);
    const QByteArray packed = platform::zCompress(bitmap);
    const QByteArray request = download(net::tmScreen, qint32(packed.size()), packed);

    EXPECT_EQ(request, net::downloadRequest(net::tmScreen));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].event, QStringLiteral("screen"));
    EXPECT_EQ(events[0].data, bitmap);
    ASSERT_GE(progress.size(), 4);
    EXPECT_EQ(progress.first(), server::ProgressStart);
    EXPECT_EQ(progress.mid(progress.size() - 2), (QList<int>{server::ProgressEnd, -1}));
    for (int code : progress.mid(1, progress.size() - 3))
        EXPECT_EQ(code, server::ProgressStep);
    // 9 bytes out for the request, and the 4-byte length plus the packed data in.
    EXPECT_EQ(hub->TCPSent(), 9u);
    EXPECT_EQ(hub->TCPRecv(), quint32(4 + packed.size()));
}

// Data that does not inflate arrives unchanged; a zero length, a transfer shorter than its length
// (13 of 500 bytes), a length of (512 << 20) + 1 and system information raise no event and no
// ProgressEnd.
TEST_F(TcpDownloadTest, WhatDoesNotInflateOrIsNotThereIsHandledByMode) {
    const QByteArray plain = QByteArray("explorer.exe\r\nnotepad.exe\r\n").repeated(300);
    struct Case {
        const char* name;
        net::TThreadMode mode;
        qint32 length;
        QByteArray data;
        QList<QString> events;
    } cases[] = {
        {"plain data arrives unchanged",
         net::tmApplist,
         qint32(plain.size()),
         plain,
         {QStringLiteral("applist")}},
        {"a zero length raises nothing", net::tmScreen, 0, {}, {}},
        {"a short transfer raises nothing", net::tmDir, 500, "only a little", {}},
        {"a length beyond the bound raises nothing", net::tmDir, qint32(512 << 20) + 1, "x", {}},
        {"system information is never raised", net::tmSysInfo, 5, "info!", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        progress.clear();
        download(c.mode, c.length, c.data);
        QList<QString> raised;
        for (const Delivery& d : events) {
            raised.append(d.event);
            // Any event that is raised must carry exactly the bytes the fake PC sent.
            EXPECT_EQ(d.data, c.data);
        }
        EXPECT_EQ(raised, c.events);
        if (c.events.isEmpty()) {
            EXPECT_FALSE(progress.contains(server::ProgressEnd));
        }
    }
}

// Nothing listens on a fresh port, so the download ends with neither an event nor a progress code.
TEST_F(TcpDownloadTest, APcThatIsNotListeningDeliversNothing) {
    channel->startDownload(*pc, freeTcpPort(), net::tmScreen);
    ASSERT_TRUE(runUntil([&] { return channel->downloadCount() == 0; }));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

// The stalled peer sends 500 header bytes and then nothing, the slow one sends its header in
// 100-byte pieces every 2 ms, and 200 peers each send a full header at once. Every crowd peer
// either gets Unavailable or is closed without an answer.
TEST_F(TcpChannelTest, ManyConnectionsSlowAndStalledSendersAllEndAndAddUp) {
    channel->reset(); // the new header limit applies to connections accepted from now on
    channel->setHeaderTimeoutMs(5000); // long enough for 200 peers on a loaded machine
    constexpr int Connections = 200;
    std::atomic<int> answered{0};
    std::atomic<int> closedUnanswered{0};
    // Atomic because the peer thread writes it and the main thread reads it afterwards.
    std::atomic<qint64> stalledSent{0};

    const bool stalledClosed = runPeer([&] {
        // The stalled sender sends half a header and then nothing.
        TcpPeer stalled(PcIp, TcpPort);
        const QByteArray half = requestHeader(1).left(500);
        stalled.send(half);
        stalledSent = half.size();

        // The slow sender connects before the crowd, so that it is sure to get a worker,
        // and sends its header in pieces while the crowd comes.
        TcpPeer slow(PcIp, TcpPort);
        auto slowSending = std::async(std::launch::async, [&] {
            const QByteArray header = requestHeader(1);
            for (qsizetype at = 0; at < header.size(); at += 100) {
                slow.send(header.mid(at, 100));
                QThread::usleep(2000);
            }
        });
        std::vector<std::future<void>> peers;
        for (int i = 0; i < Connections; ++i) {
            peers.push_back(std::async(std::launch::async, [&] {
                TcpPeer peer(PcIp, TcpPort);
                const QByteArray answer =
                    peer.send(requestHeader(1)) ? peer.readToEnd() : QByteArray();
                if (answer == Unavailable)
                    ++answered;
                else if (answer.isEmpty())
                    ++closedUnanswered;
            }));
        }
        slowSending.get();
        const bool slowServed = slow.readToEnd() == Unavailable;
        for (auto& p : peers)
            p.get();
        // The stalled peer is read last; the server must have closed it, after the header timeout,
        // without sending anything.
        return slowServed && stalled.readToEnd().isEmpty();
    });

    EXPECT_TRUE(stalledClosed);
    ASSERT_TRUE(runUntil([&] { return channel->workerCount() == 0; }));
    const auto& stats = channel->stats();
    // Every crowd peer ended in one of the two ways.
    EXPECT_EQ(answered + closedUnanswered, Connections);
    // A burst beyond the listen backlog can lose a handshake in the kernel before the server
    // ever sees it (the peer then reads a reset): the server counts only what reached it.
    EXPECT_LE(stats.accepted + stats.refused, quint64(Connections + 2));
    EXPECT_GT(stats.accepted + stats.refused, quint64(Connections / 2));
    // Besides the crowd, the stalled and slow peers were accepted: the slow one is served but is
    // not counted in `answered`, and the stalled one is not served.
    EXPECT_EQ(quint64(answered), stats.accepted - 2);
    EXPECT_EQ(stats.incompleteHeaders, 1u);
    // Every served request: one header in, four bytes out; plus the stalled half header.
    const quint32 served = quint32(answered) + 1;
    EXPECT_EQ(hub->TCPRecv(), served * net::TTransferRequest::RecordSize + quint32(stalledSent));
    EXPECT_EQ(hub->TCPSent(), served * 4);
    // Still serving afterwards.
    EXPECT_EQ(ask(requestHeader(1)), Unavailable);
}

// The idle peer keeps a worker waiting for its header. close() ends that worker at once and stops
// listening, the peer reads nothing, a second close reports false, and new connections are
// refused.
TEST_F(TcpChannelTest, StoppingEndsWaitingWorkersAndClosesTheListener) {
    auto stopped = std::async(std::launch::async, [] {
        TcpPeer idle(PcIp, TcpPort);
        return idle.readToEnd(); // sends nothing: the worker waits for its header
    });
    ASSERT_TRUE(runUntil([&] { return channel->workerCount() == 1; }));
    EXPECT_TRUE(channel->close());
    EXPECT_EQ(channel->workerCount(), 0);
    EXPECT_FALSE(channel->listening());
    EXPECT_EQ(stopped.get(), QByteArray());
    EXPECT_FALSE(channel->close());
    EXPECT_FALSE(runPeer([] { return TcpPeer(PcIp, TcpPort).connected(); }));
}

// ---- deadlines ----------------------------------------------------------------------------

// A PC that loses power in the middle of a request neither sends more nor closes: its worker
// gives up once no byte moved for the stall time, and is free for the next PC.
TEST_F(TcpChannelTest, APeerThatStopsSendingMidTransferFreesItsWorker) {
    // A one-entry list lets kind 9 get as far as the wanted list. With a 200 ms stall time, each
    // case stops at a different point: 2 of the 4 length bytes, 10 of 1000 upload bytes, 3 of the
    // 8 wanted-length bytes, or 100 bytes of one record.
    ASSERT_TRUE(channel->syncList().replace(syncEntry(QStringLiteral("/srv/a.exe"), net::stFile)));
    channel->setStallTimeoutMs(200);
    QList<QByteArray> orders;
    QObject::connect(channel.get(), &TcpChannel::onOrder,
                     [&](TVornClient*, const QByteArray& order) { orders.append(order); });
    struct Case {
        const char* name;
        QByteArray sent;
    } cases[] = {
        {"in the upload's length", requestHeader(6) + le32(1000).left(2)},
        {"in the upload", requestHeader(6) + le32(1000) + QByteArray(10, 'x')},
        {"in the wanted list's length", requestHeader(9) + le64(net::SyncDir::RecordSize).left(3)},
        {"in the wanted list",
         requestHeader(9) + le64(net::SyncDir::RecordSize) + QByteArray(100, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 accepted = channel->stats().accepted;
        // The peer lives until the end of its iteration, so the worker must give up while the
        // connection is still open.
        TcpPeer peer(PcIp, TcpPort); // stays open, silent, until the worker has given up
        ASSERT_TRUE(peer.send(c.sent));
        EXPECT_TRUE(runUntil(
            [&] { return channel->stats().accepted > accepted && channel->workerCount() == 0; },
            10000));
    }
    EXPECT_TRUE(orders.isEmpty());
    // No cut-off upload became an order, and the channel still serves.
    EXPECT_EQ(ask(requestHeader(1)), Unavailable);
}

// A PC that stops taking what the server sends fills the buffers between them: the worker's
// write gives up too.
TEST_F(TcpChannelTest, APeerThatStopsReadingMidTransferFreesItsWorker) {
    // More than the buffers on both ends of a loopback connection hold.
    constexpr qint64 FileSize = qint64(16) << 20;
    // A 16 MiB update file, with a 200 ms stall time for the worker's write.
    channel->setUpdateFile(writeFile(QStringLiteral("update.bin"), QByteArray(FileSize, 'u')));
    channel->setStallTimeoutMs(200);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int window = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(TcpPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const QByteArray header = requestHeader(1);
    ASSERT_EQ(::send(fd, header.constData(), size_t(header.size()), MSG_NOSIGNAL),
              ssize_t(header.size()));

    // This is the fixture's first connection; the worker must end while the client still holds the
    // socket without reading.
    EXPECT_TRUE(runUntil(
        [&] { return channel->stats().accepted == 1 && channel->workerCount() == 0; }, 10000));
    ::close(fd);
    // More than the 4-byte length went out, but not the whole file.
    EXPECT_GT(hub->TCPSent(), 4u);
    EXPECT_LT(hub->TCPSent(), quint32(FileSize));
}

// A PC offering a capture that stops in the middle of it: the download gives up and delivers
// nothing.
TEST_F(TcpDownloadTest, APcThatStopsSendingMidCaptureDeliversNothing) {
    // The fake PC sends the length 1000 and 10 bytes, then falls silent and polls up to 20 s for
    // the server's close, which shows as readable.
    channel->setStallTimeoutMs(200);
    const quint16 port = freeTcpPort();
    const int listener = listenAt("127.0.0.2", port, 1);
    ASSERT_GE(listener, 0);
    auto offer = std::async(std::launch::async, [listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        QByteArray request(9, '\0');
        ::recv(c, request.data(), 9, MSG_WAITALL);
        const QByteArray part = le32(1000) + QByteArray(10, 'x');
        ::send(c, part.constData(), size_t(part.size()), MSG_NOSIGNAL);
        // Silent, until the server closes (or the test has long failed).
        pollfd p{c, POLLIN, 0};
        const bool closed = ::poll(&p, 1, 20000) == 1;
        ::close(c);
        return closed;
    });
    channel->startDownload(*pc, port, net::tmDir);
    EXPECT_TRUE(runUntil([&] { return channel->downloadCount() == 0; }, 10000));
    EXPECT_TRUE(offer.get());
    ::close(listener);
    EXPECT_TRUE(events.isEmpty());
    // Only the 4 length bytes and 10 data bytes were received.
    EXPECT_EQ(hub->TCPRecv(), 14u);
}

// Captures run at most so many at once; further offers wait their turn, and beyond the
// waiting bound are dropped. A PC that never answers holds its download only so long.
TEST_F(TcpDownloadTest, DownloadsAreBoundedAndTheRestWaitTheirTurn) {
    // A PC whose capture port takes connections but never answers them.
    const quint16 port = freeTcpPort();
    // A backlog of 512 lets every connection wait in the kernel although none is ever accepted.
    const int listener = listenAt("127.0.0.2", port, 512);
    ASSERT_GE(listener, 0);

    // Enough offers to fill the running downloads and the queue, plus one, which must be dropped;
    // the counts are checked right after the calls.
    const int offers = TcpChannel::MaxDownloads + TcpChannel::MaxQueuedDownloads + 1;
    for (int i = 0; i < offers; ++i)
        channel->startDownload(*pc, port, net::tmThumbnail);
    EXPECT_EQ(channel->downloadCount(), TcpChannel::MaxDownloads);
    EXPECT_EQ(channel->queuedDownloadCount(), TcpChannel::MaxQueuedDownloads);
    EXPECT_EQ(channel->stats().downloadsDropped, 1u);

    // The PC goes away: every running download ends, and the waiting ones take their turn.
    ::close(listener);
    // Closing the listener makes the pending connections fail, so the running downloads end and
    // the queued ones start and end in turn.
    EXPECT_TRUE(runUntil(
        [&] { return channel->downloadCount() == 0 && channel->queuedDownloadCount() == 0; }));
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace lanora::test
