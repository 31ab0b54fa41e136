#pragma once

#include "desk/cash_book.h"
#include "ui/reports/report_prompt.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// The cash book ("Cash"): the operator lists the income and expenses that are no sale, sees
// their total, and books them all with OK. Nothing is booked before OK, nothing with Cancel.
class CashBookDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { DescriptionColumn, AmountColumn, TypeColumn };

    explicit CashBookDialog(desk::ServerRuntime& runtime, QWidget* parent = nullptr);

    void setPrompt(ReportPrompt prompt) { prompt_ = std::move(prompt); }

    // Lists the boxes' entry; an amount of 0 is refused with a message.
    void Add();
    // Removes the selected entries after the question.
    void Delete();
    // Empties the list after the question.
    void Clear();
    // Books every entry in list order; on a failure the error is shown and the dialog stays.
    void accept() override;

    const QVector<desk::CashEntry>& entries() const { return entries_; }
    QLineEdit& description() { return *description_; }
    QDoubleSpinBox& amount() { return *amount_; }
    QComboBox& type() { return *type_; }
    QTreeWidget& list() { return *list_; }
    QLabel& total() { return *total_; }

private:
    void showTotal();

    desk::ServerRuntime& runtime_;
    ReportPrompt prompt_;
    QVector<desk::CashEntry> entries_; // in list order
    QLineEdit* description_;
    QDoubleSpinBox* amount_;
    QComboBox* type_;
    QTreeWidget* list_;
    QPushButton* delete_;
    QLabel* total_;
};

} // namespace lanora::ui
