/*
 * Tests the PC monitor model that turns the client list into table rows. It covers zebra colouring
 * counted from the last row, colour settings decoded into QColor, which states show
 * running-application details, sorting where each click reverses, and how updates wait for a
 * flush. The fixture's fake owner holds the sort column and direction. The client list is built on
 * that owner, and the model reads the list with a currency.
 */
#include "qt_app.h"
#include "sessions/fake_client_owner.h"
#include "ui/monitor_model.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using sessions::TVornClient;
using enum net::TClientState;

namespace {

class MonitorModelTest : public ::testing::Test {
protected:
    MonitorModelTest() { test::qtApp(); }

    // Adds a client with a status and version; tests flush the model before reading its rows.
    TVornClient& pc(const QString& host, net::TClientState status = csFree,
                    const QString& version = {}) {
        TVornClient& c = *list.Add(host);
        c.setStatus(status);
        c.setVersion(version);
        return c;
    }
    QString text(int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    QStringList hosts() {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << text(row, colHost);
        return out;
    }

    test::FakeClientOwner owner;
    sessions::TVornClients list{owner};
    net::TCurrencyInfo currency;
    MonitorModel model{list, currency};
};

// Every case listed gives the first pair to rows an even distance from the last: in three rows,
// rows 2 and 0 get it and row 1 does not.
TEST(ZebraRule, LastRowAlwaysHasTheFirstPair) {
    struct Case {
        int row, count;
        bool first;
    };
    const Case cases[] = {
        {0, 1, true}, {0, 2, false}, {1, 2, true}, {0, 3, true}, {1, 3, false}, {2, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zebraFirstPair(c.row, c.count), c.first) << c.row << " of " << c.count;
}

TEST_F(MonitorModelTest, ZebraColoursFollowTheRuleAndOnlyWhenOn) {
    pc(QStringLiteral("PC1"));
    pc(QStringLiteral("PC2"));
    model.flush();
    const QModelIndex first = model.index(0, colUser), last = model.index(1, colUser);
    // Until zebra colours are set, the model gives no background at all.
    EXPECT_FALSE(model.data(first, Qt::BackgroundRole).isValid());

    // With two rows, the last one (row 1) takes the first pair, yellow with black text, and row 0
    // the second pair, white with blue text.
    ZebraColors zebra{true, Qt::yellow, Qt::black, Qt::white, Qt::blue};
    model.setZebra(zebra);
    EXPECT_EQ(model.data(last, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(model.data(last, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(model.data(first, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(model.data(first, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

TEST(SettingColour, StoredNumbersAreBlueGreenRedAndSystemColoursComeFromThePalette) {
    test::qtApp();
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    // 16772812 is 0xFFEECC, which read from the low byte up is red 0xCC, green 0xEE, blue 0xFF.
    // Values with 0xFF in the high byte pick a palette colour instead; here 5 gives Base and 8
    // gives Text.
    EXPECT_EQ(settingColor(16772812, palette), QColor(0xCC, 0xEE, 0xFF));
    EXPECT_EQ(settingColor(qint32(0xFF000005), palette), QColor(1, 2, 3));
    EXPECT_EQ(settingColor(qint32(0xFF000008), palette), QColor(4, 5, 6));
}

TEST_F(MonitorModelTest, ApplicationAndTitleNeedAVersionFromTextOrderAndARunningPc) {
    struct Case {
        const char* version;
        net::TClientState status;
        bool shown;
    };
    // Versions are compared as text against 1.1.15. 1.1.9 is above since 9 beats 1, and 10.0 is
    // above since 0 sorts after the dot. 1.1.14 and the empty version are below. Free, paused and
    // unreachable PCs show NA whatever their version.
    const Case cases[] = {
        {"1.1.9", csRunning, true},   // above "1.1.15" as text
        {"1.1.14", csRunning, false}, // below it as text
        {"1.1.15", csRunning, true},      {"10.0", csRunningVariant, true},
        {"", csRunning, false},           {"4.0.40", csFree, false}, // free PC
        {"4.0.40", csPaused, false},                                 // paused
        {"4.0.40", csUnreachable, false},
    };
    net::TRunningApp app;
    // The file name is shown lower-cased, while the title keeps its non-ASCII text as given.
    app.FileName = net::ShortString<50>::fromText(QStringLiteral("NotePad.EXE"));
    app.Text = net::ShortString<255>::fromUtf8(QStringLiteral("Grüße – editor"));
    for (const Case& c : cases) {
        // Host names join version and status so each case gets a client of its own.
        TVornClient& client = pc(QString::fromLatin1(c.version) + QString::number(int(c.status)),
                                 c.status, QString::fromLatin1(c.version));
        client.setRunningApp(app);
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(int(c.status));
        EXPECT_EQ(cellText(client, colApplication, currency),
                  c.shown ? QStringLiteral("notepad.exe") : QStringLiteral("NA"));
        EXPECT_EQ(cellText(client, colTitle, currency),
                  c.shown ? QStringLiteral("Grüße – editor") : QStringLiteral("NA"));
    }
}

TEST_F(MonitorModelTest, VersionColumnSortsVersionsAsTextAndEachClickReverses) {
    pc(QStringLiteral("A"), csFree, QStringLiteral("4.0.9"));
    pc(QStringLiteral("B"), csFree, QStringLiteral("4.0.20"));
    pc(QStringLiteral("C"), csFree, QStringLiteral("10.0"));
    pc(QStringLiteral("D"), csFree, QStringLiteral("1.1.9"));
    model.flush();

    auto click = [&](int column) {
        const SortOrder order = clickedSort(column, owner.sortDirection);
        owner.sortColumn = order.columnToSort;
        owner.sortDirection = order.colSort;
        list.Sort();
        model.clientUpdated(nullptr, true);
        model.flush();
    };
    click(colVersion); // the stored direction starts at 1: the first click sorts down
    // Sorted downward as text, 4.0.9 > 4.0.20 > 10.0 > 1.1.9, so the hosts come out A, B, C, D.
    EXPECT_EQ(hosts(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                    QStringLiteral("D")}));
    click(colVersion);
    EXPECT_EQ(hosts(), (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"),
                                    QStringLiteral("A")}));
    // After both sorts, each row's version cell shows its client's version unchanged.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(text(row, colVersion), list.GetItem(row)->Version());
}

TEST(SortKeys, EveryColumnSortsByTheKeyItShows) {
    // Columns 4 and 5 share sort key 4; from there on each column's key is one less than its
    // index.
    const int expected[MonitorColumnCount] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int column = 0; column < MonitorColumnCount; ++column)
        EXPECT_EQ(sortKeyOfColumn(column), expected[column]) << monitorColumns()[column].title;
}

TEST_F(MonitorModelTest, ManyUpdatesBecomeOneNoticeAndOnlyCountChangesRebuild) {
    pc(QStringLiteral("PC1"));
    model.flush();
    int resets = 0, changes = 0;
    QObject::connect(&model, &MonitorModel::rowsReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });

    // An unforced update that leaves the count unchanged schedules nothing.
    model.clientUpdated(list.GetItem(0), false); // same count, not forced: nothing due
    EXPECT_FALSE(model.pending());

    // 500 forced updates collapse into a single dataChanged once the repaint falls due and the
    // model flushes.
    for (int i = 0; i < 500; ++i)
        model.clientUpdated(list.GetItem(0), true);
    model.repaintDue();
    model.flush();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(resets, 0);

    // Adding 49 clients changes the count, so the next flush resets the rows once instead of
    // sending data changes.
    for (int i = 2; i <= 50; ++i) {
        pc(QStringLiteral("PC%1").arg(i));
        model.clientUpdated(nullptr, false);
    }
    EXPECT_EQ(model.rowCount(), 1); // nothing shows before the notice
    model.flush();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_FALSE(model.pending());
}

TEST_F(MonitorModelTest, ARowWhoseClientWasRemovedShowsNothingUntilTheNotice) {
    pc(QStringLiteral("PC1"));
    TVornClient& second = pc(QStringLiteral("PC2"));
    model.flush();
    // After the removal the model keeps two rows until notified, and the orphaned row returns no
    // data rather than reading the removed client.
    ASSERT_TRUE(list.RemoveClient(&second));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.data(model.index(1, colHost), Qt::DisplayRole).isValid());
    model.clientUpdated(nullptr, true);
    model.flush();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowOf(list.GetItem(0)), 0);
}

// The session line appears only once a session name is set, and the version is always the last
// line.
TEST_F(MonitorModelTest, InfoTipNamesTheSessionOnlyWhenThereIsOne) {
    TVornClient& client = pc(QStringLiteral("PC1"), csFree, QStringLiteral("4.0.40"));
    EXPECT_FALSE(infoTip(client, currency).contains(QStringLiteral("Session:")));
    client.setSessionName(QStringLiteral("Happy hour"));
    const QStringList lines = infoTip(client, currency).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Session: Happy hour")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Hostname: PC1")));
    EXPECT_EQ(lines.last(), QStringLiteral("Version: 4.0.40"));
}

} // namespace
