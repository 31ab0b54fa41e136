// The ticket controls of the options dialog: "Bulk Tickets" makes a batch and previews exactly
// it, prints a batch again by its job, and "Delete Used" removes spent tickets once asked.
// Opens the server's sockets: run only under scripts/netns-run.

#include "desk/tickets.h"
#include "settings/settings_store.h"
#include "support/text.h"
#include "test_options_fixture.h"
#include "ui/tickets/ticket_batch_preview.h"

#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>

using namespace lanora;
using lanora::test::OptionsTest;

namespace {

using lanora::test::s;

// Ticket tests share one handler for every dialog the options dialog runs, set up once the server
// has started.
class TicketOptionsTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        if (!started())
            return;
        // Any dialog other than a batch preview fails the test with its title. previews gains one
        // company per preview shown, while previewed keeps only the last preview's tickets.
        fill = [this](QDialog& dialog) {
            auto* preview = dynamic_cast<ui::TicketBatchPreview*>(&dialog);
            ASSERT_NE(preview, nullptr) << qPrintable(dialog.windowTitle());
            previews << preview->company();
            previewed = preview->tickets();
        };
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    std::unique_ptr<ui::OptionsDialog> bulkPage() {
        auto dialog = open();
        EXPECT_TRUE(dialog->selectPage(s("Bulk Tickets")));
        return dialog;
    }
    static void setSpin(QWidget& dialog, const char* name, int value) {
        control<QSpinBox>(dialog, s(name))->setValue(value);
    }
    static void click(QWidget& dialog, const char* name) {
        control<QPushButton>(dialog, s(name))->click();
    }
    // The batch's rows as "name minutes price memo", by name.
    QStringList batch(int job) {
        // Only member type 1 rows of the given job, sorted by name; a 90-minute ticket at 2.5 with
        // memo 0 reads "TK… 90 2.5 0".
        QStringList out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DUserName, DRemainTime, DMemberPrice, DMemo from Customers "
                   "where DMemberType = 1 and DTicketId = :J order by DUserName"),
                 {{s("J"), job}}))
            out << s("%1 %2 %3 %4")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                            r.value(3).toString());
        return out;
    }
    // Counts member type 1 rows across every job.
    int ticketCount() {
        return runtime->database()
            .scalar(s("select count(*) from Customers where DMemberType = 1"))
            ->toInt();
    }
    // Sorted so the preview's order does not matter when compared with the names of batch().
    static QStringList names(const QList<desk::TTicketRecord>& tickets) {
        QStringList out;
        for (const desk::TTicketRecord& t : tickets)
            out << t.Username;
        out.sort();
        return out;
    }

    QStringList previews;
    QList<desk::TTicketRecord> previewed;
};

// A batch needs a quantity and minutes: the empty one gets the focus and nothing is made.
TEST_F(TicketOptionsTest, GenerateWithoutQuantityOrMinutesFocusesTheEmptyBox) {
    struct Case {
        int quantity, minutes;
        const char* focused;
    } cases[] = {{0, 60, "Quantity"}, {3, 0, "RemainTime"}, {0, 0, "Quantity"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        auto dialog = bulkPage();
        dialog->show();
        setSpin(*dialog, "Quantity", c.quantity);
        setSpin(*dialog, "RemainTime", c.minutes);
        click(*dialog, "Generate");
        ASSERT_NE(dialog->focusWidget(), nullptr);
        EXPECT_EQ(dialog->focusWidget()->objectName(), s(c.focused));
        EXPECT_EQ(ticketCount(), 0);
        EXPECT_TRUE(previews.isEmpty());
        // A missing quantity or minutes is reported by focus alone, with no error message.
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(TicketOptionsTest, GenerateMakesTheBatchMovesTheJobOnAndPreviewsExactlyIt) {
    // A ticket stored with Id 6 is the highest batch, so the page proposes job 7.
    desk::TTicketRecord other;
    other.Username = s("TKOTHER");
    other.RemainTime = 30;
    other.Id = 6;
    desk::AddTicket(runtime->database(), clock, other, false);

    auto dialog = bulkPage();
    EXPECT_EQ(valueOf(*dialog, s("JobId")), s("7")); // after the highest batch stored
    setSpin(*dialog, "Quantity", 3);
    setSpin(*dialog, "RemainTime", 90);
    // The prefix is cleared, yet every name made still starts with "TK".
    type(*dialog, s("Prefix"), QString());
    control<QDoubleSpinBox>(*dialog, s("Amount"))->setValue(2.5);
    type(*dialog, s("BulkCompany"), s("Cafe Nine"));
    click(*dialog, "Generate");

    const QStringList made = batch(7);
    ASSERT_EQ(made.size(), 3);
    for (const QString& row : made) {
        EXPECT_TRUE(row.startsWith(s("TK"))) << qPrintable(row);
        EXPECT_TRUE(row.endsWith(s(" 90 2.5 0"))) << qPrintable(row);
    }
    // Generate moves the job box on to 8 and puts the batch just made, 7, in the print box.
    EXPECT_EQ(valueOf(*dialog, s("JobId")), s("8"));
    EXPECT_EQ(valueOf(*dialog, s("PrintJobId")), s("7"));
    EXPECT_EQ(runtime->settingsStore().server().Company, s("Cafe Nine"));
    EXPECT_EQ(valueOf(*dialog, s("Company")), s("Cafe Nine")); // OK there keeps it
    EXPECT_EQ(previews, QStringList{s("Cafe Nine")});
    QStringList madeNames;
    for (const QString& row : made)
        madeNames << row.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(names(previewed), madeNames);
    for (const desk::TTicketRecord& t : previewed)
        EXPECT_EQ(t.Password.size(), 5);

    // "&Print" shows the batch of its own job box again, passwords and all while the page
    // is open; no number there means job 1, which has no tickets.
    const QList<desk::TTicketRecord> first = previewed;
    click(*dialog, "Print");
    EXPECT_EQ(previews.size(), 2);
    EXPECT_EQ(names(previewed), madeNames);
    EXPECT_EQ(previewed.front().Password, first.front().Password);
    // "x" is no number and counts as job 1, which has no tickets: an info message and no new
    // preview.
    type(*dialog, s("PrintJobId"), s("x"));
    click(*dialog, "Print");
    EXPECT_EQ(previews.size(), 2);
    EXPECT_EQ(infos, QStringList{s("No tickets have this Job ID: 1")});
    EXPECT_TRUE(dialog->apply());
    EXPECT_EQ(runtime->settingsStore().server().Company, s("Cafe Nine"));

    // Another time only the names are known: the passwords were stored as hashes.
    infos.clear();
    // A fresh dialog reprints job 7 with the same names but empty passwords, and raises one info
    // message.
    auto later = bulkPage();
    type(*later, s("PrintJobId"), s("7"));
    click(*later, "Print");
    EXPECT_EQ(names(previewed), madeNames);
    for (const desk::TTicketRecord& t : previewed)
        EXPECT_TRUE(t.Password.isEmpty());
    EXPECT_EQ(infos.size(), 1);
}

TEST_F(TicketOptionsTest, DeleteUsedAsksThenRemovesTheSpentTickets) {
    // Stores a ticket with the given name and minutes directly in the database.
    auto ticket = [this](const char* name, int minutes) {
        desk::TTicketRecord t;
        t.Username = s(name);
        t.RemainTime = minutes;
        desk::AddTicket(runtime->database(), clock, t, true);
    };
    ticket("TKFRESH", 60);
    ticket("TKSPENT", 3);
    // The same two tickets face a refusal and then a consent; only the consent removes TKSPENT,
    // leaving TKFRESH.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ui::OptionsPrompts p = prompts();
        QStringList asked;
        p.confirm = [&](const QString& q) {
            asked << q;
            return yes;
        };
        // Built directly rather than through open(), so the dialog uses this loop's confirm.
        ui::OptionsDialog dialog(*runtime, p);
        control<QPushButton>(dialog, s("DeleteUsed"))->click();
        EXPECT_EQ(asked, QStringList{s("Are you sure to delete used tickets?")});
        EXPECT_EQ(ticketCount(), yes ? 1 : 2);
    }
    EXPECT_EQ(runtime->database()
                  .scalar(s("select DUserName from Customers where DMemberType = 1"))
                  ->toString(),
              s("TKFRESH"));
}

} // namespace
