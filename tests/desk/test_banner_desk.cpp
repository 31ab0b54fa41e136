// The answer to a PC's banner request from the local and the service pool, the rotation of
// the service banner with its hand-out counts, and the content served for it. Runs a started
// server: only under scripts/netns-run.
#include "desk/banner_desk.h"

#include "db/database.h"
#include "desk/server_runtime.h"
#include "platform/registry.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include "support/files.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;

namespace {

// Each test gets a started runtime, its banner desk, and one client, PC1, with version 4.1.16.
class BannerDeskTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        StartedRuntime::SetUp();
        if (!started())
            return;
        desk = &runtime->bannerDesk();
        // The lambda reads the member draw at every call, so a test can change the draw between
        // asks.
        desk->setDraw([this] { return draw; });
        pc = runtime->hub().VornClients().Add(s("PC1"));
        pc->setIp(s("127.0.0.2"));
        pc->setVersion(s("4.1.16"));
    }

    void local(const char* name, const char* period = "30", const char* sum = "5") {
        ASSERT_TRUE(desk->local().add({s(name), s("/srv/ads"), s(period), s(sum), 0}));
    }
    // A row of the table the web services fill; no total: the feed may leave it empty.
    void row(int id, const char* name, const QByteArray& picture, bool active = true) {
        // The period is 20 plus the id and the sum is 100 plus the id: for id 1 that gives the 21
        // and 101 that the spring record carries later.
        runtime->database().exec(
            s("insert into Banners (DID, DName, DUrl, DDesc, DPeriod, DSum, DImage, DActive) "
              "values (:I, :N, :U, :D, :P, :S, :G, :A)"),
            {{s("I"), id},
             {s("N"), s(name)},
             {s("U"), s("http://ads.example/%1").arg(s(name))},
             {s("D"), s("about %1").arg(s(name))},
             {s("P"), 20 + id},
             {s("S"), 100 + id},
             {s("G"), picture},
             {s("A"), active}});
    }
    QVariant dTotal(const char* name) {
        // With no matching row, or no value, the result is a null QVariant.
        return runtime->database()
            .scalar(s("select DTotal from Banners where DName = :N"), {{s("N"), s(name)}})
            .value_or(QVariant());
    }
    net::TBannerRecord ask() {
        const auto sent = desk->answer(*pc);
        // An empty answer fails the expectation and hands back a default record, so the test can
        // continue.
        EXPECT_TRUE(sent.has_value());
        return sent.value_or(net::TBannerRecord());
    }
    QString askName() { return ask().Name.text(); }
    // Sets the banner the PC showed last, which the desk uses to pick the banner that comes next.
    void showed(const char* path) {
        net::TBannerRecord last;
        last.Name = net::ShortString<255>::fromText(s(path));
        pc->setBanner(last);
    }
    qint32 tcpPort() { return runtime->hub().settings().TcpPort; }

    BannerDesk* desk = nullptr;
    sessions::TVornClient* pc = nullptr;
    int draw = 99; // the local pool, when there is one
};

// Four asks go a, b, c and back to a, so a's total is 2 and the others' are 1.
TEST_F(BannerDeskTest, LocalBannersRotateInRegistryOrderAndWrap) {
    local("a.png");
    local("b.swf", "45", "7");
    local("c.html");
    EXPECT_EQ(askName(), s("/srv/ads/a.png"));
    const net::TBannerRecord b = ask();
    EXPECT_EQ(b.Name.text(), s("/srv/ads/b.swf"));
    EXPECT_EQ(b.Interval, 45u);
    EXPECT_EQ(b.Sum, 7u);
    EXPECT_EQ(b.Port, tcpPort());
    EXPECT_FALSE(b.Active);
    EXPECT_EQ(b.Size, 0u);
    EXPECT_EQ(pc->Banner().encode(), b.encode()) << "what was sent is the PC's banner";
    EXPECT_EQ(askName(), s("/srv/ads/c.html"));
    EXPECT_EQ(askName(), s("/srv/ads/a.png"));
    EXPECT_EQ(desk->local().find(s("a.png"))->total, 2u);
    EXPECT_EQ(desk->local().find(s("b.swf"))->total, 1u);
    EXPECT_EQ(desk->local().find(s("c.html"))->total, 1u);

    // The PC names the banner it showed last by its path, whatever the folder and its case.
    showed("C:\\Ads\\B.SWF");
    // B.SWF in another folder matches b.swf, so c.html comes next.
    EXPECT_EQ(askName(), s("/srv/ads/c.html"));
    showed("/srv/ads/gone.png");
    // A name that is no longer in the pool starts the rotation over at the first banner.
    EXPECT_EQ(askName(), s("/srv/ads/a.png"));
}

// The interval is capped at 60, and negative, empty or non-numeric periods also give 60, while 0
// stays 0.
TEST_F(BannerDeskTest, ALocalBannerIsShownForAtMostAMinute) {
    const struct {
        const char* period;
        quint32 interval;
    } cases[] = {{"90", 60}, {"-5", 60}, {"61", 60}, {"60", 60},
                 {"59", 59}, {"0", 0},   {"", 60},   {"soon", 60}};
    for (const auto& c : cases) {
        local("a.png", c.period);
        // Clearing the PC's last banner means every ask starts again from the first local banner.
        pc->setBanner({});
        EXPECT_EQ(ask().Interval, c.interval) << c.period;
    }
}

// Versions compare as text: "3.1.1" and "3.10" come after "3.1.01".
TEST_F(BannerDeskTest, ThePoolFollowsTheVersionTheLocalBannersAndTheDraw) {
    // An empty name stands for the service record, which has no rows here. Draws of 0 and 50 pick
    // the service pool, 51 and 99 the local one, and with no local banners the service pool is
    // used.
    const struct {
        const char* version;
        bool localBanners;
        int draw;
        bool service;
    } cases[] = {
        {"3.1.01", true, 99, true}, {"3.1.00", true, 99, true},  {"3.1", true, 99, true},
        {"3.1.1", true, 99, false}, {"3.10", true, 99, false},   {"4.1.16", false, 99, true},
        {"4.1.16", true, 50, true}, {"4.1.16", true, 51, false}, {"4.1.16", true, 0, true},
    };
    for (const auto& c : cases) {
        if (c.localBanners)
            local("a.png");
        else
            desk->local().remove(s("a.png"));
        pc->setVersion(s(c.version));
        draw = c.draw;
        EXPECT_EQ(askName().isEmpty(), c.service) << c.version << " draw " << c.draw;
    }
}

// With an empty Banners table, the record differs from a default one only in its port, and the
// single ask counts 1.
TEST_F(BannerDeskTest, EmptyPoolsGiveAnEmptyInactiveServiceRecord) {
    desk->reload();
    const net::TBannerRecord empty = ask();
    net::TBannerRecord expected;
    expected.Port = tcpPort();
    EXPECT_EQ(empty.encode(), expected.encode());
    EXPECT_EQ(desk->service().Total, 1u);
    EXPECT_TRUE(desk->serviceAllowed());
}

TEST_F(BannerDeskTest, ServiceBannersRotateAndTheirHandOutsReachTheTableAtRotationAndStop) {
    // This version takes the service pool.
    pc->setVersion(s("3.1.01"));
    row(1, "spring", "SPRING-PICTURE");
    row(2, "summer", "SUMMER");
    row(3, "winter", "WINTER", false);
    desk->reload();
    EXPECT_EQ(desk->service().Cmd, s("BANNER"));
    EXPECT_EQ(desk->service().URL, s("http://ads.example/spring"));
    EXPECT_EQ(desk->service().Desc, s("about spring"));
    const net::TBannerRecord spring = ask();
    EXPECT_TRUE(spring.Active);
    EXPECT_EQ(spring.Name.text(), s("spring"));
    // The 14-byte size is the length of SPRING-PICTURE.
    EXPECT_EQ(spring.Size, 14u);
    EXPECT_EQ(spring.Interval, 21u);
    EXPECT_EQ(spring.Sum, 101u);
    EXPECT_EQ(spring.Port, tcpPort());
    ask();
    ask();
    EXPECT_EQ(desk->service().Total, 3u);

    // The reload moves to summer, writes spring's 3 hand-outs to DTotal and resets the count to 0.
    desk->reload();
    EXPECT_EQ(desk->service().Name, s("summer"));
    EXPECT_EQ(desk->service().Total, 0u);
    EXPECT_EQ(dTotal("spring"), QVariant(3));
    ask();
    ask();
    desk->reload(); // wraps past the inactive row
    EXPECT_EQ(desk->service().Name, s("spring"));
    EXPECT_EQ(dTotal("summer"), QVariant(2));
    ask();

    // Shutdown writes the hand-outs made since the last rotation: spring's 3 plus 1 gives 4.
    // winter was never handed out, so its DTotal stays NULL.
    runtime->shutdown();
    EXPECT_EQ(dTotal("spring"), QVariant(4)) << "the hand-outs since the last rotation";
    EXPECT_EQ(dTotal("summer"), QVariant(2));
    EXPECT_TRUE(dTotal("winter").isNull());
}

TEST_F(BannerDeskTest, AFailedLoadKeepsTheCurrentBannerAndItsCount) {
    pc->setVersion(s("3.1.01"));
    row(1, "spring", "S");
    row(2, "summer", "U");
    desk->reload();
    ask();
    // Renaming the table makes the next load fail.
    runtime->database().exec(s("alter table Banners rename to BannersAway"));
    desk->reload();
    EXPECT_EQ(desk->service().Name, s("spring"));
    EXPECT_EQ(desk->service().Total, 1u);
    EXPECT_TRUE(desk->serviceAllowed());
    EXPECT_TRUE(desk->rotationTimer().isActive());
    EXPECT_TRUE(test::readAll(home.file(platform::files::ErrorLog)).contains("LoadBanner"));
    EXPECT_EQ(askName(), s("spring"));

    runtime->database().exec(s("alter table BannersAway rename to Banners"));
    desk->reload();
    EXPECT_EQ(desk->service().Name, s("summer"));
    // The one ask before the failure and the one after it give spring a DTotal of 2.
    EXPECT_EQ(dTotal("spring"), QVariant(2));
}

// The current name returns the picture that was loaded. Other names return the image of the active
// row with that name, and an inactive, unknown or empty name returns no bytes.
TEST_F(BannerDeskTest, TheChannelServesTheCurrentPictureOrTheActiveRowsOfThatName) {
    row(1, "spring", "SPRING");
    row(2, "summer", "SUMMER");
    row(3, "winter", "WINTER", false);
    desk->reload();
    server::TcpChannel::Providers& served = runtime->tcp().providers();
    EXPECT_TRUE(served.serviceBannersAllowed());
    const auto content = [&](const char* name) {
        net::TBannerRecord asked;
        asked.Name = net::ShortString<255>::fromText(s(name));
        return served.bannerContent(asked);
    };
    EXPECT_EQ(content("spring"), QByteArray("SPRING"));
    EXPECT_EQ(content("summer"), QByteArray("SUMMER"));
    EXPECT_EQ(content("winter"), QByteArray()) << "inactive";
    EXPECT_EQ(content("autumn"), QByteArray());
    EXPECT_EQ(content(""), QByteArray());

    // The current picture is the one loaded, whatever the table holds now.
    runtime->database().exec(s("update Banners set DImage = :G where DName = 'spring'"),
                             {{s("G"), QByteArray("NEW")}});
    EXPECT_EQ(content("spring"), QByteArray("SPRING"));
}

TEST_F(BannerDeskTest, TheRotationTimerFollowsTheSetting) {
    EXPECT_EQ(desk->rotationTimer().interval(), runtime->hub().settings().SteInterval);
    ASSERT_TRUE(desk->rotationTimer().isActive());
    // The new interval reaches the desk only after the store change, setSettings and
    // followInterval have all run, and the timer must still be running afterwards.
    runtime->settingsStore().SetSteInterval(5000);
    runtime->hub().setSettings(runtime->settingsStore().server());
    desk->followInterval();
    EXPECT_EQ(desk->rotationTimer().interval(), 5000);
    EXPECT_TRUE(desk->rotationTimer().isActive());
}

} // namespace
