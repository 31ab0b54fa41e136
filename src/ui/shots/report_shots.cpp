// lanora-report-shots --home DIR --out DIR
// Books a café's Saturday through the desk (sessions, members, tickets, a pool table, the
// cafeteria, the cash book) by two operators, then writes pictures of the transaction report,
// the operator's own report, the day close with its charts and the cash book dialog, the day
// close as a PDF and its first page as a PNG (with pdftoppm, when it is installed).
// It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/cafeteria.h"
#include "desk/cash_book.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "ui/qt_document_printer.h"
#include "ui/reports/cash_book_dialog.h"
#include "ui/reports/report_window.h"
#include "ui/reports/summary_window.h"
#include "ui/shots/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

using namespace lanora;
using platform::encodeDate;
using platform::encodeTime;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void save(QWidget& widget, const QString& folder, const char* name) {
    shots::save(widget, folder, s(name));
}

// A wall clock the pictures set: the day is booked hour by hour, then looked at in the evening.
class SetClock final : public platform::Clock {
public:
    platform::TDateTime now() const override { return now_; }
    // The tick is derived from now_ alone: now_ in days times SecsPerDay times 1000, so moving
    // now_ by one OneMinute moves the tick by 60000 ms.
    qint64 tickMs() const override { return qint64(now_ * platform::SecsPerDay * 1000.0); }
    // This is public and is written directly by main and by Booking::as; nothing else advances it,
    // so each row carries whatever time was last stored here.
    platform::TDateTime now_ = 0;
};

// Hours before 6 move to the next calendar day: at(23, 0) and at(1, 0) are two hours apart and
// sort in that order, not 22 hours apart the other way.
platform::TDateTime at(int hour, int minute) {
    // Past midnight is still the business day that began in the morning.
    return encodeDate(2026, 5, 9) + (hour < 6 ? 1 : 0) + encodeTime(hour, minute, 0);
}

// Booking holds references, so it must not outlive runtime or clock. Each row takes its time and
// its operator from the last as() call, so as() must come before the first booking.
struct Booking {
    desk::ServerRuntime& runtime;
    SetClock& clock;

    // The operator name and the time stay in force for every row written until the next call.
    void as(const char* cashier, int hour, int minute) {
        runtime.setOperatorName(s(cashier));
        clock.now_ = at(hour, minute);
    }
    // A PC's session paid at the end: its usage row, and its cafeteria lines when it had any.
    void session(const char* pc, const char* user, int operation, int minutes, double price) {
        desk::TClientRecord row;
        row.Username = s(user);
        row.Hostname = s(pc);
        // The IP is taken from the PC number: "PC03" gives mid(2) "03", then 3, then
        // 192.168.1.103. A non-numeric suffix converts to 0 and gives .100.
        row.IP = s("192.168.1.") + QString::number(100 + QString::fromLatin1(pc).mid(2).toInt());
        // Only PrepaidLogin rows read "Prepaid Login"; Member and Usage rows both read "Usage
        // Cost".
        row.Desc = s(operation == desk::op::PrepaidLogin ? "Prepaid Login" : "Usage Cost");
        row.EndAt = clock.now_;
        // The session is dated back from the current clock. For example, 45 minutes booked at
        // 10:15 gives a StartAt of 9:30.
        row.StartAt = clock.now_ - minutes * platform::OneMinute;
        row.Used = minutes;
        // Cost and Collected are equal, so every seeded row is fully paid.
        row.Cost = row.Collected = price;
        runtime.journal().SetTransaction(row, operation);
    }
    void cafeteria(const char* owner, QList<std::tuple<const char*, int, double>> lines) {
        desk::OrderBook book = desk::orderBook(runtime);
        double total = 0;
        // Each order line is charged quantity times price. For PC08, TOAST 1×3.50 plus COLA 2×2.50
        // sums to a total of 8.50.
        for (const auto& [item, quantity, price] : lines) {
            book.AddOrder(s(owner), s(item), desk::ordertype::DeskOrder, quantity * price,
                          quantity);
            total += quantity * price;
        }
        // The orders are marked paid first. The journal row then records the summed total under
        // the owner as Hostname, with no Username.
        book.MarkPaid(s(owner));
        desk::TClientRecord row;
        row.Hostname = s(owner);
        row.Desc = s("Cafeteria Cost");
        row.Cost = row.Collected = total;
        runtime.journal().SetTransaction(row, desk::op::Cafeteria);
    }
    void simple(const char* user, const char* host, const char* desc, int operation, double amount,
                int minutes = 0) {
        desk::TClientRecord row;
        row.Username = s(user);
        row.Hostname = s(host);
        row.Desc = s(desc);
        row.Cost = row.Collected = amount;
        row.Used = minutes;
        // Only rows with minutes, the pool tables here, get a start and an end; zero-minute rows
        // leave both untouched.
        if (minutes > 0) {
            row.EndAt = clock.now_;
            row.StartAt = clock.now_ - minutes * platform::OneMinute;
        }
        runtime.journal().SetTransaction(row, operation);
    }
};

void seedDay(desk::ServerRuntime& runtime, SetClock& clock) {
    // The "Desk" level is created before the loop, because each cashier is assigned to it by name.
    runtime.cashiers().AddLevel(s("Desk"), 0, 0);
    for (const char* name : {"maria", "tom"}) {
        auto cashier = runtime.cashiers().AddCashier();
        cashier->setUsername(s(name));
        cashier->setPassword(s("pw"));
        cashier->setLevel(s("Desk"));
        cashier->Save();
    }
    const desk::CafeCatalogue catalogue{runtime.database()};
    // The catalogue is emptied first, so a reused home folder does not end up holding the five
    // items twice.
    catalogue.ClearCafeItems();
    for (const desk::CafeItem& item :
         {desk::CafeItem{s("COLA"), 2.50, 120, {}}, desk::CafeItem{s("WATER"), 1.00, 80, {}},
          desk::CafeItem{s("CHIPS"), 1.75, 60, {}}, desk::CafeItem{s("TOAST"), 3.50, 30, {}},
          desk::CafeItem{s("COFFEE"), 2.00, 200, {}}})
        catalogue.AddCafeItem(item);

    Booking b{runtime, clock};
    using desk::op::Member, desk::op::PrepaidLogin, desk::op::Usage, desk::op::Ticket;
    // maria's shift: every row from here until tom's first as() call is attributed to her.
    b.as("maria", 9, 40);
    b.cafeteria("Guest #1", {{"COFFEE", 2, 2.00}});
    b.as("maria", 10, 15);
    b.session("PC03", "Guest", Usage, 45, 1.50);
    b.as("maria", 11, 5);
    b.simple("T-4821", "PC07", "Ticket", Ticket, 5.00);
    b.as("maria", 11, 50);
    b.session("PC01", "lena", Member, 95, 3.20);
    b.as("maria", 12, 30);
    b.session("PC05", "Guest", PrepaidLogin, 60, 2.00);
    b.cafeteria("PC05", {{"COLA", 1, 2.50}, {"CHIPS", 1, 1.75}});
    b.as("maria", 13, 20);
    b.session("PC02", "Guest", Usage, 130, 4.40);
    b.as("maria", 13, 45);
    b.simple("Guest", "Pool Table 1", "Usage Cost", desk::op::Timer, 6.00, 60);
    b.as("maria", 14, 10);
    b.session("PC08", "omar", Member, 180, 5.60);
    b.cafeteria("PC08", {{"TOAST", 1, 3.50}, {"COLA", 2, 2.50}});
    b.as("maria", 15, 0);
    b.simple("lena", "", "Member Add Time", Member, 10.00);
    b.as("maria", 15, 35);
    b.session("PC04", "Guest", Usage, 75, 2.60);
    b.as("maria", 15, 55);
    // This cash-book expense is journalled at maria's last time, after her final session.
    desk::recordCashBook(runtime.journal(),
                         {{s("Milk and sugar"), 8.40, desk::CashEntry::Type::Expense}});

    // tom's shift begins here; from this point rows are attributed to him.
    b.as("tom", 16, 20);
    b.session("PC06", "Guest", Usage, 110, 3.80);
    b.as("tom", 17, 5);
    b.simple("T-4822", "PC10", "Ticket", Ticket, 10.00);
    b.simple("T-4823", "PC11", "Ticket", Ticket, 10.00);
    b.as("tom", 17, 40);
    b.session("PC09", "Guest", PrepaidLogin, 120, 4.00);
    b.cafeteria("PC09", {{"WATER", 2, 1.00}});
    b.as("tom", 18, 30);
    b.session("PC12", "Guest", Usage, 150, 5.00);
    b.cafeteria("PC12", {{"COLA", 1, 2.50}, {"CHIPS", 2, 1.75}});
    b.as("tom", 19, 15);
    b.simple("Guest", "Pool Table 2", "Usage Cost", desk::op::Timer, 9.00, 90);
    b.as("tom", 19, 50);
    b.session("PC03", "Guest", Usage, 200, 6.60);
    b.as("tom", 20, 25);
    b.session("PC01", "lena", Member, 140, 4.60);
    b.cafeteria("Guest #2", {{"COFFEE", 3, 2.00}, {"TOAST", 2, 3.50}});
    b.as("tom", 21, 10);
    b.session("PC07", "Guest", Usage, 240, 8.00);
    b.as("tom", 21, 45);
    desk::recordCashBook(runtime.journal(),
                         {{s("Locker rent"), 5.00, desk::CashEntry::Type::Income},
                          {s("Window cleaner"), 12.00, desk::CashEntry::Type::Expense}});
    b.as("tom", 22, 30);
    b.session("PC10", "Guest", Usage, 170, 5.70);
    // No as() call sits between these two sessions, so both end at the same minute, and their
    // start times differ only by their minutes.
    b.session("PC11", "Guest", Usage, 165, 5.50);
    // The clock is left on the last as() time of the day, so the windows opened afterwards see a
    // late evening with every row already in the past.
    b.as("tom", 22, 40);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // shotFolders yields nothing when the arguments cannot be used; the program then exits with 2
    // and starts no server.
    const auto folders = shots::shotFolders(app.arguments(), "lanora-report-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    options.settingAssignments << QStringLiteral("NoConfirm=true");
    SetClock clock;
    // The clock is set before the runtime is built and started, so the runtime is handed an
    // already-morning clock.
    clock.now_ = at(9, 0);
    desk::ServerRuntime runtime(options, clock);
    // If start fails, the error is printed and the program exits with 1 before any row is booked.
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }
    // Seeding waits until after start, since the cashiers, database and journal it writes through
    // belong to the running runtime.
    seedDay(runtime, clock);

    {
        ui::ReportWindow report(runtime, ui::transactionReports()[0]);
        report.resize(1280, 660);
        save(report, out, "report-transactions.png");
        // Each window sits in its own block and is rejected after its picture, so it is destroyed
        // before the next one opens.
        report.reject();
    }
    {
        ui::ReportWindow own(runtime, ui::ownTransactionsReport());
        own.resize(1280, 420);
        save(own, out, "report-own-rows.png");
        own.reject();
    }
    {
        ui::ReportWindow orders(runtime, ui::cafeteriaReport());
        orders.resize(900, 460);
        save(orders, out, "report-cafeteria.png");
        orders.reject();
    }
    {
        ui::SummaryWindow summary(runtime);
        summary.resize(1360, 820);
        save(summary, out, "report-summary.png");
        QString error;
        // The PDF is printed from the summary window's HTML page; on failure, error receives the
        // printer's message.
        const QByteArray pdf = ui::QtDocumentPrinter().pdf(
            {desk::PrintDocument::Format::Html, summary.page()}, &error);
        const QString pdfFile = QDir(out).filePath(s("summary.pdf"));
        QFile file(pdfFile);
        // An empty PDF, a failed open and a short write are all reported the same way, and in each
        // case pdftoppm is not run.
        if (pdf.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            std::fprintf(stderr, "could not write %s %s\n", qPrintable(pdfFile), qPrintable(error));
        } else {
            file.close();
            std::fprintf(stderr, "wrote %s\n", qPrintable(pdfFile));
            // When pdftoppm is found on the path, it renders only page 1 at 80 dpi as a single PNG
            // named report-summary-pdf, written in the output folder.
            const QString pdftoppm = QStandardPaths::findExecutable(s("pdftoppm"));
            if (!pdftoppm.isEmpty())
                QProcess::execute(pdftoppm, {s("-png"), s("-r"), s("80"), s("-f"), s("1"), s("-l"),
                                             s("1"), s("-singlefile"), pdfFile,
                                             QDir(out).filePath(s("report-summary-pdf"))});
        }
    }
    {
        // Three entries are added. The fourth is typed into the form but not added, so the picture
        // shows a filled form beside the list. The type box is set to index 1 for the second and
        // third entries and back to 0 for the fourth; the first keeps the dialog's initial type.
        ui::CashBookDialog book(runtime);
        book.description().setText(s("Locker rent"));
        book.amount().setValue(5);
        book.Add();
        book.description().setText(s("Milk and sugar"));
        book.amount().setValue(8.40);
        book.type().setCurrentIndex(1);
        book.Add();
        book.description().setText(s("Printer paper"));
        book.amount().setValue(3.20);
        book.type().setCurrentIndex(1);
        book.Add();
        book.description().setText(s("Lost & found reward"));
        book.amount().setValue(2.00);
        book.type().setCurrentIndex(0);
        save(book, out, "cash-book.png");
        book.reject();
    }
    // The runtime is shut down before exit, after every picture has been written.
    runtime.shutdown();
    return 0;
}
