#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace lanora::ui {

// How the order panel, the order confirmations and the queue reach the operator. Each part
// can be replaced, so that tests answer the questions and fill the dialogs without a person.
// Texts arrive translated.
struct OrderPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> inform;  // titled "Information"
    std::function<void(const QString& text)> error;   // titled "Error"
    std::function<bool(QDialog& dialog)> exec;        // runs a dialog modally; true on OK
};

// Message boxes over parent.
OrderPrompt orderPromptBoxes(QWidget* parent);

} // namespace lanora::ui
