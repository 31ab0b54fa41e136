/*
 * Tests the session dialogs (prepaid, add time, payment, the operator-call window and the side
 * panel's time controls) by driving their edits, boxes and buttons directly and reading back the
 * text, enabled state and answers. Every fixture derives from SessionDialogs, whose SetUp makes
 * sure a Qt application exists before any widget is built. Most tests walk a table of cases,
 * either through one widget or through a fresh one per case so that state from one case cannot
 * reach the next. The type() helper sends the signal the dialogs treat as operator input, unlike
 * setText alone, which they treat as a program change.
 */
#include "qt_app.h"
#include "sessions/fake_client_owner.h"
#include "sessions/vorn_client.h"
#include "support/text.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_payment.h"
#include "ui/dialog_prepaid.h"
#include "ui/login_request_window.h"
#include "ui/pc_icons.h"
#include "ui/side_panel.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

using lanora::test::s;

// What an operator typing into the edit sets off.
void type(QLineEdit& edit, const QString& text) {
    // Qt's setText never emits textEdited, so the signal is raised by hand; without it the dialogs
    // would handle the change as set by the program rather than typed.
    edit.setText(text);
    Q_EMIT edit.textEdited(text);
}

// Only the three price inputs vary between tests; the cases pass 0 for a minimum or a rounding
// step they want left out.
desk::PrepaidForm prepaid(double hourPrice, double minimalCost, double roundBy) {
    desk::PrepaidForm form;
    form.FType = net::atPrePaid;
    form.HourPrice = hourPrice;
    form.MinimalCost = minimalCost;
    form.RoundBy = roundBy;
    return form;
}

class SessionDialogs : public ::testing::Test {
protected:
    void SetUp() override { test::qtApp(); }
};

TEST_F(SessionDialogs, PrepaidAmountFollowsTheMinutes) {
    // Each case gets a fresh dialog at 2.00 per hour, so the raw amount is 2.00 × minutes / 60 (45
    // gives 1.50, 50 gives 1.67) before the minimum raises it and the step rounds it up.
    struct Case {
        double minimal, roundBy;
        const char* minutes;
        const char* amount;
    } cases[] = {
        {2.00, 0, "45", "2.00"},    // 1.50 is below the minimum
        {1.00, 0.25, "45", "1.50"}, // already on a quarter
        {1.00, 0.25, "50", "1.75"}, // 1.67 rounds up
        {1.00, 0, "", ""},          // an empty edit clears the amount
    };
    for (const Case& c : cases) {
        // The empty list means no packages, and true is the right that also decides whether
        // auto-calculate is shown.
        PrepaidDialog dialog(prepaid(2.00, c.minimal, c.roundBy), {}, true);
        // Plain setText on the minutes is enough to recompute the amount; only the amount edit
        // needs a real typed signal.
        dialog.minutesEdit().setText(s(c.minutes));
        EXPECT_EQ(dialog.amountEdit().text(), s(c.amount)) << c.minutes << " min " << c.minimal;
    }
}

// The amount is converted back into minutes at the hourly rate: 3.00 / 2.00 × 60 = 90 and 2.50 /
// 2.00 × 60 = 75, and the typed amount is never rewritten into the rounded price.
TEST_F(SessionDialogs, PrepaidTypedAmountSetsMinutesAndOkReadsBoth) {
    PrepaidDialog dialog(prepaid(2.00, 0, 0), {}, true);
    type(dialog.amountEdit(), s("3.00"));
    EXPECT_EQ(dialog.minutesEdit().text(), s("90"));
    EXPECT_EQ(dialog.amountEdit().text(), s("3.00")) << "typing is not overwritten";

    // The operator may take less than the computed price.
    type(dialog.amountEdit(), s("2.50"));
    EXPECT_EQ(dialog.minutesEdit().text(), s("75"));
    // The answer is read only after accept, and it takes the typed amount as both amount and
    // total.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer().minutes, 75);
    EXPECT_DOUBLE_EQ(dialog.answer().amount, 2.50);
    EXPECT_DOUBLE_EQ(dialog.answer().total, 2.50);
}

// At a rate of 0, no minutes can be derived from an amount, so the 40 set beforehand are kept
// rather than turned into a division by zero.
TEST_F(SessionDialogs, PrepaidAtRateZeroLeavesTheMinutes) {
    PrepaidDialog dialog(prepaid(0, 0, 0), {}, true);
    dialog.setMinutes(40);
    type(dialog.amountEdit(), s("5.00"));
    EXPECT_EQ(dialog.minutesEdit().text(), s("40"));
}

TEST_F(SessionDialogs, PrepaidWithoutAutoCalculateKeepsTheTypedAmount) {
    PrepaidDialog dialog(prepaid(2.00, 0, 0), {}, true);
    dialog.autoCalculate().setChecked(false);
    dialog.setAmount(7);
    dialog.minutesEdit().setText(s("60"));
    EXPECT_EQ(dialog.amountEdit().text(), s("7.00"));
    type(dialog.amountEdit(), s("1.00"));
    EXPECT_EQ(dialog.minutesEdit().text(), s("60"));
}

// isVisible only reports true once the dialog is shown, hence show() in every case; the header
// follows the account type, while the title is the same for all three.
TEST_F(SessionDialogs, PrepaidHeaderAndAutoCalculateByTypeAndRight) {
    struct Case {
        net::TAccountType type;
        bool right;
        const char* header;
        bool autoShown;
    } cases[] = {
        {net::atPrePaid, true, "Prepaid", true},
        {net::atPrePaid, false, "Prepaid", false},
        {net::atAnonLimited, true, "Play and Pay", false},
    };
    for (const Case& c : cases) {
        desk::PrepaidForm form = prepaid(2, 0, 0);
        form.FType = c.type;
        PrepaidDialog dialog(form, {}, c.right);
        dialog.show();
        EXPECT_EQ(dialog.header(), s(c.header));
        EXPECT_EQ(dialog.autoCalculate().isVisible(), c.autoShown) << c.header << c.right;
        EXPECT_EQ(dialog.windowTitle(), s("Time Limited"));
    }
}

// With custom pricing, picking a cost moves the minutes box to the same index, which reads
// "minutes + bonus"; the answer counts 120 + 30 = 150 minutes at the package price of 3.5.
TEST_F(SessionDialogs, PrepaidPackagesMoveTogetherAndSettleWithTheBonus) {
    desk::PrepaidForm form = prepaid(2, 0, 0);
    form.FPricingType = net::poCustom;
    const QList<sessions::TPrepaid> packages{{60, 0, 2.0}, {120, 30, 3.5}};
    PrepaidDialog dialog(form, packages, true);
    dialog.packageCosts().setCurrentIndex(1);
    EXPECT_EQ(dialog.packageMinutes().currentIndex(), 1);
    EXPECT_EQ(dialog.packageMinutes().currentText(), s("120 + 30"));
    dialog.accept();
    EXPECT_EQ(dialog.answer().minutes, 150);
    EXPECT_DOUBLE_EQ(dialog.answer().amount, 3.5);
    EXPECT_EQ(dialog.answer().pricingType, net::poCustom);
}

// The form bills 3.00 per hour with a used time of 30 minutes; the dialog reports refusals through
// the callback instead of a message box.
class AddTimeDialogTest : public SessionDialogs {
protected:
    desk::AddTimeForm form() const {
        desk::AddTimeForm f;
        f.FType = net::atPrePaid;
        f.FHourly = 3.00;
        f.MinTime = 30;
        return f;
    }
    QStringList errors;
    // The lambda captures the fixture, which outlives every dialog built in a test, so errors
    // collects each message in order.
    std::function<void(const QString&)> record = [this](const QString& e) { errors << e; };
};

// One dialog serves every case, so each refusal must put the edit back to the used time of 30;
// below 30, 0 and empty are refused with one message, 30 and more pass, and a negative count
// passes as time taken away.
TEST_F(AddTimeDialogTest, MinutesBelowUsedTimeAreRefusedAndRestored) {
    AddTimeDialog dialog(form(), {}, s("Guest"), record);
    EXPECT_EQ(dialog.windowTitle(), s("Add Time - Guest"));
    struct Case {
        const char* typed;
        bool accepted;
        const char* after;
    } cases[] = {
        {"10", false, "30"}, {"0", false, "30"},   {"", false, "30"}, {"30", true, "30"},
        {"45", true, "45"},  {"-15", true, "-15"}, // negative minutes remove time
    };
    for (const Case& c : cases) {
        errors.clear();
        dialog.minutesEdit().setText(s(c.typed));
        EXPECT_EQ(dialog.checkMinutes(), c.accepted) << c.typed;
        EXPECT_EQ(dialog.minutesEdit().text(), s(c.after)) << c.typed;
        EXPECT_EQ(errors, c.accepted ? QStringList{}
                                     : QStringList{s("Time rights must be greater than used time")})
            << c.typed;
    }
}

// "-" is not a number, so accept leaves the result unset and reports exactly one error.
TEST_F(AddTimeDialogTest, OkRefusesTooFewMinutesAndSettlesTheDebt) {
    AddTimeDialog dialog(form(), {}, s("Guest"), record);
    dialog.minutesEdit().setText(s("-"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors.size(), 1);

    // 60 minutes at 3.00 per hour prices at 3.00; typing 2.00 converts back to 2.00 / 3.00 × 60 =
    // 40 minutes, and that answer leaves a debt of 0.
    dialog.minutesEdit().setText(s("60"));
    EXPECT_EQ(dialog.amountEdit().text(), s("3.00"));
    type(dialog.amountEdit(), s("2.00"));
    EXPECT_EQ(dialog.minutesEdit().text(), s("40"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer().minutes, 40);
    EXPECT_DOUBLE_EQ(desk::AddTimeForm::debt(dialog.answer()), 0);
}

// Shown with no minutes, the dialog starts at the used time of 30; an anonymous limited session
// keeps the amount edit disabled.
TEST_F(AddTimeDialogTest, ShownEmptyStartsAtUsedTimeAndLimitedPlayKeepsTheAmountShut) {
    desk::AddTimeForm f = form();
    f.FType = net::atAnonLimited;
    AddTimeDialog dialog(f, {}, s("Guest"), record);
    dialog.show();
    EXPECT_EQ(dialog.minutesEdit().text(), s("30"));
    EXPECT_FALSE(dialog.amountEdit().isEnabled());

    // A value set before show is kept rather than replaced by the used time.
    AddTimeDialog prefilled(form(), {}, s("Guest"), record);
    prefilled.setMinutes(90);
    prefilled.show();
    EXPECT_EQ(prefilled.minutesEdit().text(), s("90"));
}

// The client is declared after owner because it holds it by reference, so it is built after the
// owner and destroyed before it.
class PaymentDialogTest : public SessionDialogs {
protected:
    void SetUp() override {
        SessionDialogs::SetUp();
        client.setHost(s("PC07"));
        client.setUser(s("Guest"));
        currency.Symbol = s("$");
        currency.Decimal = QLatin1Char('.');
        currency.Thousands = QLatin1Char(',');
    }
    test::FakeClientOwner owner;
    sessions::TVornClient client{owner};
    net::TCurrencyInfo currency;
};

// paymentDue(10.00, 0, 18) adds 18% VAT, giving 11.80, which is prefilled as the collected amount;
// the remaining debt is 11.80 minus what is collected.
TEST_F(PaymentDialogTest, RemainingDebtFollowsTheCollectedAmount) {
    PaymentOptions options;
    options.vatPercent = 18;
    const desk::PaymentDue due = desk::paymentDue(10.00, 0, 18);
    PaymentDialog dialog(client, due, currency, options);
    EXPECT_EQ(dialog.windowTitle(), s("Payment: PC07"));
    EXPECT_EQ(dialog.vatCaption(), s("VAT 18%"));
    EXPECT_TRUE(dialog.value(s("User")).startsWith(s(":  Guest")));
    EXPECT_EQ(dialog.collectEdit().text(), s("11.80"));
    struct Case {
        const char* collected;
        const char* remaining;
    } cases[] = {{"11.80", "0.00"}, {"10.00", "1.80"}, {"", "11.80"}, {"12,5", "-0.70"}};
    for (const Case& c : cases) {
        type(dialog.collectEdit(), s(c.collected));
        EXPECT_EQ(dialog.remainingDebtText(), s(c.remaining)) << c.collected;
    }
}

// The two boxes clear each other: after() follows whichever is checked, and unchecking the
// shutdown leaves neither, because checking it already cleared the reboot.
TEST_F(PaymentDialogTest, RebootAndShutdownExcludeEachOther) {
    PaymentOptions options;
    options.reboot = true;
    options.shutdown = true; // both set: the reboot wins
    PaymentDialog dialog(client, desk::paymentDue(5, 0, 0), currency, options);
    EXPECT_EQ(dialog.after(), desk::AfterPayment::Reboot);
    EXPECT_FALSE(dialog.shutdownClient().isChecked());
    dialog.shutdownClient().setChecked(true);
    EXPECT_FALSE(dialog.rebootClient().isChecked());
    EXPECT_EQ(dialog.after(), desk::AfterPayment::Shutdown);
    dialog.shutdownClient().setChecked(false);
    EXPECT_EQ(dialog.after(), desk::AfterPayment::Nothing);
}

// A missing receipt right overrides auto-print, hiding the box and leaving it unchecked; with the
// right, the box starts checked.
TEST_F(PaymentDialogTest, ReceiptBoxFollowsAutoPrintUnlessTheRightIsMissing) {
    PaymentOptions options;
    options.printReceipt = true;
    options.receiptAllowed = false;
    PaymentDialog denied(client, desk::paymentDue(5, 0, 0), currency, options);
    denied.show();
    EXPECT_FALSE(denied.printReceipt().isVisible());
    EXPECT_FALSE(denied.printReceipt().isChecked());
    options.receiptAllowed = true;
    PaymentDialog allowed(client, desk::paymentDue(5, 0, 0), currency, options);
    allowed.show();
    EXPECT_TRUE(allowed.printReceipt().isChecked());
}

// callAnswer gives the same mapping from icon and minutes that the window's button follows;
// minutes above 0 on a free PC turn a plain login into a timed one.
TEST_F(SessionDialogs, OperatorCallButtonFollowsThePcIcon) {
    struct Case {
        sessions::TClientIcon icon;
        int minutes;
        const char* button;
        bool enabled;
        const char* time;
        const char* panel;
        CallAnswer answer;
    } cases[] = {
        {icHeld, 0, "Relogin", true, ":   N/A", "Login", CallAnswer::Relogin},
        {icOwed, 0, "Login", false, ":   N/A", "Login", CallAnswer::OpenLogin},
        {icFree, 0, "Login", true, ":   N/A", "Login", CallAnswer::OpenLogin},
        {icFree, 30, "Login", true, ":   30", "Play and Pay", CallAnswer::TimedLogin},
    };
    for (const Case& c : cases) {
        PcIcons icons;
        LoginRequestWindow w(s("PC03"), s("127.0.0.4"), c.icon, c.minutes, icons);
        // The window lives on the stack here, so a delete on close would free it a second time.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w.windowTitle(), s("PC03"));
        EXPECT_EQ(w.objectName(), s("_loginRequest"));
        EXPECT_EQ(w.button().text(), s(c.button)) << int(c.icon);
        EXPECT_EQ(w.button().isEnabled(), c.enabled) << int(c.icon);
        EXPECT_EQ(w.timeText(), s(c.time));
        EXPECT_EQ(w.panelText(), s(c.panel));
        EXPECT_EQ(callAnswer(c.icon, c.minutes), c.answer) << int(c.icon) << " " << c.minutes;
    }
}

// LoginRequests keeps one window per host, so a second open for PC01 returns null while the first
// is alive; pressing the button reports the host and its minutes, here "PC01" + "15".
TEST_F(SessionDialogs, OneOperatorCallPerPcAndPressingAnswersAndCloses) {
    QStringList answered;
    LoginRequests requests(
        [&](const QString& host, int minutes) { answered << host + QString::number(minutes); });
    LoginRequestWindow* first = requests.open(s("PC01"), s("ip"), icFree, 15, {25, 25});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(requests.open(s("PC01"), s("ip"), icFree, 0, {}), nullptr);
    EXPECT_NE(requests.open(s("PC02"), s("ip"), icFree, 0, {}), nullptr);

    first->button().click();
    // Closing only queues the deletion, so the deferred deletes are flushed before the registry is
    // expected to have dropped the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answered, QStringList{s("PC0115")});
    EXPECT_EQ(requests.window(s("PC01")), nullptr) << "closed and freed";
    EXPECT_NE(requests.open(s("PC01"), s("ip"), icFree, 0, {}), nullptr)
        << "a new call opens again";
}

class SidePanelTest : public SessionDialogs {
protected:
    test::FakeClientOwner owner;
    net::TCurrencyInfo currency;
};

// The flags give the enabled state of the plus controls, the limit button and the convert button
// for one selected session; they depend on state, account type, pricing type, price owed and
// client version.
TEST_F(SidePanelTest, TimeControlsFollowTheOneSelectedSession) {
    struct Case {
        net::TClientState state;
        net::TAccountType type;
        net::TPricingType pricing;
        double price;
        const char* version;
        bool plus, limit, convert;
    } cases[] = {
        {csRunning, net::atAnonymous, net::poStandard, 0, "4.0", false, true, false},
        {csRunning, net::atGame, net::poStandard, 0, "4.0", false, true, false},
        {csRunning, net::atPrePaid, net::poStandard, 0, "4.0", true, false, true},
        {csRunning, net::atAnonLimited, net::poStandard, 0, "3.4", true, false, true},
        {csRunning, net::atPrePaid, net::poStandard, 0, "3.3", false, false,
         false}, // not above "3.3"
        {csRunning, net::atPrePaid, net::poCustom, 0, "4.0", false, false, false},
        // A custom tariff's prepaid time gets more time but cannot run open.
        {csRunning, net::atCustomPrepaid, net::poStandard, 0, "4.0", true, false, false},
        {csRunning, net::atMember, net::poStandard, 0, "4.0", false, false, false},
        {csFree, net::atNull, net::poStandard, 0, "4.0", true, false, false},
        {csFree, net::atAnonymous, net::poStandard, 0, "4.0", true, false, false},
        {csFree, net::atAnonymous, net::poStandard, 2.5, "4.0", false, false, false}, // owes money
        {csFree, net::atAnonLimited, net::poStandard, 1, "4.0", false, false, false},
        {csFree, net::atPrePaidGame, net::poStandard, 1, "4.0", true, false, false},
        {csFree, net::atMember, net::poStandard, 0, "4.0", false, false, false},
        {csPaused, net::atAnonymous, net::poStandard, 0, "4.0", false, false, false},
    };
    SidePanel panel(currency);
    for (const Case& c : cases) {
        // A new client per case keeps the status, type, price and version set for an earlier case
        // from carrying over.
        sessions::TVornClient client(owner);
        client.setStatus(c.state);
        client.setAccountType(c.type);
        client.setPricingType(c.pricing);
        client.setPrice(c.price);
        client.setVersion(s(c.version));
        panel.enableTimeControls({&client});
        const auto where = testing::Message() << "state " << int(c.state) << " type " << int(c.type)
                                              << " price " << c.price << " v" << c.version;
        EXPECT_EQ(panel.plusButton().isEnabled(), c.plus) << where;
        EXPECT_EQ(panel.plusMinutes().isEnabled(), c.plus) << where;
        EXPECT_EQ(panel.limitButton().isEnabled(), c.limit) << where;
        EXPECT_EQ(panel.convertButton().isEnabled(), c.convert) << where;
    }
}

// The same session that enables the limit button on its own disables it once a second session is
// selected with it.
TEST_F(SidePanelTest, TwoSelectedDisableEveryTimeControl) {
    SidePanel panel(currency);
    sessions::TVornClient a(owner), b(owner);
    for (auto* c : {&a, &b}) {
        c->setStatus(csRunning);
        c->setAccountType(net::atAnonymous);
    }
    panel.enableTimeControls({&a});
    ASSERT_TRUE(panel.limitButton().isEnabled());
    panel.enableTimeControls({&a, &b});
    EXPECT_FALSE(panel.limitButton().isEnabled());
    EXPECT_FALSE(panel.plusButton().isEnabled());
    EXPECT_FALSE(panel.convertButton().isEnabled());
}

// Nine quick times fill buttons 0 to 8, each labelled with its minutes and emitting them through
// quickTime.
TEST_F(SidePanelTest, QuickButtonsAndPlusAskForTheirMinutes) {
    SidePanel panel(currency);
    panel.setQuickTimes({5, 15, 30, 45, 60, 90, 120, 180, 300});
    QList<int> asked;
    QObject::connect(&panel, &SidePanel::quickTime, [&](int m) { asked << m; });
    panel.quickButton(0).click();
    panel.quickButton(8).click();
    EXPECT_EQ(panel.quickButton(8).text(), s("300"));
    // No session is given to the panel here, so the plus button is enabled by hand to reach its
    // click handler.
    panel.plusButton().setEnabled(true);
    panel.plusButton().click(); // an empty box asks for nothing
    panel.plusMinutes().setValue(25);
    // A plus of 0 emits nothing; a click with 25 emits 25 and resets the box to 0.
    panel.plusButton().click();
    EXPECT_EQ(asked, (QList<int>{5, 300, 25}));
    EXPECT_EQ(panel.plusMinutes().value(), 0);
}

} // namespace
