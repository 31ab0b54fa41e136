// The synchronisation verbs of the control channel on a started server. The server binds its
// ports: skips outside scripts/netns-run.
#include "desk/control_commands.h"
#include "desk/sync_commands.h"
#include "desk/sync_desk.h"
#include "operators/cashier.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"

#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;

namespace {

// Fixture for the sync verbs: each test gets two running PCs, ONE and TWO, a temporary folder
// holding one file, and a command table with the sync verbs bound to the started runtime. The
// helpers turn a word list into a request and check or pick apart the answer.
class SyncCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;
    // Outside the home, which may not be mirrored.
    QTemporaryDir games{QDir::tempPath() + s("/Games-XXXXXX")};

    // When the runtime did not start, the PCs, the file and the verbs are not made.
    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
        if (!started())
            return;
        // Both PCs are csRunning, with a version the desk accepts and an address of their own, so
        // a run can pick either.
        for (const char* host : {"ONE", "TWO"}) {
            sessions::TVornClient* c = runtime->hub().VornClients().Add(s(host));
            // host is a const char*, so it goes through std::string_view to be compared by its
            // characters, not by pointer.
            c->setIp(host == std::string_view("ONE") ? s("127.0.0.12") : s("127.0.0.13"));
            c->setVersion(s("4.1.16"));
            c->setStatus(net::TClientState::csRunning);
        }
        // 5000 bytes, so the folder added in the tests has something to list.
        QFile file(games.filePath(s("game.exe")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'g'));
        addSyncCommands(table, *runtime);
    }

    // Splits a word list into the request the table expects: {"sync", "add", dir} becomes cmd
    // "sync add" with args [dir]. It needs at least two words.
    QJsonObject run(const QStringList& words) {
        QStringList args = words.mid(1);
        const QString cmd = words.first() + u' ' + args.takeFirst();
        return table.execute({{s("cmd"), cmd}, {s("args"), QJsonArray::fromStringList(args)}});
    }
    // On failure prints the command and the whole answer; the answer is returned either way.
    QJsonObject must(const QStringList& words) {
        const QJsonObject answer = run(words);
        EXPECT_TRUE(answer.value(s("ok")).toBool())
            << qPrintable(words.join(u' ')) << " " << QJsonDocument(answer).toJson().toStdString();
        return answer;
    }
    // Returns the "error" text, an empty string when the answer carries none.
    QString refusal(const QStringList& words) {
        const QJsonObject answer = run(words);
        EXPECT_FALSE(answer.value(s("ok")).toBool()) << qPrintable(words.join(u' '));
        return answer.value(s("error")).toString();
    }
    // Log lines read "time|host|text"; keeping fields from 2 on gives the text, so
    // "12:00:00|TWO|Analyzing changes..." yields "Analyzing changes...".
    static QStringList texts(const QJsonArray& lines) {
        QStringList out;
        for (const QJsonValue& line : lines)
            out << line.toString().section(u'|', 2);
        return out;
    }
    // An unknown host gives an empty object, whose fields then read as empty strings and zeros.
    QJsonObject pc(const QJsonObject& status, const QString& host) {
        for (const QJsonValue& p : status.value(s("pcs")).toArray())
            if (p[s("host")].toString() == host)
                return p.toObject();
        return {};
    }
};

TEST_F(SyncCommandsTest, FoldersAreAddedWithTheirPcPathListedAndRemoved) {
    const QString dir = games.path();
    const QString name = QDir(dir).dirName();
    // Adding answers with the whole folder list: the local path gains a trailing slash and, with
    // no remote given, the remote becomes C:\<folder name>\.
    QJsonArray folders = must({s("sync"), s("add"), dir})[s("folders")].toArray();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0][s("local")].toString(), dir + u'/');
    EXPECT_EQ(folders[0][s("remote")].toString(), s("C:\\%1\\").arg(name));
    EXPECT_EQ(folders[0][s("folder")].toString(), name);
    EXPECT_TRUE(folders[0][s("exists")].toBool());

    // Refused with the reason, nothing added.
    EXPECT_EQ(refusal({s("sync"), s("add"), s("Games")}), s("Games is no absolute path"));
    // The home root, the filesystem root and a missing subfolder are each refused with some
    // reason, and none of them is added.
    for (const QString& refused : {runtime->home().root(), s("/"), dir + s("/missing")})
        EXPECT_NE(refusal({s("sync"), s("add"), refused}), QString()) << qPrintable(refused);
    EXPECT_NE(refusal({s("sync"), s("add"), dir, s("C:")}), QString());
    EXPECT_EQ(must({s("sync"), s("folders")})[s("folders")].toArray().size(), 1);

    // A trailing slash is added before the lookup, and the reason quotes the path with it.
    EXPECT_EQ(refusal({s("sync"), s("remove"), dir + s("/missing")}),
              s("%1/missing/ is no synchronised folder").arg(dir));
    // With the trailing slash the path matches the stored local path, so the folder goes.
    folders = must({s("sync"), s("remove"), dir + u'/'})[s("folders")].toArray();
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(SyncCommandsTest, RunsAnswerWithWhatTheyLoggedAndStatusShowsEachPc) {
    // The run is refused as a whole because one name is unknown, though ONE is known.
    EXPECT_EQ(refusal({s("sync"), s("now"), s("ONE"), s("NOBODY")}), s("no PC NOBODY in the list"));
    EXPECT_EQ(texts(must({s("sync"), s("analyze")})[s("log")].toArray()),
              QStringList{s("Sync list is empty")});

    must({s("sync"), s("add"), games.path(), s("D:\\Games")});
    // The answer carries only what was logged during the call; the rest of the run goes on in the
    // event loop.
    const QJsonObject started = must({s("sync"), s("now"), s("TWO")});
    EXPECT_EQ(texts(started[s("log")].toArray()), QStringList{s("Analyzing local files...")});
    ASSERT_TRUE(test::runUntil([&] { return !runtime->syncDesk().building(); }));
    QJsonObject status = must({s("sync"), s("status")});
    EXPECT_EQ(pc(status, s("TWO"))[s("info")].toString(), s("Analyzing changes..."));
    // ONE was not named in the run, so its row has no info.
    EXPECT_EQ(pc(status, s("ONE"))[s("info")].toString(), QString()); // not named
    EXPECT_FALSE(status[s("building")].toBool());

    sessions::TVornClient* two = runtime->hub().VornClients().GetFromHost(s("TWO"));
    // Emits the progress signal as if TWO had reported 5000 bytes in all and 1200 sent: bytesToGo
    // is 5000 - 1200 = 3800 and 1200 / 5000 is 24%, while both sizes round to 0.00 MB.
    Q_EMIT runtime->tcp().onSyncStatus(two, 5000, 1200);
    status = must({s("sync"), s("status")});
    EXPECT_EQ(pc(status, s("TWO"))[s("bytesToGo")].toInteger(), 3800);
    EXPECT_EQ(pc(status, s("TWO"))[s("status")].toString(), s("0.00 MB / 0.00 MB - 24%"));
    two->setNeedSync(true);
    // The end of a check for 2 * RecordSize bytes counts 2 wanted entries and clears bytesToGo.
    Q_EMIT runtime->tcp().onSync(two, 0, 2 * net::TSyncDir::RecordSize);
    status = must({s("sync"), s("status")});
    EXPECT_EQ(pc(status, s("TWO"))[s("wanted")].toInteger(), 2);
    EXPECT_EQ(pc(status, s("TWO"))[s("bytesToGo")].toInteger(), 0);
    EXPECT_EQ(pc(status, s("TWO"))[s("info")].toString(), s("Sync needed..."));

    EXPECT_EQ(refusal({s("sync"), s("stop"), s("NOBODY")}), s("no PC NOBODY in the list"));
    must({s("sync"), s("stop"), s("TWO")});
    must({s("sync"), s("stop")});

    // With the setting off, runs are refused with the setting named, and status lists no PC.
    ASSERT_TRUE(runtime->settingsStore().setByName(s("Sync_Enabled"), s("false"), nullptr));
    EXPECT_EQ(refusal({s("sync"), s("now")}),
              s("synchronisation is disabled (setting Sync_Enabled)"));
    EXPECT_TRUE(must({s("sync"), s("status")})[s("pcs")].toArray().isEmpty());
}

TEST_F(SyncCommandsTest, FoldersAreTheAdministratorsAndRunsNeedRemoteManagement) {
    // The table gets the database and a way to read and replace the operator name; the setter
    // hands back the name it replaced.
    table.setOperators({runtime->database(), [this] { return runtime->operatorName(); },
                        [this](const QString& name) {
                            const QString was = runtime->operatorName();
                            runtime->setOperatorName(name);
                            return was;
                        }});
    const QString admin = runtime->operatorName();
    // The level's rights mask has only the RemoteManagement bit set.
    runtime->cashiers().AddLevel(s("clerk-level"), 0,
                                 qint64(1) << int(operators::Right::RemoteManagement));
    operators::TCashier clerk(runtime->cashiers());
    clerk.setUsername(s("clerk"));
    clerk.setPassword(s("pw"));
    clerk.setLevel(s("clerk-level"));
    clerk.Save();

    // From here the verbs run as the clerk: adding, running, analyzing and stopping are refused,
    // while status and the folder list are answered.
    runtime->setOperatorName(s("clerk"));
    for (const QStringList& words : {QStringList{s("sync"), s("add"), games.path()},
                                     {s("sync"), s("now")},
                                     {s("sync"), s("analyze")},
                                     {s("sync"), s("stop"), s("ONE")}})
        EXPECT_NE(refusal(words), QString());
    must({s("sync"), s("status")});
    EXPECT_TRUE(must({s("sync"), s("folders")})[s("folders")].toArray().isEmpty());

    // Back as the administrator, the same add and analyze pass.
    runtime->setOperatorName(admin);
    must({s("sync"), s("add"), games.path()});
    must({s("sync"), s("analyze")});
}

} // namespace
