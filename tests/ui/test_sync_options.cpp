// The options page "Sync": the computers every PC the desk has seen can be chosen from, moved
// between the two lists and kept on OK, and the schedule's interval that is never below a
// minute. Opens the server's sockets: run only under scripts/netns-run.

#include "desk/client_events.h"
#include "desk/sync_desk.h"
#include "platform/registry.h"
#include "support/text.h"
#include "test_options_fixture.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

using namespace lanora;
using lanora::test::OptionsTest;
using lanora::test::s;

namespace {

class SyncOptionsTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        if (!started())
            return;
        // The map of every PC seen: one PC known under two MACs, one entry without a name.
        for (const auto& [mac, host] : {std::pair{"00-00-00-00-00-03", "PC3"},
                                        {"00-00-00-00-00-01", "PC1"},
                                        {"00-00-00-00-00-02", "PC2"},
                                        {"00-00-00-00-00-11", "PC1"},
                                        {"00-00-00-00-00-04", ""},
                                        {"00-00-00-00-00-10", "PC10"}})
            runtime->registry().writeString(platform::RegRoot::CurrentUser, desk::ClientsKey,
                                            s(mac), s(host));
    }
    static QStringList names(const QListWidget* list) {
        QStringList out;
        for (int i = 0; list && i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void selectNames(QListWidget* list, const QStringList& wanted) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(wanted.contains(list->item(i)->text()));
    }
};

TEST_F(SyncOptionsTest, ComputersMoveBetweenTheListsAndOkKeepsTheSelectedOnes) {
    runtime->syncDesk().setSyncComputers({s("PC2"), s("GONE")});
    auto dialog = open();
    ASSERT_TRUE(dialog->selectPage(s("Sync")));
    auto* computers = control<QListWidget>(*dialog, s("lstComputers"));
    auto* selected = control<QListWidget>(*dialog, s("lstSelectedComputers"));
    ASSERT_TRUE(computers && selected);
    // Each name once, sorted; a chosen computer the map forgot stays chosen.
    EXPECT_EQ(names(computers), (QStringList{s("PC1"), s("PC10"), s("PC3")}));
    EXPECT_EQ(names(selected), (QStringList{s("GONE"), s("PC2")}));

    selectNames(computers, {s("PC3"), s("PC1")});
    control<QPushButton>(*dialog, s("btnSyncAdd"))->click();
    selectNames(selected, {s("GONE")});
    control<QPushButton>(*dialog, s("btnSyncRemove"))->click();
    EXPECT_EQ(names(computers), (QStringList{s("GONE"), s("PC10")}));
    EXPECT_EQ(names(selected), (QStringList{s("PC1"), s("PC2"), s("PC3")}));

    // Cancel keeps the old choice.
    dialog->reject();
    EXPECT_EQ(runtime->syncDesk().SyncComputers(), (QStringList{s("PC2"), s("GONE")}));

    dialog = open();
    selectNames(control<QListWidget>(*dialog, s("lstSelectedComputers")), {s("GONE")});
    control<QPushButton>(*dialog, s("btnSyncRemove"))->click();
    selectNames(control<QListWidget>(*dialog, s("lstComputers")), {s("PC10")});
    control<QPushButton>(*dialog, s("btnSyncAdd"))->click();
    ASSERT_TRUE(dialog->apply());
    const QStringList kept{s("PC10"), s("PC2")};
    EXPECT_EQ(runtime->syncDesk().SyncComputers(), kept);
    QFile file(runtime->home().file(platform::files::SyncSelection));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll())
                  .remove(QLatin1Char('\r'))
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              kept);
    dialog = open();
    EXPECT_EQ(names(control<QListWidget>(*dialog, s("lstSelectedComputers"))), kept);
}

// The interval is typed as text: anything but a whole number of at least one is one minute,
// and it can be typed only while "Scheduled Sync" is on.
TEST_F(SyncOptionsTest, TheScheduleIntervalIsAtLeastAMinuteAndOnlyWhileScheduled) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"45", "45"}, {"0", "1"}, {"-3", "1"}, {"abc", "1"}, {"", "1"}, {" 7 ", "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = open();
        type(*dialog, s("Sync_Sch"), s("true"));
        EXPECT_TRUE(control<QWidget>(*dialog, s("Sync_Sch_Int"))->isEnabled());
        type(*dialog, s("Sync_Sch_Int"), s(c.typed));
        ASSERT_TRUE(dialog->apply());
        EXPECT_EQ(QString::number(runtime->settingsStore().view().Sync_Sch_Int), s(c.kept));
        type(*dialog, s("Sync_Sch"), s("false"));
        EXPECT_FALSE(control<QWidget>(*dialog, s("Sync_Sch_Int"))->isEnabled());
    }
}

// "Enable Sync" reaches the running desk on OK.
TEST_F(SyncOptionsTest, EnableSyncReachesTheDesk) {
    auto dialog = open();
    type(*dialog, s("Sync_Enabled"), s("false"));
    ASSERT_TRUE(dialog->apply());
    EXPECT_FALSE(runtime->syncDesk().enabled());
    type(*dialog, s("Sync_Enabled"), s("true"));
    ASSERT_TRUE(dialog->apply());
    EXPECT_TRUE(runtime->syncDesk().enabled());
}

} // namespace
