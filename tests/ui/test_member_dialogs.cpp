/*
 * Checks the member widgets outside the members page. These are picture scaling into a fixed box
 * and its decoding, the collect dialog's prefilled debt and amount parsing, the debt report
 * listing only members who owe, and the main window's members tab and report menu entry. The
 * window fixture creates the Qt application before starting the runtime. It seeds members with a
 * debt so the report has rows to show.
 */
#include "desk/members.h"
#include "operators/cashier.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "support/files.h"
#include "support/started_runtime.h"
#include "support/temp_home.h"
#include "support/text.h"
#include "ui/main_window.h"
#include "ui/members/member_debts_window.h"
#include "ui/members/member_dialogs.h"
#include "ui/members/member_picture.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace lanora;
using test::s;

namespace {

// The stored picture is scaled by its longer side, or by the height when it is not wider than
// high. In a 120x150 box, 600x300 scales by 120/600 to 120x60, 200x400 scales by 150/400 to
// 75x150, and 50x50 scales up by 150/50 to 150x150. Every file holds PNG contents, so only the
// extension differs between accepted and refused names.
TEST(MemberPictureTest, ChosenFilesAreScaledToTheBoxByTheirLongerSide) {
    test::qtApp();
    test::TempHome home;
    const QSize box(120, 150);
    const struct {
        const char* file;
        QSize picture;
        QSize stored; // empty: not taken
    } cases[] = {
        {"wide.png", {600, 300}, {120, 60}},   // landscape: the box's width
        {"tall.JPG", {200, 400}, {75, 150}},   // portrait: the box's height
        {"square.bmp", {50, 50}, {150, 150}},  // not wider than high: the height, enlarged
        {"photo.jpeg", {300, 150}, {120, 60}}, // any of the four kinds, any case
        {"photo.gif", {300, 150}, {}},         // another kind is ignored
        {"photo.png.txt", {300, 150}, {}},
    };
    for (const auto& c : cases) {
        QImage image(c.picture, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const QString file = home.file(s(c.file));
        ASSERT_TRUE(image.save(file, "PNG")); // the contents decide, not the name
        const QByteArray jpeg = ui::pictureForBox(file, box);
        // An empty expected size marks a file whose kind is refused, so only the empty result is
        // checked for it.
        if (c.stored.isEmpty()) {
            EXPECT_TRUE(jpeg.isEmpty()) << c.file;
            continue;
        }
        ASSERT_TRUE(jpeg.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) << c.file;
        const QImage back = ui::decodePicture(jpeg);
        EXPECT_EQ(back.size(), c.stored) << c.file;
        // The source was filled transparent, so a light top-left pixel shows transparency is
        // flattened onto white before encoding.
        EXPECT_GT(qGray(back.pixel(0, 0)), 250) << c.file << ": transparent is white, not black";
    }
    // Bytes that only start like the expected output, with no real picture behind them, give an
    // empty result from loading and a null image from decoding.
    test::writeAll(home.file(s("broken.jpg")), QByteArrayLiteral("\xFF\xD8\xFF not a picture"));
    EXPECT_TRUE(ui::pictureForBox(home.file(s("broken.jpg")), box).isEmpty());
    EXPECT_TRUE(ui::decodePicture(QByteArrayLiteral("\xFF\xD8\xFF junk")).isNull());
}

// The 12.5 debt is offered with two decimals, and the amount box reads a comma as the decimal
// separator, so 7,25 becomes 7.25.
TEST(CollectDialogTest, OffersTheDebtAndReadsTheAmount) {
    test::qtApp();
    ui::CollectDialog dialog(s("anna"), 12.5);
    EXPECT_EQ(dialog.windowTitle(), s("Collect"));
    EXPECT_EQ(dialog.amountEdit().text(), s("12.50"));
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(s("Account: anna"))) << qPrintable(labels.join(s("|")));
    EXPECT_TRUE(labels.contains(s("Enter amount to collect:")));
    dialog.amountEdit().setText(s("7,25"));
    EXPECT_DOUBLE_EQ(dialog.amount(), 7.25);
}

class MemberWindowTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
    }
    // Adds a member with password pw, then adds the given amount to its debt; a negative amount
    // leaves the member in credit.
    void addMember(const char* name, double debt) {
        desk::NewMember m;
        m.UserName = s(name);
        m.Password = s("pw");
        desk::addMember(runtime->database(), runtime->clock(), false, m);
        desk::AddMemberDebt(runtime->database(), s(name), debt);
    }
};

// Only positive debts are listed. anna at 2.5 and carl at 7.25 give a count of 2 and a total of
// 9.75, while bob at zero and dora at -3 are left out.
TEST_F(MemberWindowTest, DebtWindowListsWhoOwesWithCountAndTotal) {
    addMember("anna", 2.5);
    addMember("bob", 0);
    addMember("carl", 7.25);
    addMember("dora", -3); // in credit: owes nothing
    ui::MemberDebtsWindow window(*runtime);
    ASSERT_EQ(window.rows().rowCount(), 2);
    EXPECT_EQ(window.rows().item(0, 0)->text(), s("anna"));
    EXPECT_EQ(window.rows().item(1, 0)->text(), s("carl"));
    // The debt sits in column 8, the last of nine, formatted with the hub's currency just like the
    // total.
    EXPECT_EQ(window.rows().columnCount(), 9);
    EXPECT_EQ(window.rows().horizontalHeaderItem(8)->text(), s("Debt"));
    const QString total = sessions::FormatMoney(9.75, runtime->hub().Currency());
    EXPECT_EQ(window.count().text(), s("   Count: 2"));
    EXPECT_EQ(window.total().text(), s("Total: ") + total + s("   "));
    EXPECT_EQ(window.rows().item(1, 8)->text(),
              sessions::FormatMoney(7.25, runtime->hub().Currency()));
}

TEST_F(MemberWindowTest, TheWindowHasTheMembersPageAndTheDebtReport) {
    ui::MainWindow window(*runtime);
    QTabWidget& pages = window.pages();
    const int members = pages.indexOf(&window.membersPage());
    ASSERT_GE(members, 0);
    EXPECT_EQ(pages.tabText(members), s("Members"));

    QStringList reports;
    for (QAction* item : window.fullReportingMenu()->menu()->actions())
        reports << item->text();
    EXPECT_TRUE(reports.contains(s("Member Debts..."))) << qPrintable(reports.join(s("|")));

    // The window flag "Members" hides the page.
    runtime->cashiers().AddLevel(s("Desk"), qint64(1) << int(operators::Window::Members), 0);
    operators::TCashier op(runtime->cashiers());
    op.setUsername(s("anna"));
    op.setPassword(s("pw"));
    op.setLevel(s("Desk"));
    op.Save();
    // SetCashier re-evaluates tab visibility on each change of cashier, hiding the tab for the
    // Desk level and showing it again for the administrator.
    window.SetCashier(s("anna"), false);
    EXPECT_FALSE(pages.isTabVisible(members));
    window.SetCashier(runtime->cashiers().GetAdmin()->Username(), true);
    EXPECT_TRUE(pages.isTabVisible(members));
}

} // namespace
