/*
 * Drives the timers page of a started server through its own methods and checks its rows, panels
 * and dialogs and the Transactions and Orders tables. The fixture sends every question, error,
 * dialog and sound from the page through a prompt that writes them into said and dialogs; answer
 * decides questions, and fill decides dialogs, with no fill counting as cancel. Time moves only
 * when runFor advances the shared clock and then ticks the timers, so each price follows from
 * whole minutes: 31 minutes of Pool at 6.00 an hour is 3.10, rounded up to 3.50. start() chooses a
 * timer, presses Start and returns the id of the timer it added.
 */
#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "platform/money.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "settings/timer_definitions.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/dialog_payment.h"
#include "ui/timers/timers_page.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace lanora;
using platform::toCurrency;
using test::s;

namespace {

// The page of a started server whose timers are "Pool" (6.00 an hour, at least 2.00) and
// "Darts" (4.00), money rounded up to 0.50, with COLA (2.50) in the catalogue. Questions are
// answered with `answer`, dialogs filled by `fill` (none: cancelled); everything said is
// written down.
class TimersPageTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        // Makes sure the application object exists before any widget is built.
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        // Amounts round up to the next multiple of 0.50, e.g. 3.10 becomes 3.50.
        runtime->timers().setRoundBy(0.50);
        // Pool has a 2.00 minimum and Darts none; the minimum lifts short runs, so 4 minutes of
        // Pool, 0.40, is charged 2.00.
        ASSERT_TRUE(
            settings::writeTimerDefinitions(runtime->home().file(platform::files::DataIni),
                                            {{s("Pool"), 6.00, 2.00}, {s("Darts"), 4.00, 0}}));
        // COLA costs 2.50 and has barcode 5449, so an order can name it either way.
        desk::CafeCatalogue{runtime->database()}.AddCafeItem({s("COLA"), 2.50, 10, s("5449")});
        page = std::make_unique<ui::TimersPage>(*runtime);
        ui::TimersPrompt prompt;
        prompt.ask = [this](const QString& q) {
            said << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        // Each dialog's title is recorded before fill answers it; without fill the dialog counts
        // as rejected.
        prompt.exec = [this](QDialog& dialog) {
            dialogs << dialog.windowTitle();
            return fill ? fill(dialog) : false;
        };
        prompt.sound = [this] { said << s("sound"); };
        page->setPrompt(prompt);
    }
    void TearDown() override {
        // The page is released before the runtime it was built from.
        page.reset();
        runtime.reset();
    }

    void choose(const char* timer) {
        // findText gives -1 for an unknown name, which leaves no timer chosen.
        page->timerBox().setCurrentIndex(page->timerBox().findText(s(timer)));
    }
    // Starts a timer as the operator does; a prepaid one is paid in full.
    QString start(const char* timer, int prepaidMinutes = 0) {
        choose(timer);
        // Zero minutes means open-ended: prepaid is unchecked and the period stays 0.
        page->prepaidBox().setChecked(prepaidMinutes > 0);
        page->periodBox().setValue(prepaidMinutes);
        // Any dialog this Start opens, such as the prepaid payment, is accepted; fill is cleared
        // afterwards, so later dialogs are cancelled unless a test sets fill again.
        fill = [](QDialog&) { return true; };
        const int before = runtime->timers().Count();
        page->Start();
        fill = nullptr;
        // The new timer is taken to be the last item; if Start refused, the count is unchanged and
        // the id comes back empty.
        return runtime->timers().Count() > before
                   ? runtime->timers().Items(runtime->timers().Count() - 1).Section()
                   : QString();
    }
    void select(const QString& id) { page->list().selectRow(page->rowOf(id)); }
    QString cell(const QString& id, int column) {
        return page->list().item(page->rowOf(id), column)->text();
    }
    QString money(double amount) {
        // Formats with the hub's currency, so the result matches the page's own cells.
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
    void runFor(int seconds) {
        // Advancing the clock alone changes nothing; Tick makes the timers and the page catch up.
        clock.advanceSeconds(seconds);
        runtime->timers().Tick();
    }
    QList<QSqlRecord> rows() {
        return runtime->database().rows(s("select * from Transactions order by DID"));
    }
    // Money fields hold integer currency units, so they are compared with toCurrency values.
    static qint64 amount(const QSqlRecord& row, const char* field) {
        return row.value(s(field)).toLongLong();
    }

    std::unique_ptr<ui::TimersPage> page;
    QStringList said, dialogs;
    bool answer = true;
    std::function<bool(QDialog&)> fill;
};

TEST_F(TimersPageTest, StartsOpenEndedAndPrepaidTimers) {
    // Nothing chosen, then a prepaid timer without minutes: refused with the reason.
    page->Start();
    choose("Pool");
    // Choosing Pool fills in its hourly price of 6.00; both sides go through toCurrency, so
    // integers are compared.
    EXPECT_EQ(toCurrency(page->hourPriceBox().value()), toCurrency(6.00));
    page->prepaidBox().setChecked(true);
    // Checking prepaid enables the period box, but it still holds 0, which causes the second
    // error.
    EXPECT_TRUE(page->periodBox().isEnabled());
    page->Start();
    EXPECT_EQ(said, (QStringList{s("error: Please select a Timer."),
                                 s("error: Please enter the time period.")}));
    EXPECT_EQ(runtime->timers().Count(), 0);

    const QString open = start("Pool");
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(cell(open, 0), s("Pool"));
    // The fake clock starts at 12:00:00.
    EXPECT_EQ(cell(open, ui::TimersPage::StartColumn), s("12:00:00"));
    EXPECT_TRUE(rows().isEmpty()); // an open-ended timer is paid when it ends

    // The prepaid half hour at 4.00 an hour is 2.00, paid before it runs.
    choose("Darts");
    page->prepaidBox().setChecked(true);
    page->periodBox().setValue(30);
    QString total;
    fill = [&](QDialog& d) {
        total = dynamic_cast<ui::PaymentDialog&>(d).collectEdit().text();
        return true;
    };
    // 30 minutes at 4.00 an hour is 2.00, the amount offered in the payment dialog's collect
    // field.
    page->Start();
    EXPECT_EQ(dialogs.last(), s("Payment: Darts"));
    EXPECT_EQ(total, s("2.00"));
    ASSERT_EQ(runtime->timers().Count(), 2);
    const QString prepaid = runtime->timers().Items(1).Section();
    EXPECT_EQ(cell(prepaid, ui::TimersPage::EndColumn), s("12:30:00"));
    // A prepaid row shows its end time, 12:30:00, and no running price.
    EXPECT_EQ(cell(prepaid, ui::TimersPage::PriceColumn), QString());
    const auto all = rows();
    ASSERT_EQ(all.size(), 1);
    // The payment is booked at start as a single Timer transaction of 2.00.
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), desk::op::Timer);
    EXPECT_EQ(amount(all[0], "DCost"), toCurrency(2.00));

    // A dialog cancelled starts nothing.
    fill = nullptr;
    // Darts with 30 prepaid minutes is still set; with fill null the payment dialog is cancelled
    // and no third timer starts.
    page->Start();
    EXPECT_EQ(runtime->timers().Count(), 2);
}

TEST_F(TimersPageTest, TheRowFollowsTheTimersClock) {
    const QString open = start("Pool");
    // Darts is prepaid for 10 minutes and paid through start's accepting fill.
    const QString prepaid = start("Darts", 10);
    select(open);
    // 4 minutes of Pool: 6.00 × 4 / 60 = 0.40.
    runFor(4 * 60);
    // 0.40 is below the step and below the minimum: 2.00.
    EXPECT_EQ(cell(open, ui::TimersPage::PriceColumn), money(2.00));
    EXPECT_EQ(cell(open, ui::TimersPage::UsedColumn), s("00:04:00"));
    // panel(3) shows the price of the selected timer.
    EXPECT_EQ(page->panel(3), money(2.00));
    // Now 31 minutes in: 6.00 × 31 / 60 = 3.10.
    runFor(27 * 60);
    EXPECT_EQ(cell(open, ui::TimersPage::PriceColumn), money(3.50)); // 3.10 rounded up
    // panel(1) shows the used time of the selected timer.
    EXPECT_EQ(page->panel(1), s("00:31:00"));
    // The prepaid timer ended at its tenth minute: the row stays, stopped, until "Refresh".
    EXPECT_EQ(cell(prepaid, ui::TimersPage::StatusColumn), s("Stopped"));
    EXPECT_EQ(cell(open, ui::TimersPage::StatusColumn), s("Running"));
    // Refresh drops the stopped row and keeps only the running Pool.
    page->Refresh();
    EXPECT_EQ(page->rowOf(prepaid), -1);
    EXPECT_EQ(page->list().rowCount(), 1);
}

TEST_F(TimersPageTest, AnOrderBelongsToTheSelectedTimerAlone) {
    // Started in the same second: each keeps its own lines.
    const QString first = start("Pool");
    const QString second = start("Darts");
    // Ids differ even when the start seconds match, so each timer's orders stay separate.
    ASSERT_NE(first, second);
    select(first);
    ui::TimerOrders& orders = page->orders();
    orders.itemBox().setEditText(s("5449")); // the barcode books the catalogue name
    // Two at 2.50 make the 5.00 total.
    orders.quantityBox().setValue(2);
    orders.Add();
    EXPECT_EQ(orders.lines().rowCount(), 1);
    EXPECT_EQ(orders.lines().item(0, 0)->text(), s("COLA"));
    EXPECT_EQ(orders.totalLabel().text(), s("Total: ") + money(5.00));
    EXPECT_EQ(orders.quantityBox().value(), 1); // reset for the next line

    const auto lines = runtime->database().rows(s("select DUser, DItem, DType, DQty from Orders"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value(s("DUser")).toString(),
              runtime->timers().GetFromID(first)->OrderOwner());
    EXPECT_EQ(lines[0].value(s("DType")).toInt(), desk::ordertype::Timer);

    select(second);
    // The order list follows the selection; the second timer has no lines.
    EXPECT_EQ(orders.lines().rowCount(), 0);
    orders.itemBox().setEditText(s("free text")); // neither in the catalogue nor priced
    orders.Add();
    // Text that matches no catalogue name or barcode adds no line.
    EXPECT_EQ(orders.lines().rowCount(), 0);

    select(first);
    orders.lines().selectRow(0);
    // Deleting the selected line removes it from the grid and from Orders.
    orders.Delete();
    EXPECT_EQ(orders.lines().rowCount(), 0);
    EXPECT_TRUE(runtime->database().rows(s("select DID from Orders")).isEmpty());
}

TEST_F(TimersPageTest, PayingAnOpenTimerBooksTimeAndCafeteriaAndEndsIt) {
    const QString open = start("Pool");
    select(open);
    page->orders().itemBox().setEditText(s("COLA"));
    // The quantity defaults to 1, so one COLA at 2.50.
    page->orders().Add();
    // 31 minutes: 3.10 rounded up to 3.50.
    runFor(31 * 60);

    answer = false; // "No" leaves it running
    // The confirmation is asked first; answer false keeps the timer running.
    page->Finish();
    EXPECT_EQ(said.last(), s("Are you sure to finish selected Timer?"));
    EXPECT_EQ(runtime->timers().Count(), 1);

    answer = true;
    QString cafeteria;
    fill = [&](QDialog& d) {
        auto& payment = dynamic_cast<ui::PaymentDialog&>(d);
        cafeteria = payment.value(s("Cafeteria"));
        EXPECT_TRUE(payment.rebootClient().isHidden()); // no PC to reboot
        return true;
    };
    page->Finish();
    // The payment dialog shows the cafeteria amount apart from the time.
    EXPECT_EQ(cafeteria, s(":  ") + money(2.50));
    const auto all = rows();
    // Two bookings: the time as a Timer transaction and the cola as a Cafeteria one.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), desk::op::Timer);
    EXPECT_EQ(amount(all[0], "DCost"), toCurrency(3.50)); // the time alone
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), desk::op::Cafeteria);
    EXPECT_EQ(amount(all[1], "DCost"), toCurrency(2.50));
    EXPECT_EQ(runtime->timers().Count(), 0);
    // The paid timer leaves the timers list, but its row stays as Stopped, with payment and adding
    // orders disabled, until Refresh.
    EXPECT_EQ(cell(open, ui::TimersPage::StatusColumn), s("Stopped"));
    EXPECT_FALSE(page->paymentButton().isEnabled());
    EXPECT_FALSE(page->orders().addButton().isEnabled());
    page->Refresh();
    EXPECT_EQ(page->list().rowCount(), 0);
}

TEST_F(TimersPageTest, APrepaidTimerThatEndsShowsTimerExpired) {
    const QString ends = start("Darts", 1);
    // The 30-minute Pool is selected; for a prepaid timer the payment button reads Cancel.
    const QString cancelled = start("Pool", 30);
    select(cancelled);
    EXPECT_EQ(page->paymentButton().text(), s("Cancel"));
    // 61 seconds pass the 1-minute Darts end at 12:01:00 but not the end of Pool.
    runFor(61);
    ASSERT_EQ(page->expiredWindows().size(), 1);
    ui::TimerExpiredWindow* window = page->expiredWindows().first();
    EXPECT_EQ(window->windowTitle(), s("Timer Expired"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->value(s("Timer")), s("Darts"));
    EXPECT_EQ(window->value(s("Start Time")), s("12:00:00"));
    EXPECT_EQ(window->value(s("End Time")), s("12:01:00"));
    // Used time in this window is shown as hours and minutes.
    EXPECT_EQ(window->value(s("Used Time")), s("00:01"));
    EXPECT_EQ(said.last(), s("sound"));
    EXPECT_EQ(cell(ends, ui::TimersPage::StatusColumn), s("Stopped"));

    // Cancelling a prepaid timer without orders takes no payment and shows it too.
    const int rowsBefore = int(rows().size());
    // Finish on the selected Pool cancels it: no payment dialog, no booking, and a second expired
    // window.
    page->Finish();
    // These two dialogs are the prepaid payments from start().
    EXPECT_TRUE(dialogs.size() == 2); // the two prepaid sales, no payment now
    EXPECT_EQ(int(rows().size()), rowsBefore);
    ASSERT_EQ(page->expiredWindows().size(), 2);
    EXPECT_EQ(page->expiredWindows().last()->value(s("Timer")), s("Pool"));
    // Clicking OK schedules the window for deletion; sending the deferred-delete events carries it
    // out, so the list shrinks to one.
    page->expiredWindows().first()->okButton().click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->expiredWindows().size(), 1);
}

TEST_F(TimersPageTest, ATimerThatEndedWhileTheServerWasOffIsShownAtStart) {
    start("Darts", 5);
    const QString open = start("Pool");
    // Releasing the page and then the runtime stands for the server being off.
    page.reset();
    runtime.reset();
    // Ten minutes pass while it is off, so the 5-minute Darts ends in between.
    clock.advanceSeconds(10 * 60);
    // A new runtime on the same home and clock reads the timers back.
    runtime = std::make_unique<desk::ServerRuntime>(test::runtimeOptions(home), clock);
    ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
    page = std::make_unique<ui::TimersPage>(*runtime);
    // The open-ended timer goes on counting; the prepaid one is gone but not unseen.
    EXPECT_EQ(page->list().rowCount(), 1);
    EXPECT_EQ(cell(open, ui::TimersPage::UsedColumn), s("00:10:00"));
    ASSERT_EQ(page->expiredWindows().size(), 1);
    EXPECT_EQ(page->expiredWindows().first()->value(s("Timer")), s("Darts"));
    // Used time is the 5 paid minutes, not the 10 that passed.
    EXPECT_EQ(page->expiredWindows().first()->value(s("Used Time")), s("00:05"));
}

} // namespace
