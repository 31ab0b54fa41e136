#pragma once

#include <QDateTimeEdit>
#include <QDialog>
#include <QTreeWidget>

namespace lanora::sessions {
class TVornClient;
}

namespace lanora::ui {

// Chooses one PC from a list: host, IP and client version of each.
class PcPicker : public QDialog {
    Q_OBJECT
public:
    PcPicker(const QString& caption, const QList<sessions::TVornClient*>& clients,
             QWidget* parent = nullptr);

    QTreeWidget& list() { return *list_; }
    // The chosen PC, or none.
    sessions::TVornClient* chosen() const;
    void choose(int row);

private:
    QTreeWidget* list_;
    QList<sessions::TVornClient*> clients_;
};

// Chooses a new start for a running session, seconds included.
class StartTimePicker : public QDialog {
    Q_OBJECT
public:
    StartTimePicker(const QDateTime& start, QWidget* parent = nullptr);

    QDateTimeEdit& edit() { return *edit_; }
    QDateTime chosen() const { return edit_->dateTime(); }

private:
    QDateTimeEdit* edit_;
};

} // namespace lanora::ui
