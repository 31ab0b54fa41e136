/*
 * Tests the system log page on a real database filled through desk::SystemLog under a manual
 * clock, with one entry on each of three consecutive days and every page built to start on the
 * second day. The page runs no query until shown and narrows its rows to the range of its two
 * pickers. "Show All" lists every entry, and hiding the page closes the query and empties the
 * rows. While automatic logging is off, only "Show All" lists anything.
 */
#include "db/database.h"
#include "desk/system_log.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "ui/system_log_page.h"

#include <gtest/gtest.h>

using namespace lanora;

namespace {

class SystemLogPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        db.open();
        // One entry on each of three days.
        for (int day : {1, 2, 3}) {
            // Each entry is stamped at 10:00 on 1, 2 and 3 May, so a one-day range in the pickers
            // matches exactly one entry.
            clock.set(platform::toTDateTime(QDateTime(QDate(2024, 5, day), QTime(10, 0))));
            writer.Logyaz(QStringLiteral("Day"), QStringLiteral("entry %1").arg(day));
        }
    }
    // Reads column 3 of each row, where the entry text lands; column 2 holds the first argument of
    // Logyaz.
    QStringList shown(const ui::SystemLogPage& page) const {
        QStringList out;
        for (int r = 0; r < page.rows().rowCount(); ++r)
            out << page.rows().item(r, 3)->text();
        return out;
    }

    test::TempHome home;
    db::Database db{home.file(QStringLiteral("Db/lanora.db"))};
    test::ManualClock clock;
    bool autoLog = true;
    // The logging switch reads autoLog, the same flag the pages are given, so one assignment turns
    // logging off for both.
    desk::SystemLog writer{db, clock, [this] { return autoLog; }, [](int) {}};
};

TEST_F(SystemLogPageTest, PickersShowAllAndHiding) {
    ui::SystemLogPage page(
        db, [this] { return autoLog; }, QDate(2024, 5, 2));
    EXPECT_FALSE(page.query().isOpen()); // nothing runs until the page is shown
    page.show();
    EXPECT_EQ(shown(page), QStringList{QStringLiteral("entry 2")});
    EXPECT_EQ(page.rows().item(0, 2)->text(), QStringLiteral("Day"));

    struct Case {
        QDate from, to;
        QStringList entries;
    };
    const Case cases[] = {
        {QDate(2024, 5, 1),
         QDate(2024, 5, 2),
         {QStringLiteral("entry 1"), QStringLiteral("entry 2")}},
        {QDate(2024, 5, 3), QDate(2024, 5, 3), {QStringLiteral("entry 3")}},
        {QDate(2024, 5, 3), QDate(2024, 5, 1), {}}, // from after to
    };
    for (const Case& c : cases) {
        page.fromPicker().setDate(c.from);
        page.toPicker().setDate(c.to);
        EXPECT_EQ(shown(page), c.entries) << c.from.toString().toStdString();
    }

    page.showAll().click();
    EXPECT_EQ(shown(page).size(), 3);
    // A date change while "Show All" stays checked goes back to the range.
    page.fromPicker().setDate(QDate(2024, 5, 1));
    EXPECT_TRUE(page.showAll().isChecked());
    // The to picker was left at 1 May by the last case, so the range is 1..1 May and only entry 1
    // shows, even with "Show All" still checked.
    EXPECT_EQ(shown(page), QStringList{QStringLiteral("entry 1")});

    page.hide();
    EXPECT_FALSE(page.query().isOpen());
    EXPECT_EQ(page.rows().rowCount(), 0);
    // Stamped at the clock's last time, 3 May, so the 1..1 May range leaves it out when the page
    // reads again.
    writer.Logyaz(QStringLiteral("Day"), QStringLiteral("late entry"));
    page.show(); // the same range again, read anew
    EXPECT_EQ(shown(page), QStringList{QStringLiteral("entry 1")});
}

TEST_F(SystemLogPageTest, WithLoggingOffOnlyShowAllLists) {
    autoLog = false;
    ui::SystemLogPage page(
        db, [this] { return autoLog; }, QDate(2024, 5, 2));
    page.show();
    EXPECT_EQ(page.rows().rowCount(), 0);
    page.showAll().click();
    EXPECT_EQ(page.rows().rowCount(), 3);
    // Unchecking "Show All" goes back to the range, which lists nothing while logging is off.
    page.showAll().click();
    EXPECT_EQ(page.rows().rowCount(), 0);
}

} // namespace
