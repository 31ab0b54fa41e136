#pragma once

#include "desk/command_history.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace lanora::ui {

// "URL Forwarding": the web address for the PCs, offered from the addresses forwarded before.
// "OK" keeps the address in that history; "Clear List" forgets them all.
class UrlDialog : public QDialog {
    Q_OBJECT
public:
    explicit UrlDialog(const desk::CommandHistory& history, QWidget* parent = nullptr);

    QComboBox& address() { return *address_; }
    QPushButton& clearButton() { return *clear_; }
    // After "OK": the address as it goes out.
    const QString& url() const { return url_; }

    void accept() override;

private:
    const desk::CommandHistory& history_;
    QComboBox* address_;
    QPushButton* clear_;
    QString url_;
};

} // namespace lanora::ui
