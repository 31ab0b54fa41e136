/*
 * Tests data kept beside the plain settings values. The bad-word list lives in a text file under
 * Data, and its closing options live in the registry. SetBadList sorts the list and writes both
 * the file and the options, while LoadBadList reads only the file, so the options come back
 * through LoadSettings. Column widths are kept in the registry for each form and control.
 */
#include "platform/registry.h"
#include "settings/column_widths.h"
#include "settings/data_files.h"
#include "settings/settings_store.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::settings;
using platform::RegRoot;

TEST(BadWords, SetBadListSortsSavesTheFileAndItsOptions) {
    test::TempHome home;
    platform::Registry reg(home.file(platform::files::Registry));
    test::ManualClock clock;
    SettingsStore store(reg, home.home(), clock);

    // The message has a non-ASCII letter so the test checks that it survives the registry round
    // trip.
    ASSERT_TRUE(
        store.SetBadList({QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("beta")},
                         QStringLiteral("Closed: ümlaut"), true, true));
    const QStringList sorted{QStringLiteral("Alpha"), QStringLiteral("beta"),
                             QStringLiteral("zeta")};
    EXPECT_EQ(store.server().BadList, sorted);
    EXPECT_TRUE(store.server().AutoClose);

    // A new store over the same registry and home takes the list from the file and the flags and
    // message from LoadSettings.
    SettingsStore next(reg, home.home(), clock);
    next.LoadBadList();
    EXPECT_EQ(next.server().BadList, sorted);
    ASSERT_FALSE(next.LoadSettings());
    EXPECT_TRUE(next.server().AutoClose);
    EXPECT_TRUE(next.server().ShowCloseMsg);
    EXPECT_EQ(next.server().AutoMsg, QStringLiteral("Closed: ümlaut"));
}

TEST(BadWords, HandWrittenFileIsReadAndSorted) {
    test::TempHome home;
    QFile f(home.file(QStringLiteral("Data/badwords.txt")));
    ASSERT_TRUE(home.home().ensureExists());
    platform::Registry reg(home.file(platform::files::Registry));
    test::ManualClock clock;
    SettingsStore store(reg, home.home(), clock);
    store.LoadBadList(); // missing file: nothing
    EXPECT_TRUE(store.server().BadList.isEmpty());

    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Data"))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CRLF and LF line ends, an empty line, a blank-only line and a padded word: lines are
    // trimmed, empty ones dropped, and the rest sorted, so "Eggs" comes before "spam".
    f.write("spam\r\n\r\n  Eggs \r\n   \n");
    f.close();
    store.LoadBadList();
    EXPECT_EQ(store.server().BadList,
              (QStringList{QStringLiteral("Eggs"), QStringLiteral("spam")}));
}

// Widths are saved under the form, the host kind and the control, one value per column index.
// restore returns only the indexes below the column count it is given (three saved, two asked
// gives columns 0 and 1), a larger count returns just what was saved, and another form sees
// nothing.
TEST(ColumnWidths, SavedWidthsComeBackWithinTheControlsColumns) {
    test::TempHome home;
    platform::Registry reg(home.file(platform::files::Registry));
    ColumnWidths main(reg, QStringLiteral("frmMain"));
    ASSERT_TRUE(main.save(ColumnHost::List, QStringLiteral("lvClients"), {120, 60, 75}));
    ASSERT_TRUE(main.save(ColumnHost::Grid, QStringLiteral("gridCash"), {40}));

    EXPECT_TRUE(reg.valueExists(
        RegRoot::LocalMachine,
        QStringLiteral("Software\\Lanora\\Server\\Settings\\Windows\\frmMain\\Lists\\lvClients"),
        QStringLiteral("2")));
    EXPECT_EQ(main.controls(ColumnHost::List), QStringList{QStringLiteral("lvClients")});
    EXPECT_EQ(main.restore(ColumnHost::List, QStringLiteral("lvClients"), 2),
              (QMap<int, int>{{0, 120}, {1, 60}}));
    EXPECT_EQ(main.restore(ColumnHost::Grid, QStringLiteral("gridCash"), 5),
              (QMap<int, int>{{0, 40}}));
    EXPECT_TRUE(ColumnWidths(reg, QStringLiteral("frmOptions"))
                    .restore(ColumnHost::List, QStringLiteral("lvClients"), 3)
                    .isEmpty());
}
