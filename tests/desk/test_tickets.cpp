// Tickets: their codes, the sale at the desk (printed before it is stored), batches made in
// one database transaction, and the removal of spent and expired tickets. No server runs.

#include "db/database.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/system_log.h"
#include "desk/ticket_codes.h"
#include "desk/tickets.h"
#include "platform/ansi.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/shipped_file.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// Hands out the scripted draws in turn (the last one for ever) and keeps the bounds asked for.
struct ScriptedRandom {
    // The draws handed out in order. Once they run out, the last one repeats for every later
    // request.
    QList<quint32> draws;
    // Each bound the code asked for, in order. The code test expects 25 for the first character
    // and 34 for the rest.
    QList<quint32> bounds;
    // The index of the next draw. Because it keeps counting past the end of the list, it also
    // tells how many draws were taken.
    qsizetype next = 0;

    // The returned function captures this object, so the ScriptedRandom must outlive every copy of
    // it, as the fixture member does.
    TicketRandom source() {
        return [this](quint32 bound) {
            bounds.append(bound);
            // Clamping the index makes the last draw repeat; a name test that keeps clashing
            // relies on exactly this.
            const quint32 draw = draws.at(std::min(next, draws.size() - 1));
            ++next;
            // A scripted draw at or above the bound would break the code's indexing, so the script
            // itself is checked here.
            EXPECT_LT(draw, bound);
            return draw;
        };
    }
};

// Remembers what it was asked to print and fails when told to.
struct FakePrinter : DocumentPrinter {
    // Copies of the documents printed, kept so their filled content can be inspected.
    QList<PrintDocument> printed;
    // When this text is non-empty, print fails and reports it as the error.
    QString failure;
    bool print(const PrintDocument& document, const QString&, QString* error) override {
        if (!failure.isEmpty()) {
            *error = failure;
            return false;
        }
        printed.append(document);
        return true;
    }
    QByteArray pdf(const PrintDocument&, QString*) override { return "%PDF-"; }
};

// The first character is drawn with bound 25 and every later one with bound 34. For example, the
// draws 24, 33, 24, 25, 14 give Z, 9, Z, 1, P after the prefix.
TEST(TicketCodes, FirstALetterThenAnyOfTheAlphabet) {
    struct Case {
        QList<quint32> draws;
        int count;
        const char* prefix;
        const char* code;
    } cases[] = {
        {{0}, 5, "TK", "TKAAAAA"},
        {{24, 33, 24, 25, 14}, 5, "TK", "TKZ9Z1P"}, // no "O": index 14 is "P"
        {{24, 33}, 3, "", "Z99"},
        {{7}, 1, "X-", "X-H"},
        {{3}, 0, "TK", "TK"},
        {{3}, -1, "", ""},
    };
    for (const Case& c : cases) {
        ScriptedRandom random;
        random.draws = c.draws;
        // A count of 0 yields only the prefix; a count of -1 yields nothing, even for a non-empty
        // prefix.
        EXPECT_EQ(RandomCode(c.count, s(c.prefix), random.source()), s(c.code)) << c.code;
        for (qsizetype i = 0; i < random.bounds.size(); ++i)
            EXPECT_EQ(random.bounds.at(i), i == 0 ? 25u : 34u) << c.code << " draw " << i;
    }

    // The system's source keeps to the same rule.
    const QString alphabet = QString::fromLatin1(TicketAlphabet);
    // Two hundred codes from the real source must obey the same rule as the scripted ones.
    for (int i = 0; i < 200; ++i) {
        const QString code = RandomCode(6, QString(), systemTicketRandom());
        ASSERT_EQ(code.size(), 6);
        EXPECT_TRUE(alphabet.left(25).contains(code.at(0))) << qPrintable(code);
        for (const QChar c : code)
            EXPECT_TRUE(alphabet.contains(c)) << qPrintable(code);
    }
}

// Each test runs once per database engine, against a fresh database in a temporary home and under
// a clock that never moves on its own.
class TicketsTest : public ::testing::TestWithParam<test::TestEngine> {
protected:
    // The fixed clock makes the expiry dates and ticket timestamps predictable.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    db::Database database{test::testDatabase(GetParam(), home)};
    TransactionJournal journal{database, clock, [] { return s("desk"); }};
    SystemLog log{database, clock, [] { return true; }, [](int) {}};
    FakePrinter printer;
    ScriptedRandom random;
    // The cashier name holds a non-ASCII letter, so the RTF escaping of the printed ticket is
    // exercised.
    TicketDesk desk{database, journal, log, clock, home.home(), s("Zoë")};

    void SetUp() override {
        // Under Windows-1252 the ë in the cashier name becomes the RTF escape \'eb that the sale
        // test looks for.
        ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
        database.open();
        desk.printerName = s("Front desk");
        desk.printer = &printer;
        // The scripted source is the default; the tests that need many distinct names switch to
        // systemTicketRandom.
        desk.random = random.source();
        ASSERT_TRUE(QDir().mkpath(home.file(s("Data"))));
        // Printing a sale fills this template, and without it the sale fails.
        ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/ticket.rtf"),
                                home.file(platform::files::TicketRtf)));
    }

    void member(const char* name) {
        NewMember m;
        m.UserName = s(name);
        m.Password = s("pw");
        addMember(database, clock, false, m);
    }
    int count(const char* sql) { return database.scalar(s(sql))->toInt(); }
};

// Instantiates every TEST_P below for both engines.
LANORA_ON_BOTH_ENGINES(TicketsTest);

TEST_P(TicketsTest, ANameTakenInAnyLetterCaseIsDrawnAfresh) {
    member("tkaaaaa");
    member("TKBBBBB");
    // Five 0s give TKAAAAA, which matches "tkaaaaa" when letter case is ignored. Five 1s give
    // TKBBBBB, which is taken. The last draw, 2, then repeats to give TKCCCCC.
    random.draws = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
    EXPECT_EQ(drawTicketName(database, s("TK"), 5, random.source()), s("TKCCCCC"));
    EXPECT_EQ(random.next, 15); // three names drawn

    // A prefix with no room left for another name ends with a reason, not a hang.
    EXPECT_THROW(drawTicketName(database, s("TKAAAAA"), 0, random.source()), MemberError);
}

TEST_P(TicketsTest, ASaleIsPrintedThenStoredAndBookedOnce) {
    // The ticket expires seven days after the clock's date.
    desk.expiresAfterDays = 7;
    // The first five draws make the name after TK (BCDEF) and the next five make the password
    // (GHIJK).
    random.draws = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TicketSale sale;
    sale.minutes = 60;
    sale.bonus = 15;
    sale.price = 5;
    // sellTicket prints before it stores anything, and the later test depends on that order.
    const TTicketRecord sold = sellTicket(desk, sale);
    EXPECT_EQ(sold.Username, s("TKBCDEF"));
    EXPECT_EQ(sold.Password, s("GHIJK"));
    EXPECT_EQ(sold.RemainTime, 75);

    // What the customer gets on paper.
    ASSERT_EQ(printer.printed.size(), 1);
    // The printed page holds the name, the password, the minutes with their bonus, the escaped
    // cashier and the expiry date, and no placeholder is left unfilled.
    const QByteArray page = printer.printed.first().content;
    for (const char* text : {"TKBCDEF", "GHIJK", "60 + 15 Bonus", "Zo\\'eb", "2026-05-16"})
        EXPECT_TRUE(page.contains(text)) << text << "\n" << page.constData();
    EXPECT_FALSE(page.contains("%USERNAME%"));
    // The filled ticket is also written to TmpTicketRtf, byte for byte the same as the printed
    // page.
    QFile copy(home.file(platform::files::TmpTicketRtf));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), page);

    // A desk sale is stored with Memo "1" and counts as paid now, not at first login; a batch
    // ticket has Memo "0".
    const Member ticket = *findMember(database, s("TKBCDEF"));
    EXPECT_EQ(ticket.MemberType, TicketKind);
    EXPECT_EQ(ticket.RemainTime, 75);
    EXPECT_EQ(ticket.PriceType, int(net::poCustom));
    EXPECT_EQ(ticket.MemberPrice, 5);
    EXPECT_EQ(ticket.Memo, s("1"));
    EXPECT_EQ(ticket.ExpireDate, platform::encodeDate(2026, 5, 16));
    EXPECT_FALSE(paidAtFirstLogin(ticket));
    EXPECT_TRUE(memberPasswordMatches(ticket.PasswordHash, s("GHIJK"), true));
    // Only a hash is stored; the plain password must not appear inside it.
    EXPECT_FALSE(ticket.PasswordHash.contains(s("GHIJK")));

    // The sale is booked exactly once, at its price collected in full, with the ticket's 75
    // minutes as its used time, and it is logged once.
    const QList<QSqlRecord> rows = database.rows(s("select * from Transactions"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Ticket);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Ticket"));
    EXPECT_EQ(rows[0].value(s("DUserName")).toString(), s("TKBCDEF"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), platform::toCurrency(5));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), platform::toCurrency(5));
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 75);
    EXPECT_EQ(count("select count(*) from Logging where DType = 'Ticket'"), 1);
}

// Every failure must throw MemberError before anything is stored. Printing comes first, so a
// failed print leaves no customer and no booking.
TEST_P(TicketsTest, ATicketThatCannotBePrintedIsNeitherStoredNorBooked) {
    struct Case {
        const char* why;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"no printer chosen", [&] { desk.printerName.clear(); },
         "Please select the default printer from Options"},
        {"the printer fails", [&] { printer.failure = s("Paper jam"); }, "Paper jam"},
        {"no template", [&] { QFile::remove(home.file(platform::files::TicketRtf)); },
         "ticket.rtf"},
        {"no minutes", [] {}, "more than 0 minutes"},
    };
    // No draws are scripted in this test, so the system source supplies the names.
    desk.random = systemTicketRandom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from working settings, because an earlier case may have cleared the
        // printer or set a failure.
        desk.printerName = s("Front desk");
        printer.failure.clear();
        // QFile::copy does not overwrite an existing file, so this restores the template only
        // after the case that removed it.
        QFile::copy(test::shippedFile("share/Data/ticket.rtf"),
                    home.file(platform::files::TicketRtf));
        c.arrange();
        TicketSale sale;
        // Only the "no minutes" case sells 0 minutes; the others sell 60 and fail for their own
        // reason.
        sale.minutes = std::string(c.why) == "no minutes" ? 0 : 60;
        sale.price = 5;
        try {
            sellTicket(desk, sale);
            ADD_FAILURE() << "sold";
        } catch (const MemberError& e) {
            EXPECT_TRUE(e.message().contains(s(c.reason))) << qPrintable(e.message());
        }
        EXPECT_EQ(count("select count(*) from Customers"), 0);
        EXPECT_EQ(count("select count(*) from Transactions"), 0);
    }
}

TEST_P(TicketsTest, ABatchIsStoredWholeOrNotAtAll) {
    BulkTickets batch;
    batch.quantity = 20;
    batch.minutes = 120;
    batch.nameLength = 3; // never below 5
    // The password length is raised the same way: every password comes out at 5 characters.
    batch.passwordLength = 2;
    batch.amount = 4;
    batch.job = 7;
    // Twenty names drawn in one batch need real randomness to stay distinct.
    desk.random = systemTicketRandom();
    const QList<TTicketRecord> made = generateBulkTickets(desk, batch);
    ASSERT_EQ(made.size(), 20);
    QSet<QString> names;
    for (const TTicketRecord& t : made) {
        names.insert(t.Username);
        EXPECT_TRUE(t.Username.startsWith(s("TK"))) << qPrintable(t.Username);
        EXPECT_EQ(t.Username.size(), 7);
        EXPECT_EQ(t.Password.size(), 5);
        const Member row = *findMember(database, t.Username);
        // A batch ticket carries its job as TicketId and is paid at its first login, at the batch
        // amount.
        EXPECT_EQ(row.Memo, s("0"));
        EXPECT_EQ(row.TicketId, 7);
        EXPECT_EQ(row.MemberPrice, 4);
        EXPECT_EQ(row.RemainTime, 120);
        EXPECT_TRUE(paidAtFirstLogin(row));
    }
    EXPECT_EQ(names.size(), 20);
    // A batch ticket is paid when it is first used, not when it is printed.
    EXPECT_EQ(count("select count(*) from Transactions"), 0);
    // The next job is one past the job 7 just used.
    EXPECT_EQ(nextTicketJob(database), 8);

    // The printable batch: one card per ticket with its name, password, minutes and job.
    const QString page = QString::fromUtf8(ticketBatchDocument(s("Café <One>"), made).content);
    for (const TTicketRecord& t : made) {
        EXPECT_TRUE(page.contains(t.Username));
        EXPECT_TRUE(page.contains(t.Password));
    }
    EXPECT_EQ(page.count(s("120 mins.")), 20);
    EXPECT_EQ(page.count(s("Job ID: 7")), 20);
    EXPECT_TRUE(page.contains(s("Café &lt;One&gt;")));

    // The third ticket finds no free name: the two before it are not kept either.
    random.draws = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    desk.random = random.source();
    batch.quantity = 3;
    batch.prefix = s("ZZ");
    batch.job = 8;
    EXPECT_THROW(generateBulkTickets(desk, batch), MemberError);
    // Still only the first 20: the two ZZ tickets were rolled back along with the failed third.
    EXPECT_EQ(count("select count(*) from Customers"), 20);
}

// A ticket with fewer than 4 minutes left, or whose expiry date is before today, is removed. Here
// that means TKTHREE, TKNONE and TKOLD, three rows in all.
TEST_P(TicketsTest, DeleteUsedRemovesSpentAndExpiredTicketsOnly) {
    const double today = platform::encodeDate(2026, 5, 9);
    struct Row {
        const char* name;
        int kind;
        int remain;
        double expires;
        bool kept;
    } rows[] = {
        {"TKTHREE", TicketKind, 3, 0, false}, // 3 minutes left count as used
        {"TKFOUR", TicketKind, 4, 0, true},   // 4 left are kept
        {"TKSIXTY", TicketKind, 60, 0, true}, // half used is no reason
        {"TKNONE", TicketKind, 0, 0, false},
        {"TKOLD", TicketKind, 60, today - 1, false}, // expired
        {"TKTODAY", TicketKind, 60, today, true},    // still logs in today
        {"TKLATER", TicketKind, 60, today + 30, true},
        {"alice", MemberKind, 0, today - 1, true}, // members are never touched
    };
    for (const Row& r : rows) {
        member(r.name);
        // Each row becomes a ticket or a member with its remaining minutes. An expires value of 0
        // writes a null date, which means the row never expires.
        database.exec(s("update Customers set DMemberType = :T, DRemainTime = :R, DUsedTime = "
                        "60, DExpireDate = :E where DUserName = :U"),
                      {{s("T"), r.kind},
                       {s("R"), r.remain},
                       {s("E"), r.expires > 0 ? QVariant(r.expires)
                                              : QVariant(QMetaType::fromType<double>())},
                       {s("U"), s(r.name)}});
    }
    EXPECT_EQ(DeleteUsedTickets(database, clock), 3);
    // CheckUsername reports whether the name still exists, and that must match the row's kept
    // flag.
    for (const Row& r : rows)
        EXPECT_EQ(CheckUsername(database, s(r.name)), r.kept) << r.name;
}

// Each placeholder is replaced once, and the inserted text is never scanned again. So %PASSWORD%
// inside the name survives, braces and ë are escaped for RTF, an unset expiry prints N/A, and the
// unknown %OTHER% is left as it is.
TEST(TicketTemplate, ValuesAreEscapedAndNeverReadAsPlaceholders) {
    ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
    TicketPrint data;
    data.ticket.Username = s("TK%PASSWORD%");
    data.ticket.Password = s("AB{1}");
    data.ticket.Cost = 2.5;
    data.minutesText = s("30");
    data.cashier = s("Zoë");
    data.now = platform::encodeDate(2026, 5, 9) + platform::encodeTime(14, 5, 0);
    const QByteArray filled = fillTicket(
        "%USERNAME% %PASSWORD% %REMAIN% %COST% %EXPIRE% %CASHIER% %DATE% %TIME% %OTHER%", data);
    EXPECT_EQ(filled,
              QByteArray("TK%PASSWORD% AB\\{1\\} 30 2.50 N/A Zo\\'eb 2026-05-09 14:05:00 %OTHER%"));
}

} // namespace
