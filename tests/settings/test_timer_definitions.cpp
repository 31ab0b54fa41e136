/*
 * Checks how timer definitions, stored as "price:minimum" strings under one INI section, are read
 * back by readTimerDefinitions and written by writeTimerDefinitions. Each test works on the data
 * INI file inside a temporary home. The first test stores raw strings and parses them with the C
 * locale. The second test writes a list over older content with a German locale and reads it back.
 */
#include "platform/ini_file.h"
#include "settings/timer_definitions.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::settings;

namespace {

using lanora::test::s;

TEST(TimerDefinitions, ValuesAsStoredReadAsPriceAndMinimum) {
    struct Case {
        const char* value;
        double price;
        double minimum;
    };
    // A part that does not parse as a number reads as 0, and so does a missing minimum: "abc:2"
    // keeps its minimum of 2, and "4:x" keeps its price of 4.
    const Case cases[] = {
        {"2.5:1", 2.5, 1}, // both parts
        {"3", 3, 0},       // the price alone
        {"abc:2", 0, 2},   // a price that is no number
        {"4:x", 4, 0},     // a minimum that is no number
        {"", 0, 0},
    };
    test::TempHome home;
    const QString path = home.file(platform::files::DataIni);
    platform::IniFile ini(path);
    // The keys are the case indexes "0" to "4", and the test expects the definitions back in the
    // order they were written.
    for (int i = 0; i < int(std::size(cases)); ++i)
        ini.writeString(TimerDefinition::Section, QString::number(i), s(cases[i].value));
    ASSERT_TRUE(ini.save());

    const QList<TimerDefinition> read = readTimerDefinitions(path, QLocale::c());
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_DOUBLE_EQ(read[i].Price, cases[i].price);
        EXPECT_DOUBLE_EQ(read[i].Minimum, cases[i].minimum);
    }
}

TEST(TimerDefinitions, WrittenMinimumOnlyBesidePositivePriceAndOtherSectionsKept) {
    test::TempHome home;
    const QString path = home.file(platform::files::DataIni);
    {
        platform::IniFile ini(path);
        // "Gone" is an earlier entry that the write must drop; the key in PricingByTime belongs to
        // another section, which the write must keep.
        ini.writeString(TimerDefinition::Section, s("Gone"), s("1"));
        ini.writeInteger(s("PricingByTime"), s("08:00"), 20);
        ASSERT_TRUE(ini.save());
    }
    const QLocale german(QLocale::German);
    ASSERT_TRUE(writeTimerDefinitions(path,
                                      {{s("Pool table"), 6.5, 2.25},
                                       {s("Free table"), 0, 3},
                                       {s("pool TABLE"), 9, 9},
                                       {s(""), 1, 1}},
                                      german));

    const platform::IniFile ini(path);
    // "pool TABLE" differs from an earlier name only in case and is not stored, nor is the empty
    // name, and "Gone" is replaced.
    EXPECT_EQ(ini.keys(TimerDefinition::Section), (QStringList{s("Pool table"), s("Free table")}));
    // A zero price is stored without its minimum, so the 3 given for "Free table" reads back as 0.
    EXPECT_EQ(ini.readString(TimerDefinition::Section, s("Free table")), s("0"));
    EXPECT_EQ(ini.readInteger(s("PricingByTime"), s("08:00")), 20);
    const QList<TimerDefinition> read = readTimerDefinitions(path, german);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0], (TimerDefinition{s("Pool table"), 6.5, 2.25}));
    EXPECT_EQ(read[1], (TimerDefinition{s("Free table"), 0, 0}));
}

} // namespace
