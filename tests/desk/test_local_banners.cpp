// The operator's own banners in the registry: what may be listed, and the list kept by name.
#include "desk/local_banners.h"

#include "platform/ansi.h"
#include "platform/registry.h"

#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;
using platform::RegRoot;

namespace {

// Each test gets a fresh temporary home with its own registry file, and the LocalBanners under
// test reads and writes that registry only.
class LocalBannersTest : public ::testing::Test {
protected:
    // The three members are built in the order they are declared, so home exists before the
    // registry opens its file and the registry exists before banners uses it; reordering them
    // would hand each a member not yet built.
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    LocalBanners banners{registry};

    // The code-page cases below depend on Windows-1252, in which "é" has a byte and "ş" and the
    // Cyrillic folder do not; if the selection fails the test stops rather than checking the wrong
    // page.
    void SetUp() override { ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252"))); }

    // Fields go in the order name, path, period, sum, total, and a new banner starts with a
    // hand-out total of 0.
    static LocalBanner banner(const QString& name, const QString& path = s("/srv/ads"),
                              const char* period = "30", const char* sum = "7") {
        return {name, path, s(period), s(sum), 0};
    }
    // Keeps the order list() returns, so tests can check the order names are stored in, not a
    // sorted one.
    QStringList names() const {
        QStringList out;
        for (const LocalBanner& b : banners.list())
            out << b.name;
        return out;
    }
    // For example key("b.png") gives BannersKey followed by a backslash and "b.png", the key the
    // banner is stored under.
    QString key(const char* name) const { return BannersKey + s("\\") + s(name); }
};

TEST_F(LocalBannersTest, NamesAndPathsThatCannotReachAPcWholeAreRefused) {
    const QString folder = s("/srv/ads/");
    // "/srv/ads/" is 9 characters, so this name has 246 letters, and file() with that folder comes
    // to 9 + 246 = 255.
    const QString longest = QString(255 - folder.size(), QLatin1Char('a'));
    const struct {
        LocalBanner banner;
        bool refused;
    } cases[] = {
        {banner(s("spring.jpg")), false},
        {banner(s("spring.jpg"), s("/srv/ads/")), false}, // one separator, not two
        {banner(s("a\\b.jpg")), true},                    // would split its key
        {banner(s("\\")), true},
        {banner(s("ads/b.jpg")), true},
        {banner(s("")), true},
        {banner(s("   ")), true},
        {banner(s("..")), true},
        {banner(longest, folder), false},             // exactly 255 bytes
        {banner(longest + s("a"), folder), true},     // 256
        {banner(s("kış.jpg")), true},                 // "ş" has no byte in Windows-1252
        {banner(s("café.jpg")), false},               // "é" has one
        {banner(s("x.jpg"), s("/srv/Москва")), true}, // neither does the folder
    };
    // For each case refusal() and add() must agree: add() succeeds exactly when refusal() gives no
    // reason.
    for (const auto& c : cases) {
        const auto why = LocalBanners::refusal(c.banner);
        EXPECT_EQ(why.has_value(), c.refused) << qPrintable(c.banner.file());
        EXPECT_EQ(banners.add(c.banner), !c.refused) << qPrintable(c.banner.file());
        // A refused case must carry a non-empty reason; an accepted one falls back to the
        // placeholder, so this check passes.
        EXPECT_FALSE(why.value_or(s("reason")).isEmpty());
    }
    // Only the three accepted names remain; spring.jpg was added twice but is listed once.
    EXPECT_EQ(names(), (QStringList{s("spring.jpg"), longest, s("café.jpg")}));
    // The second spring.jpg, whose path ends in a slash, replaced the first, and file() still
    // joins them with a single separator.
    EXPECT_EQ(banners.find(s("spring.jpg"))->file(), s("/srv/ads/spring.jpg"));
    EXPECT_EQ(banners.find(longest)->file().size(), 255);
}

TEST_F(LocalBannersTest, TheListIsKeptByNameInRegistryOrder) {
    ASSERT_TRUE(banners.add(banner(s("b.png"), s("/srv/ads"), "90", "3")));
    ASSERT_TRUE(banners.add(banner(s("a.png"))));
    ASSERT_TRUE(banners.add(banner(s("c.swf"))));
    // The list keeps the order of adding, not alphabetical order.
    EXPECT_EQ(names(), (QStringList{s("b.png"), s("a.png"), s("c.swf")}));
    EXPECT_EQ(banners.count(), 3);

    const LocalBanner b = *banners.find(s("B.PNG")); // names match without regard to case
    EXPECT_EQ(b.name, s("b.png"));
    EXPECT_EQ(b.path, s("/srv/ads"));
    EXPECT_EQ(b.period, s("90"));
    EXPECT_EQ(b.sum, s("3"));
    EXPECT_EQ(b.total, 0u);
    // The banner's own key is named after it and holds the name in its ID value.
    EXPECT_EQ(registry.readString(RegRoot::LocalMachine, key("b.png"), s("ID")), s("b.png"));

    // Each hand-out adds one to the stored total, so two calls make it 2; an unlisted name is
    // refused.
    EXPECT_TRUE(banners.countHandOut(s("b.png")));
    EXPECT_TRUE(banners.countHandOut(s("b.png")));
    EXPECT_EQ(banners.find(s("b.png"))->total, 2u);
    EXPECT_FALSE(banners.countHandOut(s("nothing.png")));

    EXPECT_TRUE(banners.edit(s("b.png"), s("/srv/other"), s("45")));
    EXPECT_EQ(banners.find(s("b.png"))->file(), s("/srv/other/b.png"));
    EXPECT_EQ(banners.find(s("b.png"))->period, s("45"));
    EXPECT_EQ(banners.find(s("b.png"))->total, 2u) << "an edit keeps the count";
    // A folder with no Windows-1252 bytes is refused on edit as on add.
    EXPECT_FALSE(banners.edit(s("b.png"), s("/srv/Москва"), s("45")));
    EXPECT_FALSE(banners.edit(s("nothing.png"), s("/srv"), s("45")));

    // Adding a listed name again lists it anew.
    ASSERT_TRUE(banners.add(banner(s("B.png"), s("/srv/ads"), "10", "1")));
    // Adding the same name again, even in other case, replaces the entry: the total restarts at 0
    // and the count stays 3.
    EXPECT_EQ(banners.find(s("b.png"))->total, 0u);
    EXPECT_EQ(banners.count(), 3);

    // Removal ignores case too, and the second call fails because the banner is already gone.
    EXPECT_TRUE(banners.remove(s("a.PNG")));
    EXPECT_FALSE(banners.remove(s("a.png")));
    // B.png now comes last because adding it again listed it anew at the end.
    EXPECT_EQ(names(), (QStringList{s("c.swf"), s("B.png")}));
}

// A name is looked up among the listed banners only: backslashes cannot reach the banners key
// itself or a key below a banner's.
TEST_F(LocalBannersTest, NamesWithBackslashesReachNoOtherKey) {
    ASSERT_TRUE(banners.add(banner(s("a.png"))));
    // A real key below a.png's makes "a.png\inner" a path that exists, so a lookup that joined the
    // name onto BannersKey would find it.
    ASSERT_TRUE(registry.writeString(RegRoot::LocalMachine, key("a.png\\inner"), s("ID"), s("x")));
    for (const char* name : {"\\", "\\\\", "a.png\\inner", "", "\\a.png\\"}) {
        EXPECT_FALSE(banners.remove(s(name))) << name;
        EXPECT_FALSE(banners.find(s(name)).has_value()) << name;
        EXPECT_FALSE(banners.countHandOut(s(name))) << name;
        EXPECT_FALSE(banners.edit(s(name), s("/tmp"), s("5"))) << name;
    }
    EXPECT_EQ(names(), QStringList{s("a.png")});
    EXPECT_TRUE(registry.keyExists(RegRoot::LocalMachine, key("a.png\\inner")));
    // No call with a name such as "" or "\\" wrote a hand-out count onto BannersKey itself.
    EXPECT_FALSE(registry.valueExists(RegRoot::LocalMachine, BannersKey, s("Total")));
}

// A value written by something else with another type reads as absent; the hand-out count
// starts again as a number.
TEST_F(LocalBannersTest, ValuesStoredWithAnotherTypeReadAsAbsent) {
    ASSERT_TRUE(banners.add(banner(s("a.png"))));
    // Total is stored as a string and Period as a DWORD, the opposite of the types LocalBanners
    // reads.
    ASSERT_TRUE(registry.writeString(RegRoot::LocalMachine, key("a.png"), s("Total"), s("12")));
    ASSERT_TRUE(registry.writeDWord(RegRoot::LocalMachine, key("a.png"), s("Period"), 20));
    const LocalBanner a = *banners.find(s("a.png"));
    EXPECT_EQ(a.total, 0u);
    EXPECT_EQ(a.period, QString());
    EXPECT_EQ(a.path, s("/srv/ads"));

    EXPECT_TRUE(banners.countHandOut(s("a.png")));
    // The string "12" was not counted on from, so the total became 1 and is now stored as a DWORD.
    EXPECT_EQ(registry.readDWord(RegRoot::LocalMachine, key("a.png"), s("Total")), 1u);

    // An absent count counts as 0.
    ASSERT_TRUE(registry.deleteValue(RegRoot::LocalMachine, key("a.png"), s("Total")));
    // With Total deleted, the next hand-out starts again from 0 and stores 1.
    EXPECT_TRUE(banners.countHandOut(s("a.png")));
    EXPECT_EQ(banners.find(s("a.png"))->total, 1u);
}

} // namespace
