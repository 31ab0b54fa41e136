// Tickets on a started server: the control channel's ticket commands and the function-key
// sale. The server binds its ports: skips outside scripts/netns-run.

#include "db/database.h"
#include "desk/control_commands.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "desk/ticket_commands.h"
#include "desk/tickets.h"
#include "sessions/tariffs.h"
#include "settings/settings_store.h"

#include "support/shipped_file.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// Counts the pages printed; a batch's PDF is a fixed stand-in.
struct PagePrinter : DocumentPrinter {
    // Raised once for each print call, so a test can tell whether a command printed anything at
    // all.
    int pages = 0;
    // Always succeeds, ignores the printer name and never writes to the error pointer.
    bool print(const PrintDocument&, const QString&, QString*) override {
        ++pages;
        return true;
    }
    QByteArray pdf(const PrintDocument&, QString*) override { return "%PDF-1.4"; }
};

// The fixture builds on StartedRuntime, registers the ticket commands in its own table against
// this printer, and adds the member alice that the clean and shortcut checks count on.
class TicketCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;
    PagePrinter printer;

    // The runtime must start before anything below can run, because every later step uses it or
    // its database.
    void SetUp() override {
        StartedRuntime::SetUp();
        // If the server could not start, SetUp returns before registering commands or adding the
        // member.
        if (!started())
            return;
        // The commands are bound to this runtime and to the counting printer, so the tests can
        // read both the database and the page count.
        addTicketCommands(table, *runtime, &printer);
        // alice stays through the clean step and is the member that the shortcut cases top up.
        addMember();
    }

    void addMember() {
        NewMember m;
        m.UserName = s("alice");
        m.Password = s("pw");
        desk::addMember(runtime->database(), clock, false, m);
    }
    // Parses the JSON text and hands the object to the table. Malformed text would reach the table
    // as an empty object.
    QJsonObject run(const char* json) {
        return table.execute(QJsonDocument::fromJson(json).object());
    }
    // Dereferences the scalar result without a check, so the SQL must always return one value.
    int count(const char* sql) { return runtime->database().scalar(s(sql))->toInt(); }
    // The lambda takes ServerSettings by non-const reference, so an edit changes the settings
    // object that the runtime itself holds.
    template <typename F> void change(F edit) { edit(runtime->settingsStore().server()); }
};

// The three steps share one database, so each step's counts include what the earlier steps left
// behind.
TEST_F(TicketCommandsTest, SellBulkAndClean) {
    // Minutes and price travel as strings, the way the control channel passes option values.
    QJsonObject answer = run(R"({"cmd":"ticket","args":["sell"],"minutes":"60","price":"5"})");
    ASSERT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    const QString user = answer.value(s("user")).toString();
    const QString password = answer.value(s("password")).toString();
    // Only the lengths are checked, because the characters come from the random source.
    EXPECT_EQ(user.size(), 7);
    EXPECT_EQ(password.size(), 5);
    EXPECT_EQ(printer.pages, 0); // no --print
    EXPECT_TRUE(
        memberPasswordMatches(findMember(runtime->database(), user)->PasswordHash, password, true));
    // Selling once books exactly one row of operation 9.
    EXPECT_EQ(count("select count(*) from Transactions where DOP = 9"), 1);

    // "pdf": true asks for the batch as a document inside the answer instead of printed pages.
    answer = run(R"({"cmd":"tickets","args":["bulk"],"count":"3","minutes":"2","price":"1",
                    "pdf":true})");
    ASSERT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    EXPECT_EQ(answer.value(s("tickets")).toArray().size(), 3);
    // 1 is the job number of the first batch in this database.
    EXPECT_EQ(answer.value(s("job")).toInt(), 1);
    // The PDF arrives base64-encoded and must decode to exactly the bytes that PagePrinter::pdf
    // returned.
    EXPECT_EQ(QByteArray::fromBase64(answer.value(s("pdf")).toString().toLatin1()), "%PDF-1.4");
    // Still one row of operation 9: making a batch books nothing.
    EXPECT_EQ(count("select count(*) from Transactions where DOP = 9"), 1);

    // The batch of two-minute tickets is spent; the hour ticket and the member stay.
    answer = run(R"({"cmd":"tickets","args":["clean"]})");
    // The three batch tickets each hold 2 minutes, which is below the 4 that a ticket needs to be
    // kept, so clean removes all three.
    EXPECT_EQ(answer.value(s("deleted")).toInt(), 3);
    // What remains is alice plus the 75-minute ticket sold first.
    EXPECT_EQ(count("select count(*) from Customers"), 2);

    // Each request must answer ok false: a sale with no minutes, a sale of 0 minutes, a batch of
    // 0, and a batch that carries a print value.
    for (const char* json : {R"({"cmd":"ticket","args":["sell"]})",
                             R"({"cmd":"ticket","args":["sell"],"minutes":"0"})",
                             R"({"cmd":"tickets","args":["bulk"],"count":"0","minutes":"5",
                                 "price":"1"})",
                             R"({"cmd":"tickets","args":["bulk"],"print":"/tmp/x.pdf",
                                 "count":"1","minutes":"5","price":"1"})"})
        EXPECT_FALSE(run(json).value(s("ok")).toBool()) << json;
}

TEST_F(TicketCommandsTest, FunctionKeysSellAPackageAsTheShortcutModeSays) {
    // Package index 0 is this prepaid package; its 60 minutes plus 15 give the 75 checked for each
    // sale.
    ASSERT_TRUE(runtime->tariffs().AddPrepaid(60, 15, 5));
    // A key sells without asking, and prints from the café's template.
    runtime->settingsStore().server().PrinterInfo.Name = s("Front desk");
    // The sale prints from ticket.rtf under the home's Data folder, so the shipped template is
    // copied there first.
    ASSERT_TRUE(QDir().mkpath(home.file(s("Data"))));
    ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/ticket.rtf"),
                            home.file(platform::files::TicketRtf)));
    // enabled and tickets drive SCEnabled and SCTickets, index picks the package, member names the
    // account to top up (empty for none), and the last two fields are the expected outcome.
    struct Case {
        bool enabled;
        bool tickets;
        int index;
        const char* member;
        bool ticketSold;
        int memberMinutes;
    } cases[] = {
        {false, true, 0, "alice", false, 0},                                  // shortcuts off
        {true, true, 0, "", true, 0},         {true, true, 5, "", false, 0},  // no such package
        {true, false, 0, "alice", false, 75}, {true, false, 0, "", false, 0}, // no member chosen
    };
    // The cases run in order on one database, so each one measures its effect against counts taken
    // just before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.tickets << c.index << c.member);
        change([&](settings::ServerSettings& s) {
            s.SCEnabled = c.enabled;
            s.SCTickets = c.tickets;
        });
        // Rows of DMemberType 1 are counted before the sale, so only the new ticket shows up in
        // the difference.
        const int tickets = count("select count(*) from Customers where DMemberType = 1");
        const int before = findMember(runtime->database(), s("alice"))->RemainTime;
        // The sale goes through the counting printer, so a refused case must not print either.
        const ShortcutSale sold = shortcutSale(*runtime, &printer, c.index, s(c.member));
        EXPECT_EQ(sold.ticket.has_value(), c.ticketSold);
        EXPECT_EQ(count("select count(*) from Customers where DMemberType = 1") - tickets,
                  c.ticketSold ? 1 : 0);
        if (sold.ticket) {
            // 75 is the package's 60 minutes plus its 15 bonus.
            EXPECT_EQ(sold.ticket->RemainTime, 75);
        }
        // Only the member case with ticket shortcuts off adds time: alice gains 75 minutes and
        // sold.minutes reports the same 75.
        EXPECT_EQ(findMember(runtime->database(), s("alice"))->RemainTime - before,
                  c.memberMinutes);
        EXPECT_EQ(sold.minutes, c.memberMinutes);
    }
}

} // namespace
