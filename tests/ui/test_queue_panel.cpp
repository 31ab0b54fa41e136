// The "Queue" tab beside the monitoring view and "Queue User", the offer of a freed PC to a
// waiting customer. The server binds its ports: skips outside scripts/netns-run.

#include "desk/cafeteria_desk.h"
#include "desk_window_fixture.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"
#include "ui/orders/order_desk.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace lanora;
using test::s;

namespace {

class QueuePanelTest : public ui::DeskWindowTest {
protected:
    void SetUp() override {
        DeskWindowTest::SetUp();
        if (!started())
            return;
        for (const char* host : {"PC01", "PC05"})
            runtime->hub().VornClients().Add(s(host))->setIp(s("127.0.0.7"));
        answerQueue();
        panel().reload(); // as showing the tab does
    }

    // Questions answered with `answer`; "Queue User" written down and left as `keep` says.
    void answerQueue() {
        ui::OrderPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.inform = [this](const QString& t) { said << t; };
        prompt.error = [this](const QString& t) { said << s("error: ") + t; };
        prompt.exec = [this](QDialog& dialog) {
            auto& offer = dynamic_cast<ui::QueueUserDialog&>(dialog);
            offered << offer.user() + s(" | ") + offer.details().replace(s("\n"), s(" | "));
            presetRemove = offer.removeBox().isChecked();
            offer.removeBox().setChecked(removeFromQueue);
            return true;
        };
        window->orderDesk().setPrompt(prompt);
    }

    ui::QueuePanel& panel() { return window->orderDesk().queuePanel(); }

    void add(const char* user, const char* pc) {
        panel().userBox().setText(s(user));
        panel().pcBox().setCurrentIndex(panel().pcBox().findText(s(pc)));
        panel().addButton().click();
    }
    // What the tab lists: user and host.
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < panel().entries().topLevelItemCount(); ++i)
            out << panel().entries().topLevelItem(i)->text(1) + s("@") +
                       panel().entries().topLevelItem(i)->text(2);
        return out;
    }
    // The window of a server that started again in the same home.
    void restart() {
        commands.reset();
        window.reset();
        runtime.reset();
        runtime = std::make_unique<desk::ServerRuntime>(test::runtimeOptions(home), clock);
        ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
        window = std::make_unique<ui::MainWindow>(*runtime);
        answerQueue();
    }

    QStringList offered;
    bool presetRemove = false;
    bool removeFromQueue = true;
};

TEST_F(QueuePanelTest, AddsAndRemovesCustomersAndTheQueueSurvivesARestart) {
    EXPECT_EQ(panel().pcBox().currentText(), s("NA"));
    EXPECT_EQ(panel().pcBox().count(), 3); // "NA", PC01, PC05
    add("   ", "NA");
    add("alice", "NA");
    add("ALICE", "PC01"); // the same customer, whatever the case
    add("  bob ", "PC05");
    EXPECT_EQ(said, QStringList{s("This user is already in your queue.")});
    EXPECT_EQ(listed(), (QStringList{s("alice@"), s("bob@PC05")}));
    EXPECT_EQ(panel().userBox().text(), QString());
    EXPECT_EQ(panel().pcBox().currentText(), s("NA"));

    restart();
    panel().reload();
    EXPECT_EQ(listed(), (QStringList{s("alice@"), s("bob@PC05")}));

    panel().entries().topLevelItem(0)->setSelected(true);
    answer = false;
    panel().deleteButton().click();
    EXPECT_EQ(listed().size(), 2);
    answer = true;
    panel().entries().topLevelItem(0)->setSelected(true);
    panel().deleteButton().click();
    EXPECT_EQ(asked, QStringList(2, s("Are you sure to delete selected user from queue?")));
    EXPECT_EQ(listed(), QStringList{s("bob@PC05")});
    ASSERT_EQ(runtime->cafe().queue().entries().size(), 1);
    EXPECT_EQ(runtime->cafe().queue().entries().front().user, s("bob"));
}

TEST_F(QueuePanelTest, AFreedPcIsOfferedToTheCustomerWaitingForIt) {
    add("alice", "NA");
    add("bob", "PC05");
    const QString bobTime = panel().entries().topLevelItem(1)->text(0);
    sessions::TVornClient& pc05 = *runtime->hub().VornClients().GetFromHost(s("PC05"));

    removeFromQueue = false;
    runtime->cafe().offer(pc05);
    EXPECT_TRUE(offered.isEmpty()); // not while the payment that freed it is running
    QApplication::processEvents();
    EXPECT_EQ(offered, QStringList{s("bob | Queue Time: ") + bobTime + s(" | Host: PC05")});
    EXPECT_FALSE(presetRemove);
    EXPECT_EQ(runtime->cafe().queue().entries().size(), 2); // kept, as the box said

    removeFromQueue = true;
    runtime->cafe().offer(pc05);
    QApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{s("alice@")});
    EXPECT_TRUE(runtime->settingsStore().ReadAutoDelete()); // the box's answer is kept

    sessions::TVornClient& pc01 = *runtime->hub().VornClients().GetFromHost(s("PC01"));
    runtime->cafe().offer(pc01);
    QApplication::processEvents();
    ASSERT_EQ(offered.size(), 3);
    EXPECT_TRUE(offered.back().startsWith(s("alice | "))) << qPrintable(offered.back());
    EXPECT_TRUE(presetRemove); // preset from the stored answer
    EXPECT_TRUE(runtime->cafe().queue().entries().isEmpty());
}

} // namespace
