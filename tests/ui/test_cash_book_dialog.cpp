/*
 * Drives CashBookDialog on a started runtime. Entries are collected inside the dialog and its
 * total shows income minus expense. Accept writes the entries to the Transactions table with the
 * operator name as cashier. booked() reads that table straight from the database, so it shows only
 * what was actually written.
 */
#include "desk/journal.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/reports/cash_book_dialog.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;
using test::s;

namespace {

class CashBookDialogTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        // Set before the dialog is built; it comes back as the DCashier "anna".
        runtime->setOperatorName(s("anna"));
        dialog = std::make_unique<ui::CashBookDialog>(*runtime);
        ui::ReportPrompt prompt;
        prompt.ask = [this](const QString& q) {
            said << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        prompt.warn = [this](const QString& e) { said << s("warning: ") + e; };
        dialog->setPrompt(prompt);
    }
    void TearDown() override {
        dialog.reset();
        runtime.reset();
    }

    void add(const char* description, double amount, desk::CashEntry::Type type) {
        dialog->description().setText(s(description));
        dialog->amount().setValue(amount);
        // The combo index is taken from the enum value, so the order of the combo entries has to
        // follow CashEntry::Type.
        dialog->type().setCurrentIndex(int(type));
        dialog->Add();
    }
    // The booked rows as "operation description cost collected cashier".
    QStringList booked() const {
        QStringList rows;
        // Ordered by DID so the rows come out in the order they were written.
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DOP, DDesc, DCost, DCollected, DCashier from Transactions order by "
                   "DID")))
            rows << s("%1 %2 %3 %4 %5")
                        .arg(r.value(0).toInt())
                        .arg(r.value(1).toString())
                        .arg(r.value(2).toLongLong())
                        .arg(r.value(3).toLongLong())
                        .arg(r.value(4).toString());
        return rows;
    }
    QString total(double amount) const {
        return s("Total: ") + sessions::FormatMoney(amount, runtime->hub().Currency());
    }

    std::unique_ptr<ui::CashBookDialog> dialog;
    QStringList said;
    bool answer = true;
};

using Type = desk::CashEntry::Type;

TEST_F(CashBookDialogTest, IncomeMinusExpenseIsBookedOnOkAndNothingOnCancel) {
    EXPECT_EQ(dialog->total().text(), total(0));
    add("Printer paper sold", 100, Type::Income);
    add("Cleaning", 30, Type::Expense);
    EXPECT_EQ(dialog->total().text(), total(70));
    ASSERT_EQ(dialog->list().topLevelItemCount(), 2);
    EXPECT_EQ(dialog->list().topLevelItem(1)->text(ui::CashBookDialog::AmountColumn),
              sessions::FormatMoney(30, runtime->hub().Currency()));
    EXPECT_EQ(dialog->list().topLevelItem(1)->text(ui::CashBookDialog::TypeColumn), s("Expense"));
    // The type shows as an icon too, a different one for each.
    EXPECT_NE(dialog->list().topLevelItem(0)->icon(0).pixmap(16).toImage(),
              dialog->list().topLevelItem(1)->icon(0).pixmap(16).toImage());

    // Reject writes nothing but leaves the entries in the dialog, so the accept after it still
    // books both.
    dialog->reject();
    EXPECT_TRUE(booked().isEmpty());

    dialog->accept();
    // The stored cost is the amount times 10000 here: 100 gives 1000000. An expense goes in with a
    // negative cost and a negative collected amount.
    EXPECT_EQ(booked(), (QStringList{s("7 Printer paper sold 1000000 1000000 anna"),
                                     s("8 Cleaning -300000 -300000 anna")}));
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("|")));
}

TEST_F(CashBookDialogTest, AnAmountOfZeroIsRefusedAtAdd) {
    add("Nothing", 0, Type::Income);
    // Add refuses a zero amount with a warning, and nothing joins the list or the entries.
    EXPECT_EQ(said, QStringList{s("warning: Please enter an amount above 0.")});
    EXPECT_EQ(dialog->list().topLevelItemCount(), 0);
    EXPECT_TRUE(dialog->entries().isEmpty());
    // The box takes no negative amount to begin with.
    dialog->amount().setValue(-5);
    // The box has a minimum of 0, so -5 is held at 0.
    EXPECT_EQ(dialog->amount().value(), 0);
}

TEST_F(CashBookDialogTest, DeleteAndClearAskFirst) {
    add("Coffee beans", 12.5, Type::Expense);
    add("Locker rent", 40, Type::Income);
    add("Bus tickets", 6, Type::Expense);
    // The first and the third rows are selected, leaving Locker rent unselected.
    dialog->list().topLevelItem(0)->setSelected(true);
    dialog->list().topLevelItem(2)->setSelected(true);

    // Refused: both questions are asked in turn and all three entries stay.
    answer = false;
    dialog->Delete();
    dialog->Clear();
    EXPECT_EQ(said, (QStringList{s("Are you sure to delete selected items?"),
                                 s("Are you sure to clear all items?")}));
    EXPECT_EQ(dialog->entries().size(), 3);

    answer = true;
    dialog->Delete();
    ASSERT_EQ(dialog->entries().size(), 1);
    EXPECT_EQ(dialog->entries().front().description, s("Locker rent"));
    EXPECT_EQ(dialog->list().topLevelItem(0)->text(0), s("Locker rent"));
    // After the yes, Delete removes both selected rows, and the total is the one remaining income
    // of 40.
    EXPECT_EQ(dialog->total().text(), total(40));

    dialog->Clear();
    EXPECT_EQ(dialog->list().topLevelItemCount(), 0);
    EXPECT_EQ(dialog->total().text(), total(0));
    // After Clear, accept has nothing left to write.
    dialog->accept();
    EXPECT_TRUE(booked().isEmpty());
}

} // namespace
