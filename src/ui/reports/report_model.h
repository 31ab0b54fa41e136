#pragma once

#include "desk/reports.h"
#include "net/payloads.h"

#include <QAbstractTableModel>

namespace lanora::ui {

// A report value as the grid shows it: as the exported page shows it, but used minutes as
// "hh:nn:ss" (hours beyond a day keep counting).
QString reportCellText(const QVariant& value, desk::ColumnFormat format,
                       const net::TCurrencyInfo& currency);

// The rows of a report for the grid, read-only. A month can hold a hundred thousand rows: the
// values stay as the desk read them and are formatted only when a cell is painted.
class ReportModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportModel(net::TCurrencyInfo currency, QObject* parent = nullptr);

    void setReport(desk::Report report);
    const desk::Report& report() const { return report_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    net::TCurrencyInfo currency_;
    desk::Report report_;
};

} // namespace lanora::ui
