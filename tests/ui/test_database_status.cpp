// The desk while its PostgreSQL server is away: the window's status bar and `status` say so,
// money operations are refused with the clear text and book once when it is back.

#include "qt_app.h"
#include "support/files.h"
#include "support/fixtures/database_engines.h"
#include "support/postgres_outage.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include "db/dump.h"
#include "desk/control_channel.h"
#include "desk/control_context.h"
#include "desk/database_watch.h"
#include "desk/member_commands.h"
#include "ui/main_window.h"
#include "ui/orders/order_desk.h"
#include "ui/orders/order_panel.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;

namespace {

using test::s;

// Starts a real desk runtime against a PostgreSQL test database in a temporary home, then builds
// the main window and a control channel on top of it, so each test sees the same state through the
// UI and through commands.
class DatabaseStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application has to exist before MainWindow creates any widget.
        test::qtApp();
        LANORA_REQUIRE_PRIVATE_NETWORK();
        target = test::testDatabase(test::TestEngine::Postgres, home);
        desk::RuntimeOptions options = test::runtimeOptions(home);
        // Appending the target's settings to the runtime options is what makes the runtime use the
        // PostgreSQL test database.
        options.settingAssignments += test::databaseSettings(target);
        runtime = std::make_unique<desk::ServerRuntime>(options, clock);
        // A failed start stops the test here and prints the runtime's own error text.
        ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
        window = std::make_unique<ui::MainWindow>(*runtime);
        channel = std::make_unique<desk::ControlChannel>(desk::controlContext(*runtime, true),
                                                         runtime->home());
        // Registers the member commands on the channel; without this, "member add" and "member
        // addtime" would not be found by execute.
        desk::addMemberCommands(channel->commands(), *runtime);
    }
    // The channel and window refer to the runtime, so they go first; runtime can still be null
    // when SetUp stopped before creating it.
    void TearDown() override {
        channel.reset();
        window.reset();
        if (runtime)
            runtime->shutdown();
    }

    // Any extra fields passed in request are kept, and cmd and args overwrite keys of the same
    // name.
    QJsonObject run(const QString& cmd, const QStringList& args = {}, QJsonObject request = {}) {
        request.insert(s("cmd"), cmd);
        request.insert(s("args"), QJsonArray::fromStringList(args));
        return channel->commands().execute(request);
    }
    // Yields an empty object when status has no "database" entry, so the checks below then fail on
    // missing values.
    QJsonObject database() { return run(s("status")).value(s("database")).toObject(); }
    // Counts bob's journal rows straight from the database; the result is dereferenced without a
    // check, so a failing query is not handled here.
    int rowsOf(const char* user) {
        return runtime->database()
            .scalar(s("SELECT COUNT(*) FROM Transactions WHERE DUserName = :U"),
                    {{s("U"), s(user)}})
            ->toInt();
    }

    // The clock never moves in these tests, so the outage timestamp and the backup day folder both
    // carry this moment.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    db::DatabaseTarget target;
    std::unique_ptr<desk::ServerRuntime> runtime;
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<desk::ControlChannel> channel;
};

TEST_F(DatabaseStatusTest, OutageIsShownRefusesMoneyAndEndsByItself) {
    const QJsonObject added = run(s("member add"), {s("bob")}, {{s("password"), s("pw")}});
    ASSERT_TRUE(added.value(s("ok")).toBool()) << QJsonDocument(added).toJson().toStdString();
    EXPECT_EQ(window->databaseProblem(), QString());
    QJsonObject db = database();
    EXPECT_EQ(db.value(s("engine")).toString(), s("PostgreSQL"));
    EXPECT_EQ(db.value(s("target")).toString(), target.describe());
    EXPECT_TRUE(db.value(s("reachable")).toBool());
    // The password file's content must not leak into any part of the status reply's database
    // section.
    const QString password = QString::fromUtf8(test::readAll(target.passwordFile).trimmed());
    EXPECT_FALSE(run(s("status")).value(s("database")).toVariant().toString().contains(password));

    // 60 minutes for bob at 3: a row in the journal and 3 on his debt.
    const QJsonObject addTime{{s("cmd"), s("member addtime")},
                              {s("args"), QJsonArray{s("bob"), s("60")}},
                              {s("cost"), s("3")}};
    {
        // The outage lasts only for this block; leaving the block brings the server back.
        test::PostgresOutage outage;
        // The window learns of the outage only when the watch ticks, so the test ticks it by hand.
        runtime->databaseWatch().tick();
        EXPECT_TRUE(window->databaseProblem().contains(s("cannot be reached")))
            << window->databaseProblem().toStdString();
        db = database();
        EXPECT_FALSE(db.value(s("reachable")).toBool(true));
        // The clock was not advanced, so the time the outage was seen equals the fixture's fixed
        // time.
        EXPECT_EQ(db.value(s("unreachableSince")).toString(), s("2026-05-09T12:00:00"));

        // Choosing a PC shows its order lines: none, and why, instead of an error.
        ui::OrderPanel& orders = window->orderDesk().orderPanel();
        // Typing a PC into the owner box loads its order lines, which now come up empty with the
        // reason in the total text.
        orders.ownerBox().setEditText(s("PC01"));
        EXPECT_EQ(orders.lines().topLevelItemCount(), 0);
        EXPECT_TRUE(orders.totalText().contains(s("cannot be reached")))
            << orders.totalText().toStdString();

        // Executed directly rather than through run() because the request also carries the "cost"
        // field.
        const QJsonObject refused = channel->commands().execute(addTime);
        EXPECT_FALSE(refused.value(s("ok")).toBool());
        EXPECT_TRUE(refused.value(s("error")).toString().contains(db::UnreachableMessage))
            << refused.value(s("error")).toString().toStdString();
    }
    // A tick after the outage has ended clears both the window's problem text and the unreachable
    // flag.
    runtime->databaseWatch().tick();
    EXPECT_EQ(window->databaseProblem(), QString());
    EXPECT_TRUE(database().value(s("reachable")).toBool());
    // The refused operation was not held back for later: nothing is booked until the same request
    // is sent again.
    EXPECT_EQ(rowsOf("bob"), 0) << "the refused operation booked nothing";
    EXPECT_TRUE(channel->commands().execute(addTime).value(s("ok")).toBool());
    EXPECT_EQ(rowsOf("bob"), 1);
}

// The backup at shutdown is the server's own dump, in the day folder.
TEST_F(DatabaseStatusTest, ShutdownBackupIsADumpOfTheServerDatabase) {
    // With automatic backup on and the backup folder inside the temporary home, shutdown writes
    // the dump into a folder named after the clock's day.
    runtime->settingsStore().view().AutoBackup = true;
    runtime->settingsStore().view().BackupFile = home.file(s("backupdb"));
    // The channel and window are dropped before shutdown, as TearDown does, because both refer to
    // the runtime.
    channel.reset();
    window.reset();
    runtime->shutdown();
    EXPECT_EQ(runtime->error(), QString());
    EXPECT_TRUE(db::isDumpFile(home.file(s("backupdb/2026-05-09/dbbackup.dump"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(s("backupdb/2026-05-09/dbbackup.obk"))));
}

} // namespace
