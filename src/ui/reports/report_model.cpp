#include "ui/reports/report_model.h"

#include "desk/report_export.h"
#include "lang/translation_table.h"

namespace lanora::ui {

using desk::ColumnFormat;

namespace {

bool alignsRight(ColumnFormat format) {
    return format == ColumnFormat::Money || format == ColumnFormat::Minutes ||
           format == ColumnFormat::Integer;
}

} // namespace

QString reportCellText(const QVariant& value, ColumnFormat format,
                       const net::TCurrencyInfo& currency) {
    if (!value.isValid() || value.isNull())
        return {};
    // The grid reads used minutes as a duration; everything else as the exported page shows it.
    if (format == ColumnFormat::Minutes)
        return desk::durationText(value.toLongLong());
    return desk::cellText(value, format, currency);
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
