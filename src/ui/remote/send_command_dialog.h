#pragma once

#include "desk/command_history.h"

#include <QComboBox>
#include <QDialog>

namespace lanora::ui {

// "Send Command": the program the PCs start and its parameters, each offered from what was
// typed before. "OK" keeps both in that history.
class SendCommandDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendCommandDialog(const desk::CommandHistory& history, QWidget* parent = nullptr);

    QComboBox& command() { return *command_; }
    QComboBox& parameter() { return *parameter_; }

    void accept() override;

private:
    const desk::CommandHistory& history_;
    QComboBox* command_;
    QComboBox* parameter_;
};

} // namespace lanora::ui
