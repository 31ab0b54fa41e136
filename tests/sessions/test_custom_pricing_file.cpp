/*
 * Checks the round trip between SaveCustomPricing, which writes named custom tariffs into the data
 * INI file, and Tariffs::LoadCustomPricing, which reads them back. Prices must survive locales
 * with different number separators. Saving must keep other sections, drop blank names and repeats
 * that differ only in case, and cut long names to CustomTariff::NameLength. Each test works in a
 * temporary home.
 */
#include "platform/ini_file.h"
#include "sessions/custom_pricing_file.h"
#include "sessions/tariffs.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::sessions;

namespace {

using lanora::test::s;

class CustomPricingFileTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    QString iniPath = home.file(platform::files::DataIni);
};

// What the tariffs read back is what was saved, whatever the locale's separators.
TEST_P(CustomPricingFileTest, TariffsReadBackWhatWasSavedInTheLocalesFormat) {
    const QLocale locale(GetParam());
    // 1500.5 has both a thousands group and a fraction, so saving and loading must agree on the
    // locale's separators.
    const QList<CustomTariff> saved = {{s("Students"), 1.25}, {s("Night owls"), 1500.5}};
    ASSERT_TRUE(SaveCustomPricing(iniPath, saved, locale));

    Tariffs tariffs(registry, iniPath, locale);
    tariffs.LoadCustomPricing();
    ASSERT_EQ(tariffs.CustomPricing().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tariffs.CustomPricing()[i].Name, saved[i].Name);
        EXPECT_DOUBLE_EQ(tariffs.CustomPricing()[i].Price, saved[i].Price);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CustomPricingFileTest,
                         ::testing::Values(QLocale::C, QLocale::German, QLocale::French));

TEST(CustomPricingFile, ReplacesOnlyItsSectionAndSkipsEmptyAndRepeatedNames) {
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    const QString iniPath = home.file(platform::files::DataIni);
    {
        platform::IniFile ini(iniPath);
        ini.writeInteger(s("PricingByDay"), s("Monday"), 10);
        ini.writeString(s("Pricing"), s("Old tariff"), s("9"));
        ASSERT_TRUE(ini.save());
    }
    const QString longName(60, QLatin1Char('x'));
    // Of these four, the blank name and the case-only repeat vip are dropped. The first VIP keeps
    // price 4, and the 60-character name is cut to NameLength.
    ASSERT_TRUE(SaveCustomPricing(
        iniPath, {{s("VIP"), 4}, {s("  "), 1}, {s("vip"), 5}, {longName, 2}}, QLocale::c()));

    Tariffs tariffs(registry, iniPath, QLocale::c());
    tariffs.LoadCustomPricing();
    ASSERT_EQ(tariffs.CustomPricing().size(), 2);
    EXPECT_EQ(tariffs.CustomPricing()[0].Name, s("VIP"));
    EXPECT_DOUBLE_EQ(tariffs.CustomPricing()[0].Price, 4);
    EXPECT_EQ(tariffs.CustomPricing()[1].Name, longName.left(CustomTariff::NameLength));
    // The other section's Monday entry survives the save.
    EXPECT_EQ(platform::IniFile(iniPath).readInteger(s("PricingByDay"), s("Monday")), 10);
}

} // namespace
