#include "restrictions/policy_store.h"
#include "restrictions/policy_table.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <span>

using namespace lanora::restrictions;
using namespace Qt::StringLiterals;
using lanora::net::TAppName;
using lanora::net::TRestrictionRecord;
using lanora::platform::Registry;
using lanora::platform::ServerKey;

namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;
constexpr RegRoot HKCU = RegRoot::CurrentUser;

const QString Policies = ServerKey + QStringLiteral("\\Policies\\");
const QString Explorer = Policies + QString::fromLatin1(ExplorerPolicyKey);
const QString RunList = Policies + QString::fromLatin1(RunListKey);
const QString Zone3 =
    Policies +
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3");
const QString RecycleBin =
    Policies + QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\"
                              "NameSpace\\{645FF040-5081-101B-9F08-00AA002F954E}");

class PolicyStoreTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    Registry registry{home.file(QStringLiteral("registry.db"))};
    PolicyStore store{registry};
};

TEST(PolicyTable, QuotedCaptionsSitAtTheirFlagsAndNoTwoFlagsShareAValue) {
    // Index is the 1-based flag number the check lists show.
    EXPECT_STREQ(GeneralPolicies[0].caption, "Remove ability to change toolbars in Explorer/IE");
    EXPECT_STREQ(InternetExplorerPolicies[1].caption, "Disable right-click context menu");
    EXPECT_STREQ(ControlPanelPolicies[19].caption, "Disable Task Manager (All Versions)");
    EXPECT_STREQ(ControlPanelPolicies[64].caption, "Hide Recycle Bin (All Versions)");
    EXPECT_STREQ(ControlPanelPolicies[65].caption, "Hide My Documents (All Versions)");
    EXPECT_STREQ(ControlPanelPolicies[66].caption, "Hide Start Button (All Versions)");

    const auto distinct = [](std::span<const PolicyEntry> table) {
        std::set<QString> seen;
        for (const PolicyEntry& e : table)
            if (!seen.insert(QString::fromLatin1(e.key).toLower() + u'|' +
                             QString::fromLatin1(e.value).toLower())
                     .second)
                return QString::fromLatin1(e.value);
        return QString();
    };
    EXPECT_EQ(distinct(InternetExplorerPolicies), QString());
    EXPECT_EQ(distinct(ControlPanelPolicies), QString());
    EXPECT_EQ(distinct(GeneralPolicies), QString());

    // Across groups only the toolbar-customising value is shared: the same flag in both.
    std::set<QString> seen, shared;
    for (std::span<const PolicyEntry> table :
         {std::span<const PolicyEntry>(InternetExplorerPolicies),
          std::span<const PolicyEntry>(ControlPanelPolicies),
          std::span<const PolicyEntry>(GeneralPolicies)})
        for (const PolicyEntry& e : table)
            if (const QString id = QString::fromLatin1(e.key).toLower() + u'|' +
                                   QString::fromLatin1(e.value).toLower();
                !seen.insert(id).second)
                shared.insert(QString::fromLatin1(e.value));
    EXPECT_EQ(shared, std::set<QString>{u"NoBandCustomize"_s});
}

struct WriteCase {
    const char* name;
    std::function<void(TRestrictionRecord&)> set;
    std::function<void(const Registry&)> check;
};

TEST_F(PolicyStoreTest, AppliedValuesFollowTheirWriteStyle) {
    const WriteCase cases[] = {
        {"download flag set writes the zone action 3", [](auto& r) { r.InternetExplorer[19] = 1; },
         [](const Registry& g) { EXPECT_EQ(g.readDWord(HKCU, Zone3, u"1803"_s), 3u); }},
        {"download flag clear writes the zone action 0", [](auto&) {},
         [](const Registry& g) { EXPECT_EQ(g.readDWord(HKCU, Zone3, u"1803"_s), 0u); }},
        {"recycle bin set removes its name-space key", [](auto& r) { r.ControlPanel[64] = 1; },
         [](const Registry& g) { EXPECT_FALSE(g.keyExists(HKLM, RecycleBin)); }},
        {"recycle bin clear restores an empty key", [](auto&) {},
         [](const Registry& g) {
             EXPECT_TRUE(g.keyExists(HKLM, RecycleBin));
             EXPECT_TRUE(g.valueNames(HKLM, RecycleBin).isEmpty());
         }},
        {"toolbar buttons are written as 2", [](auto& r) { r.General[6] = r.General[29] = 1; },
         [](const Registry& g) {
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"Btn_Back"_s), 2u);
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"SmallIcons"_s), 2u);
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"NoRun"_s), 0u);
         }},
        {"plain flags are written as 1", [](auto& r) { r.ControlPanel[19] = r.General[5] = 1; },
         [](const Registry& g) {
             EXPECT_EQ(
                 g.readDWord(
                     HKCU,
                     Policies + u"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"_s,
                     u"DisableTaskMgr"_s),
                 1u);
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"NoRun"_s), 1u);
         }},
        {"drives A: and C: hide as 5", [](auto& r) { r.HiddenDrives = 5; },
         [](const Registry& g) {
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"NoDrives"_s), 5u);
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"NoViewOnDrive"_s), 0u);
         }},
        {"a run-only list with one program adds the running one",
         [](auto& r) {
             r.AppRestrictions = true;
             setAppList(r, {u"C:\\Games\\Game.EXE"_s}, u"lanora-server"_s);
         },
         [](const Registry& g) {
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"RestrictRun"_s), 1u);
             EXPECT_EQ(g.readDWord(HKCU, Explorer, u"SpecifyDefaultButtons"_s), 1u);
             EXPECT_EQ(g.valueNames(HKCU, RunList), QStringList({u"0"_s, u"1"_s}));
             EXPECT_EQ(g.readString(HKCU, RunList, u"0"_s), u"game.exe"_s);
             EXPECT_EQ(g.readString(HKCU, RunList, u"1"_s), u"lanora-server"_s);
         }},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the opposite state so each write has something to change.
        TRestrictionRecord opposite;
        opposite.InternetExplorer.fill(1);
        opposite.ControlPanel.fill(1);
        opposite.General.fill(1);
        opposite.ControlPanel[64] = 0;
        opposite.HiddenDrives = opposite.PreventedDrives = lanora::net::AllDrivesMask;
        ASSERT_TRUE(store.apply(opposite));
        TRestrictionRecord r;
        c.set(r);
        ASSERT_TRUE(store.apply(r));
        c.check(registry);
    }
}

TEST_F(PolicyStoreTest, SetsReadBackEqualAfterApply) {
    TRestrictionRecord all;
    all.InternetExplorer.fill(1);
    all.ControlPanel.fill(1);
    all.General.fill(1);
    all.HiddenDrives = all.PreventedDrives = lanora::net::AllDrivesMask;
    all.AppRestrictions = true;
    setAppList(all, {u"a.exe"_s, u"b.exe"_s}, u"orvclient.exe"_s);

    TRestrictionRecord mixed;
    for (size_t i = 0; i < mixed.InternetExplorer.size(); i += 3)
        mixed.InternetExplorer[i] = 1;
    for (size_t i = 1; i < mixed.ControlPanel.size(); i += 2)
        mixed.ControlPanel[i] = 1; // holds the Recycle Bin (65) but not My Documents (66)
    for (size_t i = 0; i < mixed.General.size(); i += 4)
        mixed.General[i] = 1;
    // Both groups own the toolbar-customising value; a set can only hold it one way.
    mixed.ControlPanel[34] = mixed.General[0];
    mixed.HiddenDrives = 5;
    mixed.PreventedDrives = lanora::net::AllLettersMask;

    // A list left over from an earlier set must not survive a set without one.
    for (const TRestrictionRecord& set : {all, mixed, TRestrictionRecord{}, all}) {
        ASSERT_TRUE(store.apply(set));
        EXPECT_EQ(store.read(), set);
    }
}

TEST_F(PolicyStoreTest, DroppingTheRunOnlyListKeepsTheFlags) {
    TRestrictionRecord set;
    set.General[5] = set.ControlPanel[19] = 1;
    set.HiddenDrives = 5;
    const TRestrictionRecord flagsOnly = set;
    set.AppRestrictions = true;
    setAppList(set, {u"a.exe"_s}, u"lanora-server"_s);
    ASSERT_TRUE(store.apply(set));

    ASSERT_TRUE(store.dropRunOnlyList());
    EXPECT_EQ(store.read(), flagsOnly);
    EXPECT_FALSE(registry.keyExists(HKCU, RunList));
    EXPECT_TRUE(store.dropRunOnlyList()); // nothing left to drop is no failure
}

TEST_F(PolicyStoreTest, WritesNothingOutsideItsOwnKey) {
    TRestrictionRecord all;
    all.InternetExplorer.fill(1);
    all.General.fill(1);
    ASSERT_TRUE(store.apply(all));
    ASSERT_TRUE(store.apply(TRestrictionRecord{}));
    for (RegRoot root : {HKCU, HKLM}) {
        EXPECT_EQ(registry.subKeys(root, QString()), QStringList{u"Software"_s});
        EXPECT_EQ(registry.subKeys(root, u"Software"_s), QStringList{u"Lanora"_s});
        EXPECT_EQ(registry.subKeys(root, u"Software\\Lanora"_s), QStringList{u"Server"_s});
        EXPECT_EQ(registry.subKeys(root, ServerKey), QStringList{u"Policies"_s});
    }
}

TEST_F(PolicyStoreTest, UnreadableOrMissingValuesLeaveFlagsClear) {
    ASSERT_TRUE(registry.writeString(HKCU, Explorer, u"NoRun"_s, u"1"_s));
    ASSERT_TRUE(registry.writeDWord(HKCU, Zone3, u"1803"_s, 1)); // another zone action
    ASSERT_TRUE(registry.writeDWord(HKCU, Explorer, u"Btn_Back"_s, 2));
    ASSERT_TRUE(registry.createKey(HKLM, RecycleBin));
    TRestrictionRecord expected;
    expected.General[6] = 1;
    expected.ControlPanel[65] = 1; // My Documents: no key means hidden
    EXPECT_EQ(store.read(), expected);
}

TEST(RunOnlyList, AddsTheProgramsThatMustKeepRunning) {
    const struct {
        QStringList apps;
        QString own;
        QStringList expected;
    } cases[] = {
        {{}, u"orvclient.exe"_s, {}},
        {{u"  Game.exe "_s}, u"lanora-server"_s, {u"game.exe"_s, u"lanora-server"_s}},
        {{u"c:\\x\\A.exe"_s, u"/opt/b.exe"_s, u"lanora-server"_s},
         u"/usr/bin/lanora-server"_s,
         {u"a.exe"_s, u"b.exe"_s, u"lanora-server"_s}},
        {{u"a.exe"_s},
         u"C:\\Lanora\\OrvClient.EXE"_s,
         {u"a.exe"_s, u"orvclient.exe"_s, u"_orvguard.exe"_s}},
        {{u"_orvguard.exe"_s, u"a.exe"_s},
         u"orvclient.exe"_s,
         {u"_orvguard.exe"_s, u"a.exe"_s, u"orvclient.exe"_s}},
        {{u""_s, u"  "_s}, u"lanora-server"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apps.join(u',').toStdString());
        EXPECT_EQ(runOnlyList(c.apps, c.own), c.expected);
    }
}

TEST(RunOnlyList, AnEmptyListClearsTheApplicationRestriction) {
    TRestrictionRecord set;
    set.AppRestrictions = true;
    setAppList(set, {u"a.exe"_s}, u"orvclient.exe"_s);
    EXPECT_TRUE(set.AppRestrictions);
    EXPECT_EQ(set.Apps, (QList<TAppName>{TAppName::fromText(u"a.exe"_s),
                                         TAppName::fromText(u"orvclient.exe"_s),
                                         TAppName::fromText(u"_orvguard.exe"_s)}));
    setAppList(set, {}, u"orvclient.exe"_s);
    EXPECT_FALSE(set.AppRestrictions);
    EXPECT_TRUE(set.Apps.isEmpty());
}

} // namespace
