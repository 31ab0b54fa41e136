/*
 * Covers the operator login path: the startup loop in desk::startupLogin, the first-run
 * administrator password dialog, the login dialog and the password reminder wizard. The fixture
 * supplies a CashierStore with the administrator ensured. Its prompts record error and info texts
 * into lists instead of showing message boxes, so each test reads what the user would have seen.
 * startupLogin is driven through StartupLoginSteps callbacks, which lets each case script the
 * answers and count how often it asks.
 */
#include "db/database.h"
#include "desk/operator_startup.h"
#include "operators/cashier_store.h"
#include "operators/password_hash.h"
#include "qt_app.h"
#include "support/fixtures/cashier_store_fixture.h"
#include "ui/operator_first_run_dialog.h"
#include "ui/operator_login_dialog.h"
#include "ui/operator_reminder_wizard.h"

#include <gtest/gtest.h>

using namespace lanora;
using operators::LoginResult;

namespace {

class OperatorLoginTest : public ::testing::Test, protected test::CashierStoreFixture {
protected:
    // A Qt application must exist before any dialog is built. EnsureAdmin gives every test an
    // administrator row, which starts with no usable password, as the first-run test asserts.
    void SetUp() override {
        test::qtApp();
        cashiers.EnsureAdmin();
    }
    QString adminName() { return cashiers.GetAdmin()->Username(); }
    // Adds a Desk-level operator whose question is "Pet?". If AddOperator fails, the ASSERT
    // returns only from this helper, and gtest marks the test as failed.
    void addOperator(const QString& name, const QString& password, const QString& answer = {}) {
        operators::TCashier typed(cashiers);
        typed.setUsername(name);
        typed.setPassword(password);
        typed.setLevel(QStringLiteral("Desk"));
        typed.setHintQuestion(QStringLiteral("Pet?"));
        typed.setHintAnswer(answer);
        ASSERT_EQ(cashiers.AddOperator(typed), operators::EditOutcome::Done);
    }
    // Both lambdas capture this, so the returned prompts must not outlive the fixture.
    ui::OperatorPrompts recordingPrompts() {
        return {[this](const QString& t) { errors << t; },
                [this](const QString& t) { infos << t; }};
    }

    // The base fixture is built before members, so store is already set when this reference binds
    // to it.
    operators::CashierStore& cashiers = *store;
    QStringList errors, infos;
};

// Builds a result that can run, carries the given cashier name and is flagged admin only on
// request.
LoginResult ok(const char* name, bool admin = false) {
    return {true, admin, QLatin1String(name)};
}
// A value-initialized result that cannot run and names no cashier. It stands for a failed attempt.
const LoginResult Failed{};

// The three-failures case offers a fourth, successful answer. An ask count of 3 and no result
// prove the loop gives up after the third failure and reports one error text.
TEST_F(OperatorLoginTest, StartupLoginAsksUntilSuccessOrThreeFailures) {
    struct Case {
        const char* name;
        QList<LoginResult> answers;
        int expectedAsks;
        bool runs;
    };
    const Case cases[] = {
        {"first try", {ok("anna")}, 1, true},
        {"third try", {Failed, Failed, ok("anna")}, 3, true},
        {"three failures", {Failed, Failed, Failed, ok("anna")}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        QStringList said;
        desk::StartupLoginSteps steps;
        steps.ensureAdminPassword = [] { return true; };
        // QList::value returns a default, failed LoginResult past the end, so an extra ask would
        // count as a failure instead of reading out of range.
        steps.askLogin = [&] { return c.answers.value(asked++); };
        steps.error = [&](const QString& text) { said << text; };
        const auto result = desk::startupLogin(true, steps);
        EXPECT_EQ(asked, c.expectedAsks);
        EXPECT_EQ(result.has_value(), c.runs);
        if (c.runs) {
            EXPECT_EQ(result->Cashier, QStringLiteral("anna"));
        }
        EXPECT_EQ(said, c.runs ? QStringList()
                               : QStringList{QStringLiteral("Invalid Username or Password")});
    }
}

// With login off, neither callback runs, and the result can run with an empty cashier name. With
// login on, an ensureAdminPassword of false ends startup before any login is asked.
TEST_F(OperatorLoginTest, WithoutLoginNothingIsAskedAndACancelledFirstRunEnds) {
    bool asked = false;
    desk::StartupLoginSteps steps;
    // The comma expression records the call and then returns false.
    steps.ensureAdminPassword = [&] { return asked = true, false; };
    steps.askLogin = [&] { return asked = true, ok("x"); };
    steps.error = [](const QString&) {};
    const auto free = desk::startupLogin(false, steps);
    ASSERT_TRUE(free.has_value());
    EXPECT_TRUE(free->CanRun);
    EXPECT_TRUE(free->Cashier.isEmpty()); // the window installs the administrator
    EXPECT_FALSE(asked);

    int logins = 0;
    steps.askLogin = [&] { return ++logins, ok("x"); };
    EXPECT_FALSE(desk::startupLogin(true, steps).has_value());
    EXPECT_EQ(logins, 0); // no password, no login
}

// Empty, blank and mismatched entries are each refused with one message, and the administrator
// still has no usable password after each. The blank case shows the fields are checked after
// trimming. The accepted password is stored only as a hash that verifies and logs in as
// administrator.
TEST_F(OperatorLoginTest, FirstRunStoresTheAdministratorPasswordHashed) {
    ASSERT_FALSE(cashiers.GetAdmin()->HasUsablePassword());
    ui::FirstRunDialog dialog(cashiers, adminName());
    dialog.setPrompts(recordingPrompts());

    struct Attempt {
        const char* password;
        const char* repeat;
        const char* error;
    };
    const Attempt refused[] = {
        {"", "", "Please fill all required fields."},
        {"   ", "   ", "Please fill all required fields."},
        {"s3cret", "s3cre", "Passwords do not match."},
    };
    for (const Attempt& a : refused) {
        errors.clear();
        dialog.password().setText(QLatin1String(a.password));
        dialog.repeat().setText(QLatin1String(a.repeat));
        dialog.apply();
        EXPECT_EQ(errors, QStringList{QLatin1String(a.error)}) << a.password;
        EXPECT_FALSE(cashiers.GetAdmin()->HasUsablePassword());
    }

    dialog.password().setText(QStringLiteral("s3cret pass"));
    dialog.repeat().setText(QStringLiteral("s3cret pass"));
    dialog.apply();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto admin = cashiers.GetAdmin();
    EXPECT_TRUE(admin->HasUsablePassword());
    // The stored hash must not hold the plain password, even in part.
    EXPECT_FALSE(admin->PasswordHash().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(operators::verifyPassword(admin->PasswordHash(), QStringLiteral("s3cret pass")));
    const LoginResult login = cashiers.CheckLogin(adminName(), QStringLiteral("s3cret pass"));
    EXPECT_TRUE(login.CanRun);
    EXPECT_TRUE(login.IsAdmin);
    // Once set, the first-run question is not asked again.
    EXPECT_TRUE(ui::ensureAdminPassword(cashiers));
}

// The dialog closes as Accepted even when the credentials fail, so callers must read
// loginResult(). The password is case-sensitive, the user name is not trimmed, and Cashier echoes
// the typed name on failure too.
TEST_F(OperatorLoginTest, LoginDialogChecksTheTypedTextsAndAlwaysCloses) {
    addOperator(QStringLiteral("anna"), QStringLiteral("pw1"));
    struct Case {
        const char* user;
        const char* password;
        bool canRun;
    };
    const Case cases[] = {
        {"anna", "pw1", true},
        {"anna", "PW1", false},
        {"anna ", "pw1", false}, // as typed, never trimmed
        {"bob", "pw1", false},
    };
    for (const Case& c : cases) {
        ui::OperatorLoginDialog dialog(cashiers, true);
        dialog.username().setText(QLatin1String(c.user));
        dialog.password().setText(QLatin1String(c.password));
        dialog.login();
        EXPECT_EQ(static_cast<QDialog&>(dialog).result(), QDialog::Accepted) << c.user;
        EXPECT_EQ(dialog.loginResult().CanRun, c.canRun) << c.user << "/" << c.password;
        EXPECT_FALSE(dialog.loginResult().IsAdmin);
        EXPECT_EQ(dialog.loginResult().Cashier, QLatin1String(c.user));
    }
}

// The wizard goes from user name to AskAnswer to NewPassword to finish. The answer "  rEX "
// matches "Rex", so answers are compared trimmed and ignoring case.
TEST_F(OperatorLoginTest, ReminderSetsANewPasswordAfterTheRightAnswer) {
    addOperator(QStringLiteral("anna"), QStringLiteral("old"), QStringLiteral("Rex"));
    ui::PasswordReminderWizard wizard(cashiers);
    wizard.setPrompts(recordingPrompts());
    wizard.username().setText(QStringLiteral("anna"));
    wizard.next();
    ASSERT_EQ(wizard.step(), ui::PasswordReminderWizard::AskAnswer);
    EXPECT_EQ(wizard.question(), QStringLiteral("Pet?"));
    wizard.answer().setText(QStringLiteral("  rEX "));
    wizard.next();
    ASSERT_EQ(wizard.step(), ui::PasswordReminderWizard::NewPassword);
    wizard.newPassword().setText(QStringLiteral("new one"));
    wizard.repeatPassword().setText(QStringLiteral("new one"));
    wizard.finish();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cashiers.CheckLogin(QStringLiteral("anna"), QStringLiteral("new one")).CanRun);
    EXPECT_FALSE(cashiers.CheckLogin(QStringLiteral("anna"), QStringLiteral("old")).CanRun);
}

// An unknown user stops at the first step, and a wrong or blank answer stops at the second. Each
// shows exactly one error, and the old password keeps working afterwards.
TEST_F(OperatorLoginTest, ReminderClosesOnAnUnknownUserOrAWrongAnswer) {
    addOperator(QStringLiteral("anna"), QStringLiteral("old"), QStringLiteral("Rex"));
    struct Case {
        const char* user;
        const char* answer;
        const char* error;
    };
    const Case cases[] = {
        {"nobody", "",
         "You have entered an Invalid username.\n"
         "Please contact to your Server Administrator."},
        {"anna", "Max",
         "Your answer does not match.\nPlease contact to your Server Administrator."},
        {"anna", "  ", "Your answer does not match.\nPlease contact to your Server Administrator."},
    };
    for (const Case& c : cases) {
        errors.clear();
        ui::PasswordReminderWizard wizard(cashiers);
        wizard.setPrompts(recordingPrompts());
        wizard.username().setText(QLatin1String(c.user));
        wizard.next();
        // The answer step is reached only when the user name was found.
        if (wizard.step() == ui::PasswordReminderWizard::AskAnswer) {
            wizard.answer().setText(QLatin1String(c.answer));
            wizard.next();
        }
        EXPECT_NE(wizard.step(), ui::PasswordReminderWizard::NewPassword) << c.user;
        EXPECT_EQ(errors, QStringList{QLatin1String(c.error)}) << c.user;
    }
    EXPECT_TRUE(cashiers.CheckLogin(QStringLiteral("anna"), QStringLiteral("old")).CanRun);
}

} // namespace
