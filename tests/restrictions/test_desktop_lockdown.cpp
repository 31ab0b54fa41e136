#include "restrictions/desktop_lockdown.h"
#include "restrictions/policy_table.h"

#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>
#include <string_view>

using namespace lanora::restrictions;
using lanora::net::TRestrictionRecord;

namespace {

// GSettings picks its backend and the user's configuration folder once, when first used:
// both are set before any test runs, so every write lands in a keyfile of the test's own.
class KeyfileDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    }
    static QString keyfile() {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
            .filePath(QStringLiteral("glib-2.0/settings/keyfile"));
    }

private:
    QTemporaryDir config_;
};
[[maybe_unused]] ::testing::Environment* const desktop =
    ::testing::AddGlobalTestEnvironment(new KeyfileDesktop);

// What the desktop counterparts are, written down apart from the program's own table.
struct Counterpart {
    FlagGroup group;
    const char* policy;
    QString key;
};
const Counterpart Counterparts[] = {
    {FlagGroup::General, "NoRun", QStringLiteral("disable-command-line")},
    {FlagGroup::InternetExplorer, "NoPrinting", QStringLiteral("disable-printing")},
    {FlagGroup::ControlPanel, "NoAddPrinter", QStringLiteral("disable-print-setup")},
    {FlagGroup::InternetExplorer, "NoBrowserSaveAs", QStringLiteral("disable-save-to-disk")},
};

int indexOf(FlagGroup group, const char* policy) {
    const auto table = policiesOf(group);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::string_view(table[i].value) == policy)
            return int(i);
    return -1;
}

quint8& flag(TRestrictionRecord& set, FlagGroup group, int index) {
    return flagsOf(set, group)[std::size_t(index)];
}

// Every flag of the record, for sets that touch many at once.
void forEachFlag(const std::function<void(FlagGroup, int)>& visit) {
    for (FlagGroup g : {FlagGroup::InternetExplorer, FlagGroup::ControlPanel, FlagGroup::General})
        for (int i = 0; i < int(policiesOf(g).size()); ++i)
            visit(g, i);
}

// The lockdown group of the keyfile as the backend wrote it: key -> "true" / "false".
std::map<QString, QString> lockdownKeys() {
    std::map<QString, QString> keys;
    bool inGroup = false;
    const QString text = QString::fromUtf8(lanora::test::readAll(KeyfileDesktop::keyfile()));
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[org/gnome/desktop/lockdown]");
            continue;
        }
        if (const qsizetype eq = line.indexOf(QLatin1Char('=')); inGroup && eq > 0)
            keys[line.left(eq)] = line.mid(eq + 1);
    }
    return keys;
}

class DesktopLockdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DesktopLockdown::available())
            << "the GSettings schema org.gnome.desktop.lockdown is not installed "
               "(scripts/setup installs gsettings-desktop-schemas)";
    }
    DesktopLockdown lockdown;
};

TEST_F(DesktopLockdownTest, TheFourCounterpartsNameRealPoliciesAndNoOtherFlagHasAnEffect) {
    for (const Counterpart& c : Counterparts) {
        const int index = indexOf(c.group, c.policy);
        ASSERT_GE(index, 0) << c.policy << " is no flag of its group";
        EXPECT_TRUE(hasDesktopEffect(c.group, index)) << c.policy;
    }
    int withEffect = 0;
    forEachFlag([&](FlagGroup g, int i) { withEffect += hasDesktopEffect(g, i) ? 1 : 0; });
    EXPECT_EQ(withEffect, 4);
    EXPECT_FALSE(hasDesktopEffect(FlagGroup::General, -1));
    EXPECT_FALSE(hasDesktopEffect(FlagGroup::General, TRestrictionRecord::GeneralFlags));
}

TEST_F(DesktopLockdownTest, AppliedSetsLandInTheKeyfileAndReadBack) {
    struct Case {
        const char* name;
        std::function<void(TRestrictionRecord&)> set;
        QStringList on; // the lockdown keys that end up true
    };
    const auto only = [](const Counterpart& c) {
        return [&c](TRestrictionRecord& s) { flag(s, c.group, indexOf(c.group, c.policy)) = 1; };
    };
    const QStringList all{Counterparts[0].key, Counterparts[1].key, Counterparts[2].key,
                          Counterparts[3].key};
    // In sequence on one desktop: later rows clear what earlier rows set.
    const Case cases[] = {
        {"nothing set", [](TRestrictionRecord&) {}, {}},
        {"no command line", only(Counterparts[0]), {Counterparts[0].key}},
        {"no printing", only(Counterparts[1]), {Counterparts[1].key}},
        {"no printer setup", only(Counterparts[2]), {Counterparts[2].key}},
        {"no save to disk", only(Counterparts[3]), {Counterparts[3].key}},
        {"every flag and drive",
         [](TRestrictionRecord& s) {
             forEachFlag([&](FlagGroup g, int i) { flag(s, g, i) = 1; });
             s.HiddenDrives = s.PreventedDrives = lanora::net::AllDrivesMask;
             s.AppRestrictions = true;
             s.Apps = {lanora::net::TAppName::fromText(QStringLiteral("notepad.exe"))};
         },
         all},
        {"every flag without a counterpart",
         [](TRestrictionRecord& s) {
             forEachFlag(
                 [&](FlagGroup g, int i) { flag(s, g, i) = hasDesktopEffect(g, i) ? 0 : 1; });
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRestrictionRecord set;
        c.set(set);
        ASSERT_TRUE(lockdown.apply(set));

        std::map<QString, QString> expected;
        TRestrictionRecord expectedRead;
        for (const Counterpart& k : Counterparts) {
            const bool on = c.on.contains(k.key);
            expected[k.key] = on ? QStringLiteral("true") : QStringLiteral("false");
            flag(expectedRead, k.group, indexOf(k.group, k.policy)) = on ? 1 : 0;
        }
        EXPECT_EQ(lockdownKeys(), expected);
        EXPECT_EQ(lockdown.read(), expectedRead);
    }
}

} // namespace
