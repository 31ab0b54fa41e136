#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lanora::ui {

// How the restriction dialogs reach the operator and the file system; tests answer in their
// place. Texts arrive translated.
struct RestrictionsPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    // A file to read or to write, chosen with the given filter; empty when none was chosen.
    std::function<QString(const QString& title, const QString& filter)> openFile;
    std::function<QString(const QString& title, const QString& filter)> saveFile;
};

// Message boxes and file dialogs over parent.
RestrictionsPrompt restrictionsPromptBoxes(QWidget* parent);

} // namespace lanora::ui
