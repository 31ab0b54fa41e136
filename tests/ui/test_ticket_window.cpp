// Tickets sold at the window: "Ticket" and its dialog, the function keys and the operator's
// right to sell them. A fake printer stands for the receipt printer. Opens the server's
// sockets: run only under scripts/netns-run.

#include "desk_window_fixture.h"

#include "desk/document_printer.h"
#include "desk/members.h"
#include "operators/cashier.h"
#include "platform/money.h"
#include "sessions/tariffs.h"
#include "settings/settings_store.h"
#include "support/shipped_file.h"
#include "ui/dialog_add_time.h"
#include "ui/members/members_page.h"
#include "ui/tickets/ticket_sales.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QStatusBar>

using namespace lanora;

namespace {

using lanora::test::s;

// Remembers what it was asked to print and fails when told to.
struct FakePrinter : desk::DocumentPrinter {
    // Each successful print appends its document here, so a test can count receipts and search
    // their content.
    QList<desk::PrintDocument> printed;
    // Non-empty makes every print fail with this text as the error and record nothing; empty lets
    // every print succeed.
    QString failure;
    bool print(const desk::PrintDocument& document, const QString&, QString* error) override {
        if (!failure.isEmpty()) {
            *error = failure;
            return false;
        }
        printed.append(document);
        return true;
    }
    // Returns the same fixed bytes whatever the document; no test below checks this output.
    QByteArray pdf(const desk::PrintDocument&, QString*) override { return "%PDF-"; }
};

class TicketWindowTest : public ui::DeskWindowTest {
protected:
    // After the base setup, prepares what a sale needs: the shipped ticket.rtf copied into Data, a
    // named printer, an hourly price of 3 and two prepaid packages.
    void SetUp() override {
        DeskWindowTest::SetUp();
        // Nothing more is prepared when the base fixture did not start.
        if (!started())
            return;
        ASSERT_TRUE(QDir().mkpath(home.file(s("Data"))));
        ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/ticket.rtf"),
                                home.file(platform::files::TicketRtf)));
        settings::ServerSettings& server = runtime->settingsStore().server();
        // A non-empty name is required: with an empty one the sale stops with the "select the
        // default printer" error before its dialog opens, as the second test shows.
        server.PrinterInfo.Name = s("Front desk");
        // Minutes are priced from this: 40 minutes at 3 an hour cost 2.
        server.HourPrice = 3;
        sessions::Tariffs& tariffs = runtime->tariffs();
        // Clearing first makes these two the packages at index 0 and 1, the indexes the dialog and
        // the function keys use: F1 adds 30 minutes, F2 adds 60 + 15 = 75.
        tariffs.ClearPrepaid();
        tariffs.AddPrepaid(30, 0, 1.5);
        tariffs.AddPrepaid(60, 15, 2.5);
        ui::TicketSales& sales = window->ticketSales();
        // Printing goes to the fake, and questions and dialogs go through the fixture's prompt, so
        // said, dialogs and fill see all of them.
        sales.setPrinter(printer);
        sales.setPrompt(commands->prompt());
    }

    // The tickets' rows, and the sales booked (operation 9), as "name minutes price".
    QStringList tickets() {
        QStringList out;
        // Tickets are the Customers rows of member type 1; ordering by name keeps the list stable
        // when there is more than one.
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DUserName, DRemainTime, DMemberPrice from Customers "
                   "where DMemberType = 1 order by DUserName")))
            out << s("%1 %2 %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        return out;
    }
    QStringList ticketSales() {
        QStringList out;
        // DCost holds an integer currency amount; fromCurrency turns it back into a number, so a
        // line matches tickets(), e.g. "2.5" for the package sale.
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DUserName, DUsedTime, DCost from Transactions where DOP = 9")))
            out << s("%1 %2 %3")
                       .arg(r.value(0).toString(), r.value(1).toString(),
                            QString::number(platform::fromCurrency(r.value(2).toLongLong())));
        return out;
    }
    // Reads one member's minutes straight from the database, not through the window.
    int remainTime(const QString& member) {
        return runtime->database()
            .scalar(s("select DRemainTime from Customers where DUserName = :U"), {{s("U"), member}})
            ->toInt();
    }
    // The dialog answered with these minutes, or with the package of that index.
    void answerDialog(qint64 minutes, int package = -1) {
        // Any dialog other than the add-time dialog gets false, so it counts as declined.
        fill = [minutes, package](QDialog& dialog) {
            auto* time = dynamic_cast<ui::AddTimeDialog*>(&dialog);
            if (!time)
                return false;
            // A package index picks from the package list; -1 enters the minutes instead.
            if (package >= 0)
                time->packageMinutes().setCurrentIndex(package);
            else
                time->setMinutes(minutes);
            time->accept();
            // The window is told the dialog was accepted, as if the operator had pressed OK.
            return time->result() == QDialog::Accepted;
        };
    }

    FakePrinter printer;
};

TEST_F(TicketWindowTest, ASaleIsPrintedThenStoredWithOneBooking) {
    // Each case is one sale through the Ticket menu: plain minutes at the hourly price, or a
    // package whose bonus counts in the stored minutes.
    struct Case {
        const char* name;
        bool packages;
        qint64 minutes;
        int package;
        int stored;
        const char* price;
    } cases[] = {
        {"minutes at the hourly price", false, 40, -1, 40, "2"},
        {"a package with its bonus", true, 0, 1, 75, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tables, printed documents and dialog titles are emptied, so each case counts only its
        // own sale.
        runtime->database().exec(s("delete from Customers"));
        runtime->database().exec(s("delete from Transactions"));
        printer.printed.clear();
        dialogs.clear();
        // DefaultPrepaid is on only in the package case, where the dialog's package list is used.
        runtime->settingsStore().server().DefaultPrepaid = c.packages;
        answerDialog(c.minutes, c.package);

        window->ticketMenuAction()->trigger();

        // One sale opens exactly one dialog, titled Ticket.
        EXPECT_EQ(dialogs, QStringList{s("Ticket")});
        const QStringList stored = tickets();
        ASSERT_EQ(stored.size(), 1);
        // The generated name is the first field of the stored line; it is unknown beforehand, so
        // only its TK prefix is checked.
        const QString name = stored.front().section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(name.startsWith(s("TK"))) << qPrintable(name);
        // Worked: 40 minutes at 3 an hour stores "40 2"; package 1 stores 60 + 15 = 75 minutes at
        // 2.5.
        EXPECT_EQ(stored.front(), s("%1 %2 %3").arg(name).arg(c.stored).arg(s(c.price)));
        // The operation 9 booking carries the same name, minutes and price as the ticket row.
        EXPECT_EQ(ticketSales(), stored);
        // The receipt is printed once and contains the ticket's name, which the status bar
        // repeats.
        ASSERT_EQ(printer.printed.size(), 1);
        EXPECT_TRUE(printer.printed.front().content.contains(name.toLatin1()));
        EXPECT_TRUE(window->statusBar()->currentMessage().contains(name));
        // No error or question was raised during the sale.
        EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("; ")));
    }
}

// Nothing is stored when the ticket cannot reach the paper; the operator is told why.
TEST_F(TicketWindowTest, ATicketThatCannotBePrintedIsNeitherStoredNorBooked) {
    struct Case {
        const char* name;
        const char* printerName;
        const char* failure;
        bool dialog;
        const char* error;
    } cases[] = {
        {"print failure", "Front desk", "Out of paper", true, "error: Out of paper"},
        {"no printer chosen", "", "", false,
         "error: Please select the default printer from Options"},
    };
    // The answer stays the same in both cases, so it is set once.
    answerDialog(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        dialogs.clear();
        // An empty printer name makes the sale fail before its dialog opens, so no dialog is
        // counted in that case.
        runtime->settingsStore().server().PrinterInfo.Name = s(c.printerName);
        // An empty failure lets the fake print; in the first case printing fails with this text,
        // which the operator sees after "error: ".
        printer.failure = s(c.failure);

        // The sale starts here from the toolbar action rather than the menu item.
        window->ticketToolAction()->trigger();

        EXPECT_EQ(said, QStringList{s(c.error)});
        EXPECT_EQ(dialogs.size(), c.dialog ? 1 : 0);
        // Neither case leaves a ticket row or a booking, so nothing is stored when printing fails.
        EXPECT_TRUE(tickets().isEmpty());
        EXPECT_TRUE(ticketSales().isEmpty());
    }
}

TEST_F(TicketWindowTest, FunctionKeysSellPackagesAsTicketsOrAddThemToTheMember) {
    desk::NewMember alice;
    alice.UserName = s("alice");
    alice.Password = s("pw");
    alice.RemainTime = 10;
    // Alice starts with 10 minutes, the baseline every case's aliceMinutes is measured from.
    desk::addMember(runtime->database(), runtime->clock(), false, alice);
    struct Case {
        const char* name;
        bool enabled;
        bool ticketMode;
        const char* member; // what the hook answers; nullptr: no hook
        int key;            // 0: F1
        int tickets;        // rows made
        int aliceMinutes;   // alice's minutes afterwards
        const char* said;
    } cases[] = {
        {"keys switched off", false, true, "alice", 1, 0, 10, ""},
        {"F2 sells the second package", true, true, nullptr, 1, 1, 10, ""},
        {"a key without a package", true, true, nullptr, 5, 0, 10, ""},
        {"F1 adds the first package to alice", true, false, "alice", 0, 0, 40,
         "Time has been added to selected Member:\n\nalice: 30 minutes\n"},
        {"F2 adds package and bonus to alice", true, false, "alice", 1, 0, 85,
         "Time has been added to selected Member:\n\nalice: 75 minutes\n"},
        {"no member shown", true, false, "", 0, 0, 10, ""},
        {"no Members page", true, false, nullptr, 0, 0, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tickets from the previous case are removed and every customer is set back to 10 minutes,
        // so each case starts from the same state.
        runtime->database().exec(s("delete from Customers where DMemberType = 1"));
        runtime->database().exec(s("update Customers set DRemainTime = 10"));
        printer.printed.clear();
        said.clear();
        settings::ServerSettings& server = runtime->settingsStore().server();
        // SCEnabled switches the keys on; SCTickets chooses between selling a ticket and adding
        // time to the current member.
        server.SCEnabled = c.enabled;
        server.SCTickets = c.ticketMode;
        const char* member = c.member;
        // A null member gives an empty std::function, so the window has no hook and falls back to
        // the Members page, which is not shown here.
        window->setCurrentMember(member ? std::function<QString()>([member] { return s(member); })
                                        : std::function<QString()>());

        // Emitting activated stands for pressing the key: 0 is F1, 1 is F2, 5 is F6.
        Q_EMIT window->ticketKey(c.key)->activated();

        const QStringList made = tickets();
        EXPECT_EQ(made.size(), c.tickets);
        // Only the F2 ticket case makes a row: package 1, 60 + 15 = 75 minutes at 2.5, and it is
        // printed.
        if (c.tickets == 1) {
            EXPECT_TRUE(made.front().endsWith(s(" 75 2.5"))) << qPrintable(made.front());
            EXPECT_EQ(printer.printed.size(), 1);
        }
        // In members mode F1 gives 10 + 30 = 40 and F2 gives 10 + 75 = 85; every other case leaves
        // alice at 10.
        EXPECT_EQ(remainTime(s("alice")), c.aliceMinutes);
        EXPECT_EQ(said.join(s("; ")), s(c.said));
    }
    // Index 0 is bound to F1 and index 11 to F12.
    EXPECT_EQ(window->ticketKey(0)->key(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(window->ticketKey(11)->key(), QKeySequence(Qt::Key_F12));
}

// Right 39 takes the button and the menu item away, and the keys cannot sell in their stead.
TEST_F(TicketWindowTest, TheTicketRightHidesTheSaleEverywhere) {
    // The Desk level's mask sets only the Ticket bit; the shift is done on qint64 so a bit number
    // above 31 still fits.
    runtime->cashiers().AddLevel(s("Desk"), 0, qint64(1) << int(operators::Right::Ticket));
    operators::TCashier anna(runtime->cashiers());
    anna.setUsername(s("anna"));
    anna.setPassword(s("pw"));
    anna.setLevel(s("Desk"));
    // Saving stores anna with that level, so SetCashier can find her by name.
    anna.Save();
    settings::ServerSettings& server = runtime->settingsStore().server();
    server.SCEnabled = true;
    server.SCTickets = true;

    // As administrator, both the menu item and the toolbar button are visible.
    window->SetCashier(runtime->cashiers().GetAdmin()->Username(), true);
    EXPECT_TRUE(window->ticketMenuAction()->isVisible());
    EXPECT_TRUE(window->ticketToolAction()->isVisible());

    // With anna as the operator, both are hidden.
    window->SetCashier(s("anna"), false);
    EXPECT_FALSE(window->ticketMenuAction()->isVisible());
    EXPECT_FALSE(window->ticketToolAction()->isVisible());
    // Even with the keys on in ticket mode, F1 neither stores a ticket nor prints.
    Q_EMIT window->ticketKey(0)->activated();
    EXPECT_TRUE(tickets().isEmpty());
    EXPECT_TRUE(printer.printed.isEmpty());
}

} // namespace

// Without a hook of its own the window's keys give the package to the member the Members page
// shows, and only while it shows one.
TEST_F(TicketWindowTest, FunctionKeysInTheMembersModeFollowTheMembersPage) {
    desk::NewMember alice;
    alice.UserName = s("alice");
    alice.Password = s("pw");
    alice.RemainTime = 10;
    desk::addMember(runtime->database(), runtime->clock(), false, alice);
    settings::ServerSettings& server = runtime->settingsStore().server();
    server.SCEnabled = true;
    server.SCTickets = false;
    // The window is shown so that switching pages below makes the Members page visible.
    window->show();

    // With the Members page not current, F1 finds no member and alice keeps 10 minutes.
    Q_EMIT window->ticketKey(0)->activated();
    EXPECT_EQ(remainTime(s("alice")), 10) << "the page is hidden: nobody is current";

    window->pages().setCurrentWidget(&window->membersPage());
    // Searching "ali" makes alice the member the page shows, so F1 now adds the first package: 10
    // + 30 = 40.
    window->membersPage().Search(s("ali"));
    Q_EMIT window->ticketKey(0)->activated();
    EXPECT_EQ(remainTime(s("alice")), 40);
    EXPECT_EQ(said.join(s("; ")),
              s("Time has been added to selected Member:\n\nalice: 30 minutes\n"));
}
