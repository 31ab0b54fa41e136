#pragma once

#include "desk/wake_up.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

namespace lanora::ui {

// "Wakeup Clients" -> "Select Computer...": the PCs the desk has seen that are off now (not
// listed, or unreachable), by host name and MAC. "OK" or a double click chooses one to wake;
// "Delete" forgets the selected one.
class WakeupClientsDialog : public QDialog {
    Q_OBJECT
public:
    explicit WakeupClientsDialog(const desk::WakeUp& wakeUp, QWidget* parent = nullptr);

    QTreeWidget& list() { return *list_; }
    QPushButton& deleteButton() { return *delete_; }
    void choose(int row);
    // The chosen PC, or none.
    std::optional<desk::WakeUp::Known> chosen() const;

private:
    void deleteSelected();

    const desk::WakeUp& wakeUp_;
    QTreeWidget* list_;
    QPushButton* delete_;
};

} // namespace lanora::ui
