// The pricing pages of the options dialog: packages, custom tariffs, timer definitions and the
// discount tables, and what the next price makes of them.
// Opens the server's sockets: run only under scripts/netns-run.

#include "platform/ini_file.h"
#include "sessions/pricing.h"
#include "sessions/vorn_clients.h"
#include "settings/timer_definitions.h"
#include "support/text.h"
#include "test_options_fixture.h"
#include "ui/options_table_editor.h"

#include <QLabel>
#include <QPushButton>

using namespace lanora;
using lanora::test::OptionsTest;
using enum net::TClientState;

namespace {

using lanora::test::s;

// Control object names are the editor's name followed by the column, for example "Prepaid" +
// "Time" gives "PrepaidTime", and "PrepaidAdd" for the button.
class OptionsPricingTest : public OptionsTest {
protected:
    // Types a row into a table editor and presses its "Add".
    void addRow(QWidget& dialog, const char* editor, const QStringList& columns,
                const QStringList& texts) {
        // texts is indexed by columns, so it must have at least as many entries.
        for (qsizetype i = 0; i < columns.size(); ++i)
            type(dialog, s(editor) + columns[i], texts[i]);
        control<QPushButton>(dialog, s(editor) + s("Add"))->click();
    }
    void addPackage(QWidget& dialog, const char* editor, const char* time, const char* bonus,
                    const char* cost) {
        addRow(dialog, editor, {s("Time"), s("Bonus"), s("Cost")}, {s(time), s(bonus), s(cost)});
    }
    QString dataIni() const { return home.file(platform::files::DataIni); }

    // Adds a running anonymous play-pay PC that started the given number of minutes before the
    // manual clock. For example, 150 minutes before 14:20 is 11:50.
    sessions::TVornClient& session(qint64 minutes) {
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(s("PC1"));
        c.setAccountType(net::atAnonymous);
        c.setPaymentType(net::TPaymentType::ptPlayPay);
        c.setHourPrice(0); // the server's rate
        c.setStartTime(clock.now() - double(minutes) * 60 * platform::OneSecond);
        c.setStatus(csRunning);
        return c;
    }
};

TEST_F(OptionsPricingTest, APackageOfAnExistingTimeReplacesTheOldOne) {
    ASSERT_TRUE(runtime->tariffs().AddPrepaid(60, 0, 2.0));
    auto dialog = open();
    addPackage(*dialog, "Prepaid", "120", "0", "3.5");
    // "060" is read as 60 and replaces the stored 60-minute package, so the list ends with 3 rows,
    // not 4.
    addPackage(*dialog, "Prepaid", "060", "15", "1.8"); // the same Time, written otherwise
    addPackage(*dialog, "Prepaid", "30", "0", "1");
    addPackage(*dialog, "Postpaid", "60", "0", "1.8"); // another list, not a replacement
    EXPECT_EQ(control<ui::TableEditor>(*dialog, s("Prepaid"))->rows().size(), 3);
    ASSERT_TRUE(dialog->apply());

    // Stored in ascending Time order, even though the rows were typed as 120, 60, 30.
    const QList<sessions::TPrepaid> expected = {{30, 0, 1.0}, {60, 15, 1.8}, {120, 0, 3.5}};
    EXPECT_EQ(runtime->tariffs().Prepaids(), expected);
    EXPECT_EQ(runtime->tariffs().Postpaids(), (QList<sessions::TPrepaid>{{60, 0, 1.8}}));
    // A fresh Tariffs reading the same data ini shows that apply wrote the packages to the file,
    // not only to memory.
    sessions::Tariffs restarted(runtime->registry(), dataIni());
    restarted.LoadPrepaids();
    EXPECT_EQ(restarted.Prepaids(), expected);
}

TEST_F(OptionsPricingTest, PackageRowsWithBadNumbersAreRefusedBesideTheirBox) {
    struct Case {
        const char* time;
        const char* bonus;
        const char* cost;
        const char* box;
        const char* message;
    };
    // Each case names the box whose error label must show the message. A non-number Time is
    // reported with the same range text as 0.
    const Case cases[] = {
        {"60", "0", "-2", "Cost", "Must not be negative."},
        {"0", "0", "1", "Time", "from 1"},
        {"60", "-5", "1", "Bonus", "from 0"},
        {"sixty", "0", "1", "Time", "from 1"},
    };
    auto dialog = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        addPackage(*dialog, "Prepaid", c.time, c.bonus, c.cost);
        // The label is named after the editor, the box and "Error", for example
        // "PrepaidCostError".
        const QLabel* error = control<QLabel>(*dialog, s("Prepaid") + s(c.box) + s("Error"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->text().contains(s(c.message))) << error->text().toStdString();
        // No refused row is added, so the table stays empty after every case.
        EXPECT_TRUE(control<ui::TableEditor>(*dialog, s("Prepaid"))->rows().isEmpty());
    }
}

TEST_F(OptionsPricingTest, CustomTariffsAndTimersAreWrittenOnOkOnly) {
    {
        auto dialog = open();
        addRow(*dialog, "Tariffs", {s("Name"), s("Price")}, {s("Students"), s("1.5")});
        addRow(*dialog, "Timers", {s("Name"), s("Price"), s("Minimum")},
               {s("Pool table"), s("6"), s("2")});
        dialog->reject();
    }
    EXPECT_FALSE(platform::IniFile(dataIni()).hasSection(s("Pricing")));
    EXPECT_TRUE(settings::readTimerDefinitions(dataIni()).isEmpty());

    auto dialog = open();
    addRow(*dialog, "Tariffs", {s("Name"), s("Price")}, {s("Students"), s("1.5")});
    addRow(*dialog, "Tariffs", {s("Name"), s("Price")}, {s("Night"), s("1")});
    // "students" replaces "Students" regardless of case, which leaves two tariffs with the price
    // 1.25.
    addRow(*dialog, "Tariffs", {s("Name"), s("Price")}, {s("students"), s("1.25")});
    addRow(*dialog, "Timers", {s("Name"), s("Price"), s("Minimum")},
           {s("Pool table"), s("6"), s("2")});
    ASSERT_TRUE(dialog->apply());

    const sessions::CustomTariff* students = runtime->tariffs().CustomPriceByName(s("students"));
    ASSERT_NE(students, nullptr);
    EXPECT_DOUBLE_EQ(students->Price, 1.25);
    EXPECT_EQ(runtime->tariffs().CustomPricing().size(), 2);
    EXPECT_EQ(settings::readTimerDefinitions(dataIni()),
              (QList<settings::TimerDefinition>{{s("Pool table"), 6, 2}}));
}

// The worked example of hour-of-day pricing, set up in the dialog: 3.00 an hour in steps
// of 0.25, 20 % off from 12:00; 150 minutes up to 14:20 cost 3.00 + 2.40 + 1.50, rounded.
TEST_F(OptionsPricingTest, TheHourTableIsWrittenAndTheNextPriceUsesIt) {
    // A 150-minute session, which started at 11:50 by the manual clock.
    sessions::TVornClient& pc = session(150);
    auto dialog = open();
    type(*dialog, s("HourPrice"), s("3"));
    type(*dialog, s("RoundBy"), s("0.25"));
    type(*dialog, s("PriceByTime"), s("true"));
    type(*dialog, s("Hour12"), s("20"));
    ASSERT_TRUE(dialog->apply());

    const sessions::DiscountTables& tables = runtime->discounts();
    // The key comes from hourKey so the test does not hard-code the key's text.
    EXPECT_EQ(platform::IniFile(dataIni()).readInteger(s("PricingByTime"), tables.hourKey(12)), 20);
    // 3.00 + 2.40 + 1.50 = 6.90, and a rounding step of 0.25 gives 7.00.
    EXPECT_DOUBLE_EQ(sessions::CalcPrice(pc, runtime->pricingContext()), 7.00);
}

TEST_F(OptionsPricingTest, TheDayTableIsWrittenAndTheNextPriceUsesIt) {
    // One hour at 3.00 with 50 % off on Saturday gives 1.50. No rounding step is set here.
    sessions::TVornClient& pc = session(60);
    auto dialog = open();
    type(*dialog, s("HourPrice"), s("3"));
    type(*dialog, s("PriceByDay"), s("true"));
    type(*dialog, s("Day6"), s("50")); // the clock's Saturday
    type(*dialog, s("Day5"), s("10")); // Friday: not today
    ASSERT_TRUE(dialog->apply());

    const sessions::DiscountTables& tables = runtime->discounts();
    EXPECT_EQ(platform::IniFile(dataIni()).readInteger(s("PricingByDay"), tables.dayKey(6)), 50);
    EXPECT_DOUBLE_EQ(sessions::CalcPrice(pc, runtime->pricingContext()), 1.50);

    // The reopened dialog shows the table as stored.
    auto reopened = open();
    EXPECT_EQ(valueOf(*reopened, s("Day6")), s("50"));
    // A day never typed reads back as 0.
    EXPECT_EQ(valueOf(*reopened, s("Day7")), s("0"));
}

} // namespace
