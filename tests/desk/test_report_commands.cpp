// The cash book and report verbs of the control channel on a started server with a real
// database. The server binds its ports: skips outside scripts/netns-run.

#include "desk/control_channel.h"
#include "desk/control_context.h"
#include "desk/document_printer.h"
#include "desk/journal.h"
#include "desk/report_commands.h"
#include "desk/server_runtime.h"
#include "operators/cashier.h"
#include "operators/cashier_store.h"
#include "platform/datetime.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::platform::encodeDate;
using lanora::platform::encodeTime;
using lanora::test::s;

namespace {

// Compact JSON of an answer, for failure messages.
std::string answerText(const QJsonObject& answer) {
    return QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
}

// Keeps the HTML it is handed and answers with a stand-in PDF.
class RecordingPrinter : public DocumentPrinter {
public:
    // The last document content given to pdf, for tests to inspect.
    QByteArray html;
    // Printing always fails here; the tests only go through pdf.
    bool print(const PrintDocument&, const QString&, QString*) override { return false; }
    // Keeps the HTML that would have been rendered and answers with fixed bytes, so format tests
    // can compare exactly.
    QByteArray pdf(const PrintDocument& document, QString*) override {
        html = document.content;
        return QByteArrayLiteral("%PDF-stand-in");
    }
};

class ReportCommandsTest : public test::StartedRuntime {
protected:
    std::unique_ptr<ControlChannel> channel;
    RecordingPrinter printer;

    void SetUp() override {
        StartedRuntime::SetUp();
        if (!started())
            return;
        // The report verbs are registered on this channel's own command table, with the recording
        // printer standing behind the pdf format.
        channel = std::make_unique<ControlChannel>(controlContext(*runtime, true), runtime->home());
        addReportCommands(channel->commands(), *runtime, &printer, nullptr);
    }
    // The channel was built on the runtime's context, so it is reset before the runtime shuts
    // down. runtime is null when the start was skipped.
    void TearDown() override {
        channel.reset();
        if (runtime)
            runtime->shutdown();
    }

    // As the operator logged in at the window.
    QJsonObject run(const QStringList& words, QJsonObject fields = {}) {
        // The first word is the command and the rest are args; words must not be empty. fields
        // carry flags such as from, to, branch or format.
        QJsonArray args;
        for (const QString& a : words.mid(1))
            args.append(a);
        fields.insert(s("cmd"), words.first());
        fields.insert(s("args"), args);
        return channel->commands().execute(fields);
    }
    // Expects success, printing the answer otherwise, and returns it for further checks.
    QJsonObject ok(const QStringList& words, QJsonObject fields = {}) {
        const QJsonObject answer = run(words, std::move(fields));
        EXPECT_TRUE(answer[u"ok"].toBool()) << answerText(answer);
        return answer;
    }

    // Creates a level named after the operator with the given window and restriction bitmasks,
    // then saves an account on that level.
    void addOperator(const char* name, qint64 windows, qint64 restrictions) {
        const QString level = s(name) + s("-level");
        runtime->cashiers().AddLevel(level, windows, restrictions);
        operators::TCashier account(runtime->cashiers());
        account.setUsername(s(name));
        account.setPassword(s("pw"));
        account.setLevel(level);
        account.Save();
    }
    // Moves the clock to when and books a Usage row with cost equal to collected. The operator is
    // switched for the booking so that the row carries that cashier, then put back.
    void book(platform::TDateTime when, const char* cashier, const char* desc, double money) {
        clock.set(when);
        const QString before = runtime->operatorName();
        runtime->setOperatorName(s(cashier));
        TClientRecord r;
        r.Desc = s(desc);
        r.Cost = r.Collected = money;
        runtime->journal().SetTransaction(r, op::Usage);
        runtime->setOperatorName(before);
    }
    // The DDesc of each row joined with "|", in the order the report returned them.
    static QString descs(const QJsonObject& answer) {
        QStringList out;
        for (const QJsonValue& row : answer[u"rows"].toArray())
            out << row[u"DDesc"].toString();
        return out.join(s("|"));
    }
};

// Turns an enum value into its bit in a mask: value 3 gives 8.
qint64 bit(auto flag) {
    return qint64(1) << int(flag);
}

} // namespace

TEST_F(ReportCommandsTest, CashBookEntriesAndTheirReport) {
    // The words after the amount become the entry's description.
    ok({s("cash"), s("in"), s("100"), s("float"), s("for"), s("the"), s("till")});
    const QJsonObject out = ok({s("cash"), s("out"), s("30"), s("milk")});
    EXPECT_EQ(out[u"op"].toInt(), op::CashExpense);
    // Cash out is booked as CashExpense, with its amount stored negative.
    EXPECT_DOUBLE_EQ(out[u"amount"].toDouble(), -30);
    // Zero, negative and non-numeric amounts are all refused.
    for (const char* amount : {"0", "-5", "x"}) {
        SCOPED_TRACE(amount);
        EXPECT_FALSE(run({s("cash"), s("in"), s(amount), s("nothing")})[u"ok"].toBool());
    }

    const QJsonObject general = ok({s("report"), s("cash")});
    EXPECT_EQ(descs(general), s("float for the till|milk"));
    // 100 in minus 30 out is 70.
    EXPECT_DOUBLE_EQ(general[u"totals"][u"total"].toDouble(), 70);
    const QJsonObject income = ok({s("report"), s("cash")}, {{s("kind"), s("income")}});
    // The income kind counts only the 100 paid in.
    EXPECT_DOUBLE_EQ(income[u"totals"][u"total"].toDouble(), 100);
    EXPECT_FALSE(run({s("report"), s("cash")}, {{s("kind"), s("loans")}})[u"ok"].toBool());
    // The cash report refuses an op filter, as it does an unknown kind.
    EXPECT_FALSE(run({s("report"), s("cash")}, {{s("op"), s("7")}})[u"ok"].toBool());
}

TEST_F(ReportCommandsTest, RangesAreBusinessDays) {
    // 9 May 2026 is the business day the clock stands in; 05:00 on the 10th still belongs to it.
    book(encodeDate(2026, 5, 9) + encodeTime(5, 0, 0), "admin", "the 8th", 1);
    book(encodeDate(2026, 5, 9) + encodeTime(7, 0, 0), "admin", "morning", 2);
    book(encodeDate(2026, 5, 10) + encodeTime(5, 0, 0), "admin", "night", 4);
    clock.set(encodeDate(2026, 5, 9) + encodeTime(12, 0, 0));
    // With no range, the current business day is reported: the 07:00 and the after-midnight rows.
    EXPECT_EQ(descs(ok({s("report"), s("transactions")})), s("morning|night"));
    const QJsonObject both = ok({s("report"), s("transactions")},
                                {{s("from"), s("2026-05-08")}, {s("to"), s("2026-05-09")}});
    EXPECT_EQ(descs(both), s("the 8th|morning|night"));
    EXPECT_EQ(both[u"start"].toString(), s("2026-05-08T06:00:00"));
    EXPECT_EQ(both[u"end"].toString(), s("2026-05-10T05:59:59"));
    const QJsonObject summary =
        ok({s("report"), s("summary")}, {{s("from"), s("2026-05-08")}, {s("to"), s("2026-05-09")}});
    // 1 + 2 + 4 over both business days.
    EXPECT_DOUBLE_EQ(summary[u"totals"][u"total"].toDouble(), 7);
    EXPECT_EQ(summary[u"rows"].toArray().size(), 2);
    // A from date after the to date is refused.
    EXPECT_FALSE(run({s("report"), s("transactions")},
                     {{s("from"), s("2026-05-10")}, {s("to"), s("2026-05-09")}})[u"ok"]
                     .toBool());
}

// Reports read this server's branch unless --branch names another or --all asks for every one;
// all of them is the sum of each, to the cent.
TEST_F(ReportCommandsTest, BranchOrAllBranches) {
    book(encodeDate(2026, 5, 9) + encodeTime(9, 0, 0), "admin", "here", 1.01);
    book(encodeDate(2026, 5, 9) + encodeTime(10, 0, 0), "admin", "here too", 2.02);
    // A second journal writes into the same database under another branch with a fixed cashier, to
    // give the reports rows that are not this server's.
    TransactionJournal south(
        runtime->database(), clock, [] { return s("bob"); }, {}, s("South"));
    clock.set(encodeDate(2026, 5, 9) + encodeTime(11, 0, 0));
    TClientRecord r;
    r.Desc = s("there");
    r.Cost = r.Collected = 4.04;
    south.SetTransaction(r, op::Usage);
    // Back to noon, so the default range covers all three rows.
    clock.set(encodeDate(2026, 5, 9) + encodeTime(12, 0, 0));

    const QString here = runtime->branch();
    const struct {
        QJsonObject fields;
        const char* rows;
        double total;
        QStringList branches;
    } cases[] = {
        {{}, "here|here too", 3.03, {here}},
        {{{s("branch"), s("South")}}, "there", 4.04, {s("South")}},
        {{{s("branch"), s("Nowhere")}}, "", 0, {s("Nowhere")}},
        {{{s("all"), true}}, "here|here too|there", 7.07, QStringList{here, s("South")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(answerText(c.fields));
        const QJsonObject rows = ok({s("report"), s("transactions")}, c.fields);
        EXPECT_EQ(descs(rows), s(c.rows));
        EXPECT_DOUBLE_EQ(rows[u"totals"][u"total"].toDouble(), c.total);
        QStringList branches;
        for (const QJsonValue& b : rows[u"branches"].toArray())
            branches << b.toString();
        // Both lists are sorted, since the order in which the branches come back is not fixed.
        branches.sort();
        QStringList expected = c.branches;
        expected.sort();
        EXPECT_EQ(branches, expected);
        const QJsonObject summary = ok({s("report"), s("summary")}, c.fields);
        EXPECT_DOUBLE_EQ(summary[u"totals"][u"total"].toDouble(), c.total);
    }
    // Naming a branch and asking for all at once is refused.
    EXPECT_FALSE(
        run({s("report"), s("summary")}, {{s("branch"), s("South")}, {s("all"), true}})[u"ok"]
            .toBool());
}

TEST_F(ReportCommandsTest, RightsFollowTheReportingMenus) {
    using operators::Right;
    using operators::Window;
    // A set window bit takes that menu away, as the checks show: none loses Reporting and nocash
    // loses Cash. The CheckAllReports restriction limits limited to his own rows of the current
    // business day.
    addOperator("limited", 0, bit(Right::CheckAllReports));
    addOperator("none", bit(Window::Reporting), bit(Right::CheckAllReports));
    addOperator("nocash", bit(Window::Cash), 0);
    book(encodeDate(2026, 5, 8) + encodeTime(9, 0, 0), "limited", "his yesterday", 1);
    book(encodeDate(2026, 5, 9) + encodeTime(9, 0, 0), "limited", "his", 2);
    book(encodeDate(2026, 5, 9) + encodeTime(9, 5, 0), "admin", "not his", 4);
    clock.set(encodeDate(2026, 5, 9) + encodeTime(12, 0, 0));

    runtime->setOperatorName(s("limited"));
    // Whatever he asks, his own rows of the day.
    const QJsonObject own = ok({s("report"), s("transactions")}, {{s("from"), s("2026-05-01")},
                                                                  {s("to"), s("2026-05-31")},
                                                                  {s("cashier"), s("admin")},
                                                                  {s("op"), s("all")}});
    // The range, cashier and op filters are overridden: only his row of the current day comes
    // back, not yesterday's or another cashier's.
    EXPECT_EQ(descs(own), s("his"));
    EXPECT_DOUBLE_EQ(own[u"totals"][u"total"].toDouble(), 2);
    for (const QStringList& words :
         {QStringList{s("report"), s("cash")}, QStringList{s("report"), s("summary")}})
        EXPECT_FALSE(run(words)[u"ok"].toBool()) << words.join(s(" ")).toStdString();
    EXPECT_FALSE(run({s("report"), s("transactions")}, {{s("format"), s("csv")}})[u"ok"].toBool());
    // The plain journal verb is refused too, since it lists every cashier's rows.
    EXPECT_FALSE(run({s("transactions")})[u"ok"].toBool()) << "the journal is everybody's rows";

    runtime->setOperatorName(s("none"));
    EXPECT_FALSE(run({s("report"), s("transactions")})[u"ok"].toBool());

    runtime->setOperatorName(s("nocash"));
    // Without the Cash window, cash entries are refused, yet with no restriction the report shows
    // every cashier's rows of the day.
    EXPECT_FALSE(run({s("cash"), s("in"), s("5"), s("tip")})[u"ok"].toBool());
    EXPECT_EQ(descs(ok({s("report"), s("transactions")})), s("his|not his"));
}

TEST_F(ReportCommandsTest, DocumentsComeBackInTheirFormat) {
    // A description starting with "=", to check how the CSV writes it.
    book(encodeDate(2026, 5, 9) + encodeTime(9, 0, 0), "admin", "=1+2", 3);
    clock.set(encodeDate(2026, 5, 9) + encodeTime(12, 0, 0));
    // Each document comes back base64-encoded under data, with its format echoed and no rows.
    const auto document = [this](const char* format, const char* report = "transactions") {
        const QJsonObject answer = ok({s("report"), s(report)}, {{s("format"), s(format)}});
        EXPECT_EQ(answer[u"format"].toString(), s(format));
        EXPECT_FALSE(answer.contains(s("rows")));
        return QByteArray::fromBase64(answer[u"data"].toString().toLatin1());
    };
    // The cell is quoted with a leading apostrophe, so a spreadsheet reads it as text rather than
    // a formula.
    EXPECT_TRUE(document("csv").contains(";\"'=1+2\";"));
    EXPECT_TRUE(document("html").startsWith("<?xml"));
    EXPECT_EQ(document("pdf"), QByteArray("%PDF-stand-in"));
    // The pdf format renders through the printer, which was handed HTML containing this table
    // cell.
    EXPECT_TRUE(printer.html.contains("<td>1</td>"));
    EXPECT_EQ(document("pdf", "summary"), QByteArray("%PDF-stand-in"));
    // The summary renders as the Day Close document.
    EXPECT_TRUE(printer.html.contains("<h1>Day Close</h1>"));
    // An unknown format is refused.
    EXPECT_FALSE(run({s("report"), s("timers")}, {{s("format"), s("xls")}})[u"ok"].toBool());
}
