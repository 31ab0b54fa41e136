#pragma once

#include <QCheckBox>
#include <QDialog>

#include <optional>

namespace lanora::ui {

// The error window: where the error was written and what, with "Show error messages".
class ErrorWindow : public QDialog {
    Q_OBJECT
public:
    ErrorWindow(const QString& file, const QString& block, QWidget* parent = nullptr);
    QCheckBox& showMessages() { return *show_; }

    // Shows it modally; the box's state when closed with OK, nothing otherwise.
    static std::optional<bool> ask(const QString& file, const QString& block, QWidget* parent);

private:
    QCheckBox* show_;
};

} // namespace lanora::ui
