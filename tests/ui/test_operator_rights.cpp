/*
 * Checks ui::ApplyOperatorRights, which shows or hides tab pages, menu actions and
 * administrator-only controls from an authenticated cashier's level masks. The fixture wires a
 * two-tab widget, two reporting menus, an options action and a View menu into OperatorControls.
 * operatorWith creates level "L" with the given masks, saves an operator on it, reloads it and
 * calls SetAuth before rights are applied. Mask bits are indexed by the Right and Window enum
 * values.
 */
#include "db/database.h"
#include "operators/cashier_store.h"
#include "qt_app.h"
#include "support/fixtures/cashier_store_fixture.h"
#include "ui/operator_rights.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace lanora;
using operators::Right;
using operators::Window;

namespace {

// The mask bit for enum index i. The 64-bit shift keeps indexes from 32 to 62 in range.
qint64 bit(int i) {
    return qint64(1) << i;
}

class OperatorRightsTest : public ::testing::Test, protected test::CashierStoreFixture {
protected:
    void SetUp() override {
        test::qtApp();
        cashiers.EnsureAdmin();
        // Monitoring is tab 0 and System Log is tab 1, and the page tests rely on that order.
        for (QWidget* page : {&monitoring, &log})
            pages.addTab(page, page == &monitoring ? QStringLiteral("Monitoring")
                                                   : QStringLiteral("System Log"));
        controls.pages = &pages;
        controls.pageWidgets = {{Window::Monitoring, &monitoring}, {Window::SystemLog, &log}};
        controls.fullReporting = full.menuAction();
        controls.limitedReporting = limited.menuAction();
        controls.adminOnly = {&options};
        controls.windowItems = {{Window::View, view.menuAction()}};
    }
    // An operator of a level with these masks, loaded the way an operator is installed.
    std::unique_ptr<operators::TCashier> operatorWith(qint64 restrictions, qint64 windows) {
        // A set window bit hides that window, as the page test shows when the Monitoring bit hides
        // tab 0.
        cashiers.AddLevel(QStringLiteral("L"), windows, restrictions);
        operators::TCashier typed(cashiers);
        typed.setUsername(QStringLiteral("op"));
        typed.setPassword(QStringLiteral("pw"));
        typed.setLevel(QStringLiteral("L"));
        typed.Save();
        auto op = cashiers.GetCashier(QStringLiteral("op"));
        op->SetAuth();
        return op;
    }

    operators::CashierStore& cashiers = *store;
    QTabWidget pages;
    QWidget monitoring, log;
    QMenu full, limited, view;
    QAction options;
    ui::OperatorControls controls;
};

// The full menu shows whenever CheckAllReports is allowed, even with the Reporting window bit set.
// The limited menu appears only when CheckAllReports is denied, transactions are allowed and the
// Reporting window bit is clear.
TEST_F(OperatorRightsTest, ReportingMenuRule) {
    const qint64 checkAll = bit(int(Right::CheckAllReports));
    const qint64 transactions = bit(int(Right::TransactionReport));
    const qint64 reportingWindow = bit(int(Window::Reporting));
    struct Case {
        const char* name;
        qint64 restrictions, windows;
        bool full, limited;
    };
    const Case cases[] = {
        {"no restriction", 0, 0, true, false},
        {"reporting window alone keeps the full menu", 0, reportingWindow, true, false},
        {"all reports denied: the limited one", checkAll, 0, false, true},
        {"and the window hidden: none", checkAll, reportingWindow, false, false},
        {"and transactions denied: none", checkAll | transactions, 0, false, false},
        {"transactions denied alone: full", transactions, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting L each round lets operatorWith create it again with this case's masks. Removing
        // "op" at the end frees the user name for the next round.
        cashiers.DeleteLevel(QStringLiteral("L"));
        const auto op = operatorWith(c.restrictions, c.windows);
        ui::ApplyOperatorRights(*op, controls);
        EXPECT_EQ(controls.fullReporting->isVisible(), c.full);
        EXPECT_EQ(controls.limitedReporting->isVisible(), c.limited);
        EXPECT_FALSE(options.isVisible()); // the options are the administrator's

        // The administrator's level is never read: full menu, whatever the masks.
        const auto admin = cashiers.GetAdmin();
        // The administrator is authenticated the same way before rights apply, and its masks are
        // not consulted.
        admin->SetAuth();
        ui::ApplyOperatorRights(*admin, controls);
        EXPECT_TRUE(controls.fullReporting->isVisible());
        EXPECT_FALSE(controls.limitedReporting->isVisible());
        EXPECT_TRUE(options.isVisible());
        cashiers.RemoveCashier(QStringLiteral("op"));
    }
}

TEST_F(OperatorRightsTest, WindowFlagsHidePagesAndMenusAndTheFirstVisiblePageIsShown) {
    pages.setCurrentIndex(0);
    const auto op = operatorWith(0, bit(int(Window::Monitoring)) | bit(int(Window::View)));
    ui::ApplyOperatorRights(*op, controls);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_TRUE(pages.isTabVisible(1));
    // Hiding tab 0 moves the current page to the first visible tab.
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_FALSE(view.menuAction()->isVisible());

    // A level whose row is gone restricts nothing at the next login.
    cashiers.DeleteLevel(QStringLiteral("L"));
    const auto again = cashiers.GetCashier(QStringLiteral("op"));
    again->SetAuth();
    ui::ApplyOperatorRights(*again, controls);
    EXPECT_TRUE(pages.isTabVisible(0));
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_TRUE(view.menuAction()->isVisible());
}

} // namespace
