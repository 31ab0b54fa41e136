#pragma once

#include "desk/system_log.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

namespace lanora::ui {

// The "System Log" page: the log entries of the days between two date pickers, or every
// entry with "Show All". The query runs while the page is shown and closes when it is hidden.
class SystemLogPage : public QWidget {
    Q_OBJECT
public:
    SystemLogPage(db::Database& db, std::function<bool()> autoLog, const QDate& today,
                  QWidget* parent = nullptr);

    QDateEdit& fromPicker() { return *dp1_; }
    QDateEdit& toPicker() { return *dp2_; }
    QCheckBox& showAll() { return *CheckBox2_; }
    QTableView& grid() { return *grid_; }
    const QStandardItemModel& rows() const { return model_; }
    const desk::SystemLogPage& query() const { return page_; }

    // Either picker changed.
    void dp1Change();
    // "Show All" clicked.
    void CheckBox2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refill();

    desk::SystemLogPage page_;
    QDateEdit* dp1_;
    QDateEdit* dp2_;
    QCheckBox* CheckBox2_;
    QTableView* grid_;
    QStandardItemModel model_;
};

} // namespace lanora::ui
