// Changing the key the server and the PCs share, through lanora-ctl: the real server, the
// simulator's PCs taking the key with their administrator's credentials, and the desk's
// answer. Opens sockets: runs only inside scripts/netns-run.
#include "server_room.h"

#include "support/text.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

namespace lanora::e2e {
namespace {

using lanora::test::s;
using enum net::TClientState;

const QByteArray Typed = "admin\ns3cret\nNEWKEY1\n";

class KeyChangeRoom : public ServerRoom {
protected:
    // PC2 is in use, PC1 and PC3 wait at their lock screens.
    void startRoom() {
        pcs_ = std::make_unique<Child>(simulatorProgram(), simulatorArguments(3, 500)
                                                               << s("--running") << s("2"));
        ASSERT_TRUE(pcs_->process().waitForStarted(ProcessWaitMs));
        server_ = startServer();
        waitFor(statuses(Expected));
    }

    // For the length of a silence that makes a PC unreachable, and a little more: every PC
    // keeps its state, and none speaks a key the server does not understand.
    void expectEveryPcStaysReachable(const QHash<QString, net::TClientState>& expected) {
        const QDeadlineTimer deadline(17'000);
        while (!deadline.hasExpired()) {
            const Clients now = clients();
            ASSERT_TRUE(statuses(expected)(now)) << qPrintable(dump(now));
            QThread::msleep(500);
        }
    }

    QJsonObject status() { return must({s("status")}); }

    static inline const QHash<QString, net::TClientState> Expected{
        {s("PC1"), csFree}, {s("PC2"), csRunning}, {s("PC3"), csFree}};
    std::unique_ptr<Child> pcs_;
    std::unique_ptr<Child> server_;
};

TEST_F(KeyChangeRoom, TheKeyChangesOnThePcsThenOnTheServerAndEveryPcStaysReachable) {
    startRoom();
    const QJsonObject answer = must({s("clientadmin"), s("--key")}, Typed);
    EXPECT_TRUE(answer[u"switched"].toBool());
    EXPECT_EQ(answer[u"learned"].toArray().size(), 3);
    EXPECT_EQ(answer[u"unanswered"].toArray(), QJsonArray());
    const QString text = QString::fromUtf8(QJsonDocument(answer).toJson());
    EXPECT_FALSE(text.contains(s("NEWKEY1")) || text.contains(s("s3cret")));

    expectEveryPcStaysReachable(Expected);
    EXPECT_EQ(status()[u"otherKey"].toInt(-1), 0);
    EXPECT_EQ(status()[u"unreachable"].toInt(-1), 0);
}

// A PC whose administrator account is another refuses the key: the server takes it after
// the wait all the same, names that PC in its answer and keeps naming it as cut off.
TEST_F(KeyChangeRoom, APcWithAnotherAdministratorIsNamed) {
    startRoom();
    const QHostAddress lockedAddress(firstPcAddress().toIPv4Address() + 10);
    Child locked(simulatorProgram(), simulatorArguments(1, 500)
                                         << s("--first-ip") << lockedAddress.toString()
                                         << s("--host-pattern") << s("LOCKED%1")
                                         << s("--admin-user") << s("owner") << s("--admin-pass")
                                         << s("other"));
    ASSERT_TRUE(locked.process().waitForStarted(ProcessWaitMs));
    waitFor([](const Clients& now) { return now.contains(s("LOCKED1")); });

    const QJsonObject answer = must({s("clientadmin"), s("--key")}, Typed);
    EXPECT_TRUE(answer[u"switched"].toBool());
    EXPECT_EQ(answer[u"unanswered"].toArray(), QJsonArray{s("LOCKED1")});

    QJsonObject now = status();
    const QDeadlineTimer deadline(ProcessWaitMs);
    while (now[u"otherKey"].toInt() != 1 && !deadline.hasExpired()) {
        QThread::msleep(200);
        now = status();
    }
    ASSERT_EQ(now[u"otherKeyPcs"].toArray().size(), 1);
    EXPECT_EQ(now[u"otherKeyPcs"].toArray()[0][u"host"].toString(), s("LOCKED1"));
    expectEveryPcStaysReachable(Expected);
}

TEST_F(KeyChangeRoom, RefusalsExitWithTheirReason) {
    startRoom();
    const struct {
        QStringList words;
        QByteArray input;
        const char* reason; // in the answer, or on standard error for lanora-ctl's own
    } cases[] = {
        {{s("clientadmin"), s("--key")}, "admin\ns3cret\n\n", "All fields are required."},
        {{s("clientadmin"), s("--key")}, "admin\ns3cret\nELEVENCHARS\n", "at most 10 characters"},
        {{s("clientadmin")}, "admin\n", nullptr},
        {{s("clientadmin"), s("--key"), s("NEWKEY1")}, Typed, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(s(" ")).toStdString());
        const QJsonObject answer = ctl(c.words, c.input);
        EXPECT_NE(answer[u"exit"].toInt(0), 0);
        EXPECT_FALSE(answer[u"ok"].toBool());
        if (c.reason) {
            EXPECT_TRUE(answer[u"error"].toString().contains(QLatin1String(c.reason)))
                << qPrintable(answer[u"error"].toString());
        }
    }
    const QJsonObject help = must({s("help")});
    EXPECT_TRUE(help[u"commands"].toArray().contains(
        s("clientadmin [--key] (user, password and with --key the new key on standard input)")));
    // The server kept its key: the PCs, reporting twice a second, are all understood.
    QThread::msleep(1500);
    EXPECT_EQ(status()[u"otherKey"].toInt(-1), 0);
}

} // namespace
} // namespace lanora::e2e
