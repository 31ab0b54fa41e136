#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace lanora::ui {

// How the member page reaches the operator. Each part can be replaced, so that tests answer
// the questions, fill the dialogs and choose the files without a person. Texts arrive
// translated.
struct MemberPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    std::function<void(const QString& text)> warn;    // titled "Warning"
    std::function<void(const QString& text)> inform;  // titled "Information"
    std::function<bool(QDialog& dialog)> exec;        // runs a dialog modally; true on OK
    // A file to read; empty when none was chosen.
    std::function<QString(const QString& title, const QString& filter)> openFile;
    // A file to write, proposing one; empty when none was chosen.
    std::function<QString(const QString& title, const QString& filter, const QString& proposed)>
        saveFile;
};

// Message boxes and file dialogs over parent.
MemberPrompt memberPromptBoxes(QWidget* parent);

} // namespace lanora::ui
