#pragma once

#include <QDialog>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// "Member Debts": every member who owes money, read-only, with their count and the total owed
// under the table.
class MemberDebtsWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberDebtsWindow(desk::ServerRuntime& runtime, QWidget* parent = nullptr);

    QTableView& grid() { return *grid_; }
    const QStandardItemModel& rows() const { return model_; }
    QLabel& count() { return *count_; }
    QLabel& total() { return *total_; }

private:
    QStandardItemModel model_;
    QTableView* grid_;
    QLabel* count_;
    QLabel* total_;
};

} // namespace lanora::ui
