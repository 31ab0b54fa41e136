// Banners on the real server: local banners added with lanora-ctl reach a simulated PC in
// rotation with their exact bytes, a file never offered is not served, and a service banner
// from the table is served to an old client with its hand-outs stored when the server stops.
// Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "db/database.h"
#include "net/enums.h"
#include "platform/paths.h"

#include "support/files.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;
using test::s;

const QString Pc2 = s("PC2");

// What the simulator printed for one banner the PC asked for.
struct Shown {
    QString name;
    int interval = -1;
    QString sha256; // empty: nothing was served
};

class Banners : public ServerRoom {
protected:
    std::unique_ptr<Child> startSimulator(const QStringList& more = {}) {
        auto sim = std::make_unique<Child>(
            simulatorProgram(), simulatorArguments(3, 500) << s("--commands") << s("--server-tcp")
                                                           << QString::number(tcp_) << more);
        sim->process().waitForStarted(ProcessWaitMs);
        return sim;
    }
    std::unique_ptr<Child> startBannerServer() {
        auto server = startServer({s("ServerTcp=%1").arg(tcp_)});
        const Clients now = waitFor(statuses({{Pc2, csFree}}));
        EXPECT_EQ(stateOf(now[Pc2]), csFree) << qPrintable(dump(now));
        return server;
    }

    // The banner lines the simulator printed so far, once there are at least `count`.
    static QList<Shown> shown(Child& sim, qsizetype count) {
        static const QRegularExpression line(
            s("clientsim: PC2 banner \"([^\"]*)\" interval (\\d+): (?:\\d+ bytes, sha256 "
              "([0-9a-f]+)|not available)"));
        QList<Shown> out;
        const QDeadlineTimer deadline(ProcessWaitMs);
        do {
            out.clear();
            auto it = line.globalMatch(sim.errors());
            while (it.hasNext()) {
                const auto m = it.next();
                out.append({m.captured(1), m.captured(2).toInt(), m.captured(3)});
            }
            if (out.size() >= count)
                break;
            sim.process().waitForReadyRead(100);
        } while (!deadline.hasExpired());
        return out;
    }

    // Asks for the next banner at PC2 and gives what the PC showed.
    Shown next(Child& sim) {
        const qsizetype before = shown(sim, 0).size();
        EXPECT_EQ(atPc(sim, s("banner 2")), s("ok"));
        return shown(sim, before + 1).value(before);
    }

    QString file(const char* name, const QByteArray& bytes) const {
        const QString path = home_.file(s("ads/") + s(name));
        test::writeAll(path, bytes);
        return path;
    }
    static QString sha256(const QByteArray& bytes) {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    const quint16 tcp_ = test::freeTcpPort();
};

TEST_F(Banners, LocalBannersReachThePcInRotationWithTheirExactBytes) {
    // Content of a few transfer buffers, with every byte value.
    QByteArray a;
    for (int i = 0; i < 300000; ++i)
        a.append(char(i * 7 % 256));
    const QByteArray b(1000, 'b'), c("<html>c</html>");
    const QStringList files{file("a.png", a), file("b.swf", b), file("c.html", c)};
    const QString never = file("never.png", "not for the PCs");
    auto sim = startSimulator();
    auto server = startBannerServer();

    must({s("banner"), s("add"), files[0], s("--period"), s("90")});
    must({s("banner"), s("add"), files[1], s("--period"), s("20"), s("--sum"), s("4")});
    must({s("banner"), s("add"), files[2], s("--period"), s("61")});
    const QJsonObject refused = ctl({s("banner"), s("add"), home_.file(s("ads/none.png"))});
    EXPECT_FALSE(refused[u"ok"].toBool());

    // Half of the answers come from the service pool, which has nothing: the PC keeps showing
    // its last banner, and the next local answer follows that one.
    QList<Shown> local;
    for (int asked = 0; asked < 80 && local.size() < 5; ++asked) {
        const Shown got = next(*sim);
        if (got.name.isEmpty())
            EXPECT_TRUE(got.sha256.isEmpty()) << "an empty service pool serves nothing";
        else
            local.append(got);
    }
    ASSERT_EQ(local.size(), 5);
    const QString expected[] = {files[0], files[1], files[2], files[0], files[1]};
    const int intervals[] = {60, 20, 60, 60, 20};
    const QByteArray* bytes[] = {&a, &b, &c, &a, &b};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(local[i].name, expected[i]) << i;
        EXPECT_EQ(local[i].interval, intervals[i]) << i;
        EXPECT_EQ(local[i].sha256, sha256(*bytes[i])) << i;
    }

    const QJsonObject list = must({s("banner"), s("list")});
    const QJsonArray banners = list[u"banners"].toArray();
    ASSERT_EQ(banners.size(), 3);
    EXPECT_EQ(banners[0][u"total"].toInt(), 2);
    EXPECT_EQ(banners[1][u"total"].toInt(), 2);
    EXPECT_EQ(banners[1][u"sum"].toString(), s("4"));
    EXPECT_EQ(banners[2][u"total"].toInt(), 1);

    // A PC that names a file itself gets it only when the server offered it.
    const qsizetype before = shown(*sim, 0).size();
    ASSERT_EQ(atPc(*sim, s("banner 2 ") + never), s("ok"));
    const QList<Shown> direct = shown(*sim, before + 1);
    ASSERT_EQ(direct.size(), before + 1);
    EXPECT_EQ(direct.last().name, never);
    EXPECT_TRUE(direct.last().sha256.isEmpty());
    ASSERT_EQ(atPc(*sim, s("banner 2 ") + files[2]), s("ok"));
    EXPECT_EQ(shown(*sim, before + 2).value(before + 1).sha256, sha256(c));

    must({s("banner"), s("remove"), s("b.swf")});
    EXPECT_FALSE(ctl({s("banner"), s("remove"), s("b.swf")})[u"ok"].toBool());
    EXPECT_FALSE(ctl({s("banner"), s("remove"), s("/elsewhere/c.html")})[u"ok"].toBool());
    must({s("banner"), s("remove"), files[2]});
    const QJsonArray left = must({s("banner"), s("list")})[u"banners"].toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][u"file"].toString(), files[0]);
}

TEST_F(Banners, AnOldClientGetsTheServiceBannerAndItsHandOutsAreStoredAtStop) {
    const QByteArray picture("\x89PNG service picture", 20);
    {
        db::Database db(home_.file(platform::files::Database));
        db.open();
        db.exec(s("insert into Banners (DID, DName, DUrl, DPeriod, DSum, DImage, DActive, DTotal) "
                  "values (1, 'spring', 'http://ads.example/spring', 25, 3, :G, :A, 10)"),
                {{s("G"), picture}, {s("A"), true}});
    }
    auto sim = startSimulator({s("--version"), s("3.1.01")});
    auto server = startBannerServer();

    for (int i = 0; i < 3; ++i) {
        const Shown got = next(*sim);
        EXPECT_EQ(got.name, s("spring"));
        EXPECT_EQ(got.interval, 25);
        EXPECT_EQ(got.sha256, sha256(picture));
    }
    const QJsonObject service = must({s("banner"), s("list")})[u"service"].toObject();
    EXPECT_EQ(service[u"name"].toString(), s("spring"));
    EXPECT_EQ(service[u"handedOut"].toInt(), 3);

    ASSERT_TRUE(server->stop());
    db::Database db(home_.file(platform::files::Database));
    db.open();
    EXPECT_EQ(db.scalar(s("select DTotal from Banners where DName = 'spring'")), QVariant(13));
}

} // namespace
} // namespace lanora::e2e
