/*
 * Tests reading and writing settings by their names. setByName parses the text given for a named
 * setting, keeps the value in memory and writes it to the registry at once. getByName shows the
 * value back as canonical text, or an empty optional for an unknown name. Each case builds its own
 * Fixture, so no case sees another's values. A second store over the same registry runs the three
 * load calls before it reads, as a restart would.
 */
#include "platform/registry.h"
#include "settings/settings_store.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::settings;
using platform::RegRoot;

namespace {

// Members are built in the order they are declared: the temp home exists before the registry opens
// its file inside it, and the registry and clock exist before the store takes them.
struct Fixture {
    test::TempHome home;
    platform::Registry reg{home.file(platform::files::Registry)};
    test::ManualClock clock;
    SettingsStore store{reg, home.home(), clock};

    // The autostart folder lies inside the temp home, so any desktop entry a save writes stays in
    // the test's home.
    Fixture() {
        store.setAutostart(
            Autostart(home.file(QStringLiteral("autostart")), QStringLiteral("/x"), {}));
    }
};

} // namespace

TEST(SettingsByName, GoodValuesAreTakenStoredAndReadBack) {
    struct Case {
        const char* name;
        const char* text;
        const char* shown;
    };
    // Names match in any case ("serverudp"), numbers may be hex ("0x2000" shows as 8192), and
    // booleans take "0", "1" or any case. A time without seconds gains ":00", drive letters come
    // back upper-cased and sorted ("ec" gives "CE"), and 0.00005 shows as 0.0001.
    const Case cases[] = {
        {"ServerUdp", "17710", "17710"},
        {"serverudp", "0x2000", "8192"},
        {"PriceByDay", "1", "true"},
        {"DblClick", "FALSE", "false"},
        {"Zebra", " true ", "true"},
        {"ColSort", "-1", "-1"},
        {"HourPrice", "12.345", "12.345"},
        {"RoundBy", "0.00005", "0.0001"},
        {"VatValue", "7.5", "7.5"},
        {"StartTime", "08:30", "08:30:00"},
        {"StartTime", "23:59:58", "23:59:58"},
        {"Speak", "# min", "# min"},
        {"MultiCastIP", " 230.1.1.1 ", "230.1.1.1"},
        {"ShadowDirs", "ec", "CE"},
        {"PrinterInfo", "HP 1", "HP 1"},
        {"ZColor2", "-16777211", "-16777211"},
        {"MonitorColor", "0xFFEECC", "16772812"},
        {"b3", "25", "25"},
        {"DRDWay", "false", "false"},
        {"ShowTickets", "0", "false"},
        {"MRInterval", "30000", "30000"},
        {"NoUpdate", "4.2.0", "4.2.0"},
        {"AutoDelete", "true", "true"},
        {"Language", "Deutsch", "Deutsch"},
        {"Company", "Acme", "Acme"},
    };
    for (const Case& c : cases) {
        Fixture f;
        const QString name = QString::fromLatin1(c.name);
        QString error;
        ASSERT_TRUE(f.store.setByName(name, QString::fromLatin1(c.text), &error))
            << c.name << error.toStdString();
        EXPECT_EQ(f.store.getByName(name), QString::fromLatin1(c.shown)) << c.name;

        // Stored at once: the next start reads the same value.
        SettingsStore next(f.reg, f.home.home(), f.clock);
        next.setAutostart(
            Autostart(f.home.file(QStringLiteral("autostart")), QStringLiteral("/x"), {}));
        // Each load returns an empty optional on success. All three run because a name may belong
        // to the interval, the server settings or the view settings; MRInterval, for one, is read
        // by LoadSteInterval.
        ASSERT_FALSE(next.LoadSteInterval());
        ASSERT_FALSE(next.LoadSettings()) << c.name;
        ASSERT_FALSE(next.LoadViewSettings()) << c.name;
        EXPECT_EQ(next.getByName(name), QString::fromLatin1(c.shown)) << c.name;
    }
}

// Refused: ports outside 1..65535, stray letters, empty text, words that are not booleans, a comma
// decimal, nan, inf, values too large, 24:00, a minute of 60, a dot between hour and minute,
// letters outside the drive range, the derived EndTime, and unknown names.
TEST(SettingsByName, BadValuesAndUnknownNamesAreRefused) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"ServerUdp", "70000"}, {"ServerUdp", "0"},     {"ServerUdp", "71O"},
        {"ServerUdp", ""},      {"PriceByDay", "yes"},  {"PriceByDay", "2"},
        {"HourPrice", "12,5"},  {"HourPrice", "nan"},   {"HourPrice", "1e20"},
        {"VatValue", "inf"},    {"StartTime", "24:00"}, {"StartTime", "8.30"},
        {"StartTime", "08:60"}, {"ShadowDirs", "AB"},   {"FWall", "00"},
        {"ColSort", "2"},       {"USBUnit", "7"},       {"Dbloption", "-1"},
        {"EndTime", "05:00"},   {"NoSuchSetting", "1"}, {"b10", "5"},
        {"FontInfo", "zz"},     {"MRInterval", "0"},    {"b1", "99999999999"},
    };
    for (const Case& c : cases) {
        Fixture f;
        const QString name = QString::fromLatin1(c.name);
        const auto before = f.store.getByName(name);
        QString error;
        EXPECT_FALSE(f.store.setByName(name, QString::fromLatin1(c.text), &error))
            << c.name << " " << c.text;
        // Whatever the reason, the error names the setting so the caller can tell which one
        // failed.
        EXPECT_TRUE(error.contains(name, Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_EQ(f.store.getByName(name), before) << c.name;
        // A refusal writes nothing: the settings key may be absent, and if it exists it holds no
        // value under this name.
        EXPECT_FALSE(f.reg.keyExists(RegRoot::LocalMachine, SettingsKey) &&
                     f.reg.valueExists(RegRoot::LocalMachine, SettingsKey, name))
            << c.name;
    }
    Fixture f;
    EXPECT_FALSE(f.store.getByName(QStringLiteral("NoSuchSetting")));
}

// Whatever a name shows must be taken back unchanged. EndTime is skipped because it is refused as
// input, and masked secrets are skipped because the mask is not their value.
TEST(SettingsByName, EveryNameReadsAndRecordsTakeBackWhatTheyShow) {
    Fixture f;
    ASSERT_FALSE(f.store.LoadSettings());
    for (const QString& name : SettingsStore::names()) {
        const auto shown = f.store.getByName(name);
        ASSERT_TRUE(shown) << name.toStdString();
        if (name == QLatin1String("EndTime") || shown == QStringLiteral("********"))
            continue;
        QString error;
        EXPECT_TRUE(f.store.setByName(name, *shown, &error))
            << name.toStdString() << " " << error.toStdString();
        EXPECT_EQ(f.store.getByName(name), shown) << name.toStdString();
    }
}

// A secret that holds a value shows as the mask, while an unset password shows as empty text.
TEST(SettingsByName, SecretsAreMaskedButUsed) {
    Fixture f;
    int credentialChanges = 0;
    QStringList changed;
    SettingsHooks hooks;
    hooks.clientCredentialsChanged = [&] { ++credentialChanges; };
    hooks.changed = [&](const QString& n) { changed << n; };
    f.store.setHooks(hooks);

    EXPECT_EQ(f.store.getByName(QStringLiteral("Key")), QStringLiteral("********"));
    EXPECT_EQ(f.store.getByName(QStringLiteral("CLNPass")), QString());
    QString error;
    // The blanks around " s3cret " are trimmed, so the second set is no change:
    // clientCredentialsChanged fires once, but changed fires for both sets, each time with the
    // canonical spelling "CLNPass".
    ASSERT_TRUE(f.store.setByName(QStringLiteral("CLNPass"), QStringLiteral(" s3cret "), &error));
    ASSERT_TRUE(f.store.setByName(QStringLiteral("clnpass"), QStringLiteral("s3cret"), &error));
    EXPECT_EQ(f.store.getByName(QStringLiteral("CLNPass")), QStringLiteral("********"));
    EXPECT_EQ(f.store.server().ClientPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(credentialChanges, 1); // the second set changed nothing
    EXPECT_EQ(changed, (QStringList{QStringLiteral("CLNPass"), QStringLiteral("CLNPass")}));

    // A key longer than the PCs keep is refused, as the options dialog refuses it.
    EXPECT_FALSE(f.store.setByName(QStringLiteral("Key"), QStringLiteral("ABCDEFGHIJKL"), &error));
    // Ten characters are taken and written to the registry at once; elsewhere eleven are refused.
    ASSERT_TRUE(f.store.setByName(QStringLiteral("Key"), QStringLiteral("ABCDEFGHIJ"), &error));
    EXPECT_EQ(f.store.server().Key, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(f.reg.readString(RegRoot::LocalMachine, SettingsKey, QStringLiteral("Key")),
              QStringLiteral("ABCDEFGHIJ"));
}

// The end of the day is one second before its start, so a start at 00:00 wraps the end to
// 23:59:59.
TEST(SettingsByName, StartTimeMovesTheEndOfTheDay) {
    Fixture f;
    QString error;
    ASSERT_TRUE(f.store.setByName(QStringLiteral("StartTime"), QStringLiteral("00:00"), &error));
    EXPECT_EQ(f.store.getByName(QStringLiteral("EndTime")), QStringLiteral("23:59:59"));
}
