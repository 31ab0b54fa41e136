/*
 * Registers the cash book and report commands on the control channel and answers each with a JSON
 * object. "cash in" and "cash out" check the acting operator's cash book right, build one
 * CashEntry from the arguments and record it in the journal. Each report command reads the format
 * first, then resolves the request under the operator's report access into an Asked (filter, days
 * and caption), and runs the query. It then either lists the rows as JSON or wraps a CSV, HTML or
 * PDF document as base64 in the answer. Errors from the cash book and the report query are
 * rethrown as ControlError carrying their message.
 */
#include "desk/report_commands.h"

#include "desk/cash_book.h"
#include "desk/control_commands.h"
#include "desk/document_printer.h"
#include "desk/journal.h"
#include "desk/report_export.h"
#include "desk/reports.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "settings/settings_store.h"

#include <QJsonArray>

namespace lanora::desk {

namespace {

using lang::tx;

// Wraps a Latin-1 literal as a QString; every JSON key, option name and command word in this file
// goes through it.
QString key(const char* text) {
    return QString::fromLatin1(text);
}

// ---- the cash book ------------------------------------------------------------------------

// The window hides "Cash..." and its tool button from a level with the window flag "Cash".
void requireCashBook(const ControlRequest& r) {
    // A request without an acting operator passes, and so does an admin; only a non-admin whose
    // level hides the Cash window is refused.
    const operators::TCashier* acting = r.actingOperator();
    if (acting && !acting->Admin() && acting->Hidden(operators::Window::Cash))
        throw ControlError(
            QStringLiteral("the cash book is hidden for %1").arg(acting->Username()));
}

// The first argument is the amount, parsed and checked by r.amount under the name AMOUNT. All
// later arguments, joined by single spaces, form the description. So "cash out 12.50 bread rolls"
// records an expense described as "bread rolls".
QJsonObject cash(ServerRuntime& rt, const ControlRequest& r, CashEntry::Type type) {
    requireCashBook(r);
    const CashEntry entry{r.args().mid(1).join(QLatin1Char(' ')), r.amount(r.arg(0), key("AMOUNT")),
                          type};
    // The check runs before the journal is touched, so an entry whose description is only blanks
    // is never recorded.
    if (entry.description.trimmed().isEmpty())
        throw ControlError(QStringLiteral("the DESCRIPTION is empty"));
    try {
        // A CashBookError becomes a ControlError so that the refusal's reason reaches the client
        // unchanged.
        recordCashBook(rt.journal(), {entry});
    } catch (const CashBookError& e) {
        throw ControlError(QString::fromStdString(e.what()));
    }
    // The answer's amount is negated for an expense, so the expense example above answers with a
    // negative amount.
    const bool income = type == CashEntry::Type::Income;
    return {{key("op"), income ? op::CashIncome : op::CashExpense},
            {key("description"), recordText(entry.description)},
            {key("amount"), platform::roundCurrency(income ? entry.amount : -entry.amount)}};
}

// ---- what a report request asks -----------------------------------------------------------

enum class Format { Json, Csv, Html, Pdf };

Format formatOf(const ControlRequest& r) {
    // Without --format the answer is JSON; any value other than the four names is refused.
    const QString format = r.text(key("format")).value_or(key("json"));
    static const QHash<QString, Format> formats{{key("json"), Format::Json},
                                                {key("csv"), Format::Csv},
                                                {key("html"), Format::Html},
                                                {key("pdf"), Format::Pdf}};
    if (!formats.contains(format))
        throw ControlError(
            QStringLiteral("--format must be json, csv, html or pdf, not \"%1\"").arg(format));
    return formats.value(format);
}

// What a report request resolves to: the query filter, the first and last business day, and the
// translated caption used in the answer and in the document heading.
struct Asked {
    ReportFilter filter;
    QDate from, to;
    QString caption; // translated
};

// The days of --from and --to, each the current business day unless given.
void readDays(ServerRuntime& rt, const ControlRequest& r, Asked& asked) {
    // RStartTime is the time of day at which a business day begins. businessDay places the clock's
    // current time on its business day, and GetEndDate derives the filter's time window from both
    // days and that start.
    const platform::TDateTime dayStart = rt.settingsStore().server().RStartTime;
    const QDate today = businessDay(rt.clock().now(), dayStart);
    const auto from = r.text(key("from"));
    const auto to = r.text(key("to"));
    asked.from = from ? r.date(*from, key("--from")) : today;
    asked.to = to ? r.date(*to, key("--to")) : today;
    // Equal days are allowed and give a single business day.
    if (asked.from > asked.to)
        throw ControlError(QStringLiteral("--from is after --to"));
    asked.filter.window = GetEndDate(asked.from, asked.to, dayStart);
}

// The branches of --branch NAME or --all; this server's own without either.
QStringList readBranches(ServerRuntime& rt, const ControlRequest& r) {
    // Without --all, the result is the one branch named by --branch, or the server's own. With
    // --all, naming a branch as well is refused, and every branch found in the journal is read.
    const auto named = r.text(key("branch"));
    if (!r.flag(key("all")))
        return {named.value_or(rt.branch())};
    if (named)
        throw ControlError(QStringLiteral("--branch and --all exclude each other"));
    QStringList all = journalBranches(rt.database());
    // A database without rows still has this server's branch, whose report is empty.
    if (all.isEmpty())
        all << rt.branch();
    return all;
}

// The window's caption: the menu group and the item, "%s: %s".
QString captionOf(const ReportFilter& f) {
    // The group is translated here, while the item arrives already translated, so callers may pass
    // tx() or lang::Translate results.
    const auto caption = [](const char* group, const QString& item) {
        return QStringLiteral("%1: %2").arg(tx(group), item);
    };
    switch (f.kind) {
    case ReportKind::Transactions: {
        static const QHash<int, const char*> items{{reportop::All, "General..."},
                                                   {op::Member, "Members..."},
                                                   {op::Timer, "Timers..."},
                                                   {op::Ticket, "Ticket..."},
                                                   {op::Cafeteria, "Orders..."}};
        // The limited menu has a single item, so its caption comes from the "Reporting" group
        // instead of the operation table.
        if (f.operation == reportop::OwnRows)
            return caption("Reporting", tx("Transactions..."));
        // An operation with no fixed menu item falls back to its translated operation caption.
        const char* item = items.value(f.operation);
        return caption("Transactions",
                       item ? tx(item) : lang::Translate(operationCaption(f.operation)));
    }
    case ReportKind::Cash: {
        static const char* const items[] = {"General...", "Income...", "Expense..."};
        // The array is indexed by the CashKind value, so it depends on the enum order General,
        // Income, Expense.
        return caption("Cash", tx(items[int(f.cash)]));
    }
    case ReportKind::Cafeteria:
        return tx("Order Report");
    case ReportKind::Timers:
        return caption("Transactions", tx("Timers..."));
    }
    // Reached only when kind is outside the four handled values; the caption is then empty.
    return {};
}

// Reads the request with the rights of the window's "Reporting" menus: the full menu reads
// what it is asked, the limited one only the operator's own transactions of today.
Asked readRequest(ServerRuntime& rt, const ControlRequest& r, std::optional<ReportKind> kind) {
    // A missing kind means the day close summary, which uses a Transactions filter but gets the
    // caption "Day Close".
    const operators::TCashier* acting = r.actingOperator();
    Asked asked;
    asked.filter.kind = kind.value_or(ReportKind::Transactions);
    switch (reportAccess(acting)) {
    case ReportAccess::None:
        throw ControlError(QStringLiteral("%1 may not read reports").arg(acting->Username()));
    // Limited access is refused for the summary and for non-transaction reports. Otherwise it
    // fixes the cashier, this server's branch and today's business day, so --from, --to, --branch,
    // --cashier and --op are not read.
    case ReportAccess::OwnRows: {
        if (asked.filter.kind != ReportKind::Transactions || !kind)
            throw ControlError(
                QStringLiteral("%1 may read only his own transactions").arg(acting->Username()));
        asked.filter.operation = reportop::OwnRows;
        asked.filter.cashier = acting->Username();
        asked.filter.branches = {rt.branch()};
        const platform::TDateTime dayStart = rt.settingsStore().server().RStartTime;
        asked.from = asked.to = businessDay(rt.clock().now(), dayStart);
        asked.filter.window = GetEndDate(asked.from, asked.to, dayStart);
        asked.caption = captionOf(asked.filter);
        return asked;
    }
    case ReportAccess::Full:
        break;
    }
    readDays(rt, r, asked);
    asked.filter.branches = readBranches(rt, r);
    asked.filter.cashier = r.text(key("cashier")).value_or(QString());
    // --op accepts "all" or an integer from 0 to 9, checked by r.integer. Without it the filter's
    // default operation stays.
    if (const auto code = r.text(key("op")))
        asked.filter.operation =
            code == key("all") ? reportop::All : int(r.integer(*code, key("--op"), 0, 9));
    // The value is checked against three names; any other value is refused with the accepted list.
    if (const auto cashKind = r.text(key("kind"))) {
        static const QHash<QString, CashKind> kinds{{key("general"), CashKind::General},
                                                    {key("income"), CashKind::Income},
                                                    {key("expense"), CashKind::Expense}};
        if (!kinds.contains(*cashKind))
            throw ControlError(
                QStringLiteral("--kind must be general, income or expense, not \"%1\"")
                    .arg(*cashKind));
        asked.filter.cash = kinds.value(*cashKind);
    }
    asked.caption = kind ? captionOf(asked.filter) : tx("Day Close");
    return asked;
}

// The heading for exported documents, with the column captions translated in the order
// reportColumns gives them and the currency taken from the hub.
ExportHeading headingOf(ServerRuntime& rt, const Asked& asked) {
    ExportHeading h;
    h.caption = asked.caption;
    h.startDate = asked.from;
    h.endDate = asked.to;
    for (const ReportColumn& c : reportColumns(asked.filter.kind))
        h.captions << lang::Translate(c.caption);
    h.currency = rt.hub().Currency();
    return h;
}

// ---- the answers --------------------------------------------------------------------------

QString isoText(platform::TDateTime value) {
    return platform::toQDateTime(value).toString(Qt::ISODate);
}

QJsonObject rangeJson(const Asked& asked) {
    return {{key("caption"), asked.caption},
            {key("from"), asked.from.toString(Qt::ISODate)},
            {key("to"), asked.to.toString(Qt::ISODate)},
            {key("start"), isoText(asked.filter.window.start)},
            {key("end"), isoText(asked.filter.window.end)},
            {key("branches"), QJsonArray::fromStringList(asked.filter.branches)}};
}

// Money cells are read as integers and converted to a JSON number by fromCurrency. Minute and
// integer cells become ints. Every other format becomes the same cell text the exports use.
QJsonValue jsonValue(const QVariant& value, ColumnFormat format) {
    switch (format) {
    case ColumnFormat::Money:
        return platform::fromCurrency(value.toLongLong());
    case ColumnFormat::Minutes:
    case ColumnFormat::Integer:
        return value.toInt();
    default:
        return cellText(value, format, {});
    }
}

// A document in the answer, for lanora-ctl to write to --out or to standard output.
QJsonObject withDocument(QJsonObject answer, Format format, const QByteArray& html,
                         const QByteArray& other, DocumentPrinter* printer) {
    // HTML and PDF both start from the HTML page, and CSV uses the other bytes. A PDF is rendered
    // from the HTML, and an empty result counts as failure and reports the printer's error text.
    QByteArray bytes = format == Format::Html ? html : other;
    if (format == Format::Pdf) {
        if (printer == nullptr)
            throw ControlError(QStringLiteral("this server cannot write PDF files"));
        QString error;
        bytes = printer->pdf({PrintDocument::Format::Html, html}, &error);
        if (bytes.isEmpty())
            throw ControlError(QStringLiteral("the PDF could not be written: %1").arg(error));
    }
    // Indexed by int(format), so this list must keep the same order as the Format enum.
    static const char* const names[] = {"json", "csv", "html", "pdf"};
    answer.insert(key("format"), key(names[int(format)]));
    // Base64 lets binary PDF bytes travel inside a JSON string.
    answer.insert(key("data"), QString::fromLatin1(bytes.toBase64()));
    return answer;
}

QJsonObject report(ServerRuntime& rt, DocumentPrinter* printer, const ControlRequest& r,
                   ReportKind kind) {
    // The format is read before the access check, so an invalid --format is refused even for an
    // operator without report rights.
    const Format format = formatOf(r);
    const Asked asked = readRequest(rt, r, kind);
    // The own transactions' window has no export buttons; it prints.
    if (asked.filter.operation == reportop::OwnRows &&
        (format == Format::Csv || format == Format::Html))
        throw ControlError(QStringLiteral("%1 may not export reports; json and pdf remain")
                               .arg(asked.filter.cashier));
    Report read;
    try {
        read = runReport(rt.database(), asked.filter);
    } catch (const ReportError& e) {
        throw ControlError(QString::fromStdString(e.what()));
    }
    QJsonObject answer = rangeJson(asked);
    answer.insert(key("totals"),
                  QJsonObject{{key("count"), read.totals.count},
                              {key("total"), platform::fromCurrency(read.totals.total)},
                              {key("usedMinutes"), read.totals.usedMinutes}});
    // A non-JSON answer carries the range and totals, but no rows; the rows are only in the
    // document.
    if (format != Format::Json) {
        const ExportHeading heading = headingOf(rt, asked);
        return withDocument(answer, format, reportXhtml(read, heading), reportCsv(read, heading),
                            printer);
    }
    QJsonArray rows;
    for (const QVector<QVariant>& values : read.rows) {
        QJsonObject row;
        // Values are matched to columns by index, and each row object is keyed by the column's
        // field name.
        for (int i = 0; i < read.columns.size(); ++i)
            row.insert(read.columns.at(i).field,
                       jsonValue(values.at(i), read.columns.at(i).format));
        rows.append(row);
    }
    answer.insert(key("rows"), rows);
    return answer;
}

// keyName names the field that holds the line's key, such as "op" or "cashier".
QJsonArray linesJson(const QVector<MoneyLine>& lines, const char* keyName) {
    QJsonArray out;
    for (const MoneyLine& l : lines)
        out.append(QJsonObject{{key(keyName), l.key},
                               {key("count"), l.count},
                               {key("collected"), platform::fromCurrency(l.collected)}});
    return out;
}

// The day close's business days as CSV: the day and the money collected on it.
QByteArray summaryCsv(const DaySummary& summary) {
    // The CSV is separated by semicolons, has CRLF line ends and starts with a UTF-8 byte order
    // mark. %f prints money with six decimals, so 12.5 is written as 12.500000.
    QString text = tx("Date") + QLatin1Char(';') + tx("Collected") + QStringLiteral("\r\n");
    for (const auto& [day, money] : summary.revenueByDay)
        text += day.toString(Qt::ISODate) + QLatin1Char(';') +
                QString::asprintf("%f", platform::fromCurrency(money)) + QStringLiteral("\r\n");
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QJsonObject summary(ServerRuntime& rt, DocumentPrinter* printer, ChartRenderer* charts,
                    const ControlRequest& r) {
    const Format format = formatOf(r);
    // Passing no kind gives the "Day Close" caption and refuses operators limited to their own
    // rows.
    const Asked asked = readRequest(rt, r, std::nullopt);
    const DaySummary d = daySummary(rt.database(), asked.filter.window, asked.filter.cashier,
                                    rt.settingsStore().server().RStartTime, asked.filter.branches);
    QJsonObject answer = rangeJson(asked);
    answer.insert(key("totals"),
                  QJsonObject{{key("total"), platform::fromCurrency(d.total)},
                              {key("sessions"), d.sessions},
                              {key("minutesSold"), d.minutesSold},
                              {key("cafeteriaItems"), d.cafeteriaItems},
                              {key("cafeteriaSales"), platform::fromCurrency(d.cafeteriaSales)},
                              {key("cashIncome"), platform::fromCurrency(d.cashIncome)},
                              {key("cashExpense"), platform::fromCurrency(d.cashExpense)}});
    // charts may be null and is passed only to summaryPage, which draws the HTML page that the PDF
    // is also made from.
    if (format != Format::Json)
        return withDocument(answer, format, summaryPage(d, headingOf(rt, asked), charts),
                            summaryCsv(d), printer);
    QJsonArray days;
    for (const auto& [day, money] : d.revenueByDay)
        days.append(QJsonObject{{key("day"), day.toString(Qt::ISODate)},
                                {key("collected"), platform::fromCurrency(money)}});
    QJsonArray hours;
    // One number per entry of revenueByHour, in the same order.
    for (qint64 money : d.revenueByHour)
        hours.append(platform::fromCurrency(money));
    answer.insert(key("rows"), days);
    answer.insert(key("byOperation"), linesJson(d.byOperation, "op"));
    answer.insert(key("byOperator"), linesJson(d.byOperator, "cashier"));
    answer.insert(key("revenueByHour"), hours);
    return answer;
}

} // namespace

void addReportCommands(ControlCommands& table, ServerRuntime& runtime, DocumentPrinter* printer,
                       ChartRenderer* charts) {
    // The lambdas capture this pointer, so the runtime must outlive the command table.
    ServerRuntime* rt = &runtime;
    // Both cash commands share cash() and differ only in the entry type they record.
    for (const auto& [word, type] : {std::pair{"cash in", CashEntry::Type::Income},
                                     std::pair{"cash out", CashEntry::Type::Expense}})
        table.add(
            {key(word), key("AMOUNT DESCRIPTION"), 2, -1, {}, [rt, type](const ControlRequest& r) {
                 return cash(*rt, r, type);
             }});

    // The common usage text; each report prefixes its own options to it.
    const QString range = key("[--from DAY] [--to DAY] [--operator NAME] [--branch NAME|--all] "
                              "[--format json|csv|html|pdf] [--out FILE]");
    // The option names that every report and the summary accept; each report adds its own option
    // names from "more".
    const QStringList fields{key("from"),   key("to"),     key("cashier"),
                             key("format"), key("branch"), key("all")};
    const struct {
        const char* word;
        ReportKind kind;
        const char* options;
        QStringList more;
    } reports[] = {
        {"report transactions", ReportKind::Transactions, "[--op CODE|all] ", {key("op")}},
        {"report cash", ReportKind::Cash, "[--kind general|income|expense] ", {key("kind")}},
        {"report cafeteria", ReportKind::Cafeteria, "", {}},
        {"report timers", ReportKind::Timers, "", {}},
    };
    // The kind is captured by value per command, so each registered handler runs its own report
    // kind.
    for (const auto& rep : reports)
        table.add({key(rep.word), key(rep.options) + range, 0, 0, fields + rep.more,
                   [rt, printer, kind = rep.kind](const ControlRequest& r) {
                       return report(*rt, printer, r, kind);
                   }});
    // The summary takes only the common options and shares the same printer.
    table.add({key("report summary"), range, 0, 0, fields,
               [rt, printer, charts](const ControlRequest& r) {
                   return summary(*rt, printer, charts, r);
               }});
}

} // namespace lanora::desk
