// The control socket itself: its file, its line protocol and a few commands end to end.
// Opens sockets: run only under scripts/netns-run.

#include "db/database.h"
#include "desk/control_channel.h"
#include "operators/cashier_store.h"
#include "platform/registry.h"
#include "settings/settings_store.h"
#include "support/event_loop.h"
#include "support/text.h"

#include "server/hub_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <sys/un.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using test::application;
using test::runUntil;

using lanora::test::s;

// Members are built in declaration order: the settings need the registry, and the context holds
// the hub, settings, database and clock that the channel's commands act on. The hub, home and
// clock come from HubTest.
class ControlChannelTest : public test::HubTest {
protected:
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database{db::Database::defaultFile(home.home())};
    ControlContext context{*hub, settings, database, clock};
    ControlChannel channel{context, home.home()};

    void SetUp() override {
        HubTest::SetUp();
        // A skip in the base SetUp must also stop here, before the database is opened or the
        // channel listens.
        if (IsSkipped())
            return;
        application();
        settings.setAutostart(settings::Autostart(home.file(s("autostart")), s("/x"), {}));
        // The database is opened before listening, so commands that use it, such as operator
        // passwd, find it ready.
        database.open();
        ASSERT_TRUE(channel.listen()) << channel.error().toStdString();
    }

    // EXPECT rather than ASSERT, so a failed connect still returns the socket and the later checks
    // show what went wrong.
    std::unique_ptr<QLocalSocket> connectClient() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(channel.socketPath());
        EXPECT_TRUE(runUntil([&] { return socket->state() == QLocalSocket::ConnectedState; }));
        return socket;
    }

    // Writes bytes and collects `count` answer lines.
    QList<QJsonObject> exchange(QLocalSocket& socket, const QByteArray& bytes, int count = 1) {
        socket.write(bytes);
        QList<QJsonObject> answers;
        // Lines are parsed as they arrive, and a line that does not parse becomes an empty object.
        // Waiting ends at count answers or when the server hangs up.
        runUntil([&] {
            while (socket.canReadLine())
                answers << QJsonDocument::fromJson(socket.readLine()).object();
            return answers.size() >= count || socket.state() == QLocalSocket::UnconnectedState;
        });
        // Lines already buffered are drained afterwards, so an extra answer makes the count check
        // fail instead of going unseen.
        while (socket.canReadLine())
            answers << QJsonDocument::fromJson(socket.readLine()).object();
        EXPECT_EQ(answers.size(), count);
        return answers;
    }

    // Each request uses a new connection. value(0) gives an empty object when no answer came.
    QJsonObject ask(const QByteArray& line) {
        auto socket = connectClient();
        const auto answers = exchange(*socket, line + '\n');
        return answers.value(0);
    }
};

void expectRefused(const QJsonObject& answer, const char* reason) {
    // On failure the whole answer is printed. The reason only has to appear somewhere inside the
    // error text.
    EXPECT_FALSE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    EXPECT_TRUE(answer.value(s("error")).toString().contains(s(reason)))
        << answer.value(s("error")).toString().toStdString() << " / expected " << reason;
}

TEST_F(ControlChannelTest, TheSocketIsPrivateToTheUserAndRemovedOnClose) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(channel.socketPath());
    EXPECT_EQ(channel.socketPath(), home.file(s("control.sock")));
    // lstat rather than stat, so a symlink at the path would not pass S_ISSOCK. The 07777 mask
    // also covers the setuid, setgid and sticky bits, which must all be clear.
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The private folder the socket was made in is gone.
    EXPECT_TRUE(
        QDir(home.root()).entryList({s(".control-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());

    channel.close();
    // Closing removes the socket file from the home.
    EXPECT_NE(::lstat(path.constData(), &st), 0);
}

TEST_F(ControlChannelTest, AStaleSocketIsReplacedButALiveServerOrAnotherFileIsNot) {
    // A second server on the same home folder finds this one answering.
    ControlChannel second(context, home.home());
    // The second channel fails with "another server answers" and leaves the first one serving.
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(second.error().contains(s("another server answers")));
    EXPECT_TRUE(ask(R"({"cmd":"status"})").value(s("ok")).toBool());

    // What a crashed server leaves: a socket file nobody listens on.
    channel.close();
    const QByteArray path = QFile::encodeName(channel.socketPath());
    // Binding a socket and closing the descriptor without unlinking leaves a socket file with no
    // listener. The zeroed address keeps sun_path terminated as long as the path is shorter than
    // the field.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // listen replaces that stale socket file and serves again.
    ASSERT_TRUE(channel.listen()) << channel.error().toStdString();
    EXPECT_TRUE(ask(R"({"cmd":"status"})").value(s("ok")).toBool());

    // Something else under the name is never deleted.
    channel.close();
    QFile other(channel.socketPath());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    // A regular file at the path makes listen fail, and its contents are then checked to be
    // untouched.
    EXPECT_FALSE(channel.listen());
    EXPECT_TRUE(channel.error().contains(s("not a socket")));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("keep me"));
}

TEST_F(ControlChannelTest, EveryLineGetsItsOwnAnswerInOrder) {
    auto socket = connectClient();
    // Six lines: a good status, an unknown command, an object cut short, a JSON array, an empty
    // line and a request ending in CR LF. Each must get exactly one answer, in the order sent.
    const auto answers = exchange(*socket,
                                  "{\"cmd\":\"status\"}\n"
                                  "{\"cmd\":\"fly\"}\n"
                                  "{\"cmd\": \"status\"\n"
                                  "[1,2]\n"
                                  "\n"
                                  "{\"cmd\":\"clients\"}\r\n",
                                  6);
    ASSERT_EQ(answers.size(), 6);
    EXPECT_TRUE(answers[0].value(s("ok")).toBool());
    EXPECT_TRUE(answers[0].contains(s("unreachable")));
    expectRefused(answers[1], "unknown command \"fly\"");
    expectRefused(answers[2], "malformed JSON");
    expectRefused(answers[3], "must be a JSON object");
    // The empty line is not skipped: it counts as a request and is answered as malformed JSON.
    expectRefused(answers[4], "malformed JSON");
    EXPECT_TRUE(answers[5].value(s("ok")).toBool());
    EXPECT_TRUE(answers[5].value(s("clients")).isArray());
    // The connection stays usable after refusals.
    EXPECT_TRUE(exchange(*socket, "{\"cmd\":\"status\"}\n").value(0).value(s("ok")).toBool());
}

TEST_F(ControlChannelTest, AnOverlongLineIsRefusedAndTheConnectionClosed) {
    // The expected refusal text names 65536, so these checks assume MaxLineBytes is that value.
    const qsizetype max = ControlChannel::MaxLineBytes;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case has no newline, so the limit has to apply to buffered bytes before any line
    // ends.
    const Case cases[] = {
        {"one byte too long, no newline yet", QByteArray(max + 1, 'x')},
        {"one byte too long with its newline", QByteArray(max + 1, 'x') + '\n'},
        {"far too long", QByteArray(4 * max, '{')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto socket = connectClient();
        const auto answers = exchange(*socket, c.bytes);
        ASSERT_EQ(answers.size(), 1);
        expectRefused(answers[0], "longer than 65536 bytes");
        // After refusing, the server must also close the connection.
        EXPECT_TRUE(runUntil([&] { return socket->state() == QLocalSocket::UnconnectedState; }));
    }

    // A request of exactly the longest length is served.
    QByteArray exact = "{\"cmd\":\"status\"}";
    // Padding with spaces keeps the JSON valid at exactly max bytes. ask appends the newline, so
    // the line ending does not count against the limit.
    exact.append(QByteArray(max - exact.size(), ' '));
    ASSERT_EQ(exact.size(), max);
    EXPECT_TRUE(ask(exact).value(s("ok")).toBool());
}

TEST_F(ControlChannelTest, ASettingSetThroughTheSocketReadsBack) {
    // Arguments go in args in command-line order, and the change shows up through the same
    // settings object the fixture holds.
    const QJsonObject set = ask(R"({"cmd":"settings","args":["set","Anonymous","Walk-in"]})");
    EXPECT_TRUE(set.value(s("ok")).toBool());
    EXPECT_EQ(settings.server().Anonymous, s("Walk-in"));
    const QJsonObject got = ask(R"({"cmd":"settings","args":["get","Anonymous"]})");
    EXPECT_TRUE(got.value(s("ok")).toBool());
    EXPECT_EQ(got.value(s("value")).toString(), s("Walk-in"));
}

TEST_F(ControlChannelTest, OperatorPasswdThroughTheSocketChangesThePassword) {
    operators::CashierStore store(database);
    ASSERT_TRUE(store.EnsureAdmin());
    ASSERT_TRUE(store.setPassword(s("admin"), s("first")));
    // The new password is sent in its own "password" field, not in args.
    EXPECT_TRUE(ask(R"({"cmd":"operator","args":["passwd","admin"],"password":"second"})")
                    .value(s("ok"))
                    .toBool());
    EXPECT_TRUE(store.CheckPassword(s("admin"), s("second")));
    EXPECT_FALSE(store.CheckPassword(s("admin"), s("first")));
}

TEST_F(ControlChannelTest, AMessageGoesToTheNamedPcAndAnUnknownOneIsRefused) {
    test::UdpPeer pc1(s("127.0.0.2"));
    start();
    deliver(test::report(s("PC1"), net::cmPing), s("127.0.0.2"));
    ASSERT_NE(client(s("PC1")), nullptr);
    pc1.received(); // whatever the server answered the report with

    // An unknown name is refused, and no datagram reaches PC1.
    expectRefused(ask(R"({"cmd":"message","args":["PC2","hello"]})"), "no PC named \"PC2\"");
    EXPECT_TRUE(pc1.received().isEmpty());

    EXPECT_TRUE(
        ask(R"({"cmd":"message","args":["PC1","Your time is up"]})").value(s("ok")).toBool());
    const QList<QByteArray> got = pc1.received();
    // Exactly one datagram must arrive, and it must decode to cmMessage carrying the text as sent.
    ASSERT_EQ(got.size(), 1);
    const net::TClientData rec = test::decodeSent(got[0]);
    EXPECT_EQ(rec.Command, net::cmMessage);
    EXPECT_EQ(net::dataText(rec.Info.Data), s("Your time is up"));
}

} // namespace
