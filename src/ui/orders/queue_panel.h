#pragma once

#include "desk/waiting_queue.h"
#include "ui/orders/order_prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

class ListingCombo;

// The "Queue" tab beside the monitoring view: the customers waiting for a free PC, as the
// waiting queue stores them, and the operator's "Add" and "Delete".
class QueuePanel : public QWidget {
    Q_OBJECT
public:
    explicit QueuePanel(desk::ServerRuntime& runtime, QWidget* parent = nullptr);

    void setPrompt(OrderPrompt prompt) { prompt_ = std::move(prompt); }

    // Reads the stored entries again, and the PCs into "PC" (back to "NA": any PC).
    void reload();
    void Add();
    void Delete();

    // A PC became free for the waiting customer: "Queue User" asks whether the customer
    // takes it off the queue (preset from `AutoDelete`, which keeps the answer).
    void offer(const desk::QueueEntry& entry, const QString& host);

    QTreeWidget& entries() { return *list_; }
    QLineEdit& userBox() { return *user_; }
    QComboBox& pcBox();
    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listEntries();

    desk::ServerRuntime& runtime_;
    OrderPrompt prompt_;
    QTreeWidget* list_;
    QLineEdit* user_;
    ListingCombo* pc_;
    QPushButton* add_;
    QPushButton* delete_;
};

// "Queue User": the waiting customer offered a freed PC.
class QueueUserDialog : public QDialog {
    Q_OBJECT
public:
    // queuedAt: when the customer was queued, as the queue shows it.
    QueueUserDialog(const desk::QueueEntry& entry, const QString& host, const QString& queuedAt,
                    bool remove, QWidget* parent = nullptr);

    QString user() const { return user_->text(); }
    QString details() const { return details_->text(); }
    QCheckBox& removeBox() { return *remove_; }

private:
    QLabel* user_;
    QLabel* details_;
    QCheckBox* remove_;
};

} // namespace lanora::ui
