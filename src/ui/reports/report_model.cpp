#include "ui/reports/report_model.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/price_format.h"

#include <QLocale>

namespace lanora::ui {

using desk::ColumnFormat;

namespace {

bool alignsRight(ColumnFormat format) {
    return format == ColumnFormat::Money || format == ColumnFormat::Minutes ||
           format == ColumnFormat::Integer;
}

QString timeText(const QDateTime& at) {
    return at.time().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

QString minutesAsHhNnSs(qint64 minutes) {
    const bool negative = minutes < 0;
    const qint64 m = negative ? -minutes : minutes;
    return QStringLiteral("%1%2:%3:00")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(m / 60, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'));
}

QString reportCellText(const QVariant& value, ColumnFormat format,
                       const net::TCurrencyInfo& currency) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (format) {
    case ColumnFormat::Text:
        return value.toString();
    case ColumnFormat::Money:
        return sessions::FormatMoney(platform::fromCurrency(value.toLongLong()), currency);
    case ColumnFormat::Minutes:
        return minutesAsHhNnSs(value.toLongLong());
    case ColumnFormat::Integer:
        return QString::number(value.toLongLong());
    case ColumnFormat::DateTime:
    case ColumnFormat::Date:
    case ColumnFormat::Time:
        break;
    }
    // Day 0 is the empty date-time of the rows that time nothing (cash entries, tickets).
    const double stored = value.toDouble();
    if (stored == 0)
        return {};
    const QDateTime at = platform::toQDateTime(stored);
    const QLocale locale;
    if (format == ColumnFormat::Time)
        return timeText(at);
    if (format == ColumnFormat::Date)
        return locale.toString(at.date(), QLocale::ShortFormat);
    return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + timeText(at);
}

ReportModel::ReportModel(net::TCurrencyInfo currency, QObject* parent)
    : QAbstractTableModel(parent), currency_(std::move(currency)) {}

void ReportModel::setReport(desk::Report report) {
    beginResetModel();
    report_ = std::move(report);
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(report_.rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(report_.columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= report_.rows.size() ||
        index.column() >= report_.columns.size())
        return {};
    const ColumnFormat format = report_.columns.at(index.column()).format;
    if (role == Qt::TextAlignmentRole)
        return alignsRight(format) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QVector<QVariant>& row = report_.rows.at(index.row());
    return index.column() < row.size() ? reportCellText(row.at(index.column()), format, currency_)
                                       : QString();
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole ||
        section >= report_.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return lang::Translate(report_.columns.at(section).caption);
}

} // namespace lanora::ui
