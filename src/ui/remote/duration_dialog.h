#pragma once

#include <QDialog>
#include <QSpinBox>

namespace lanora::ui {

// "Duration": the minutes until every PC is shut down. Enter confirms, Esc cancels.
class DurationDialog : public QDialog {
    Q_OBJECT
public:
    explicit DurationDialog(QWidget* parent = nullptr);

    QSpinBox& box() { return *minutes_; }
    // The minutes asked for; 0 when the box is empty.
    int minutes() const;

private:
    QSpinBox* minutes_;
};

} // namespace lanora::ui
