#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace lanora::ui {

// How the report windows and the cash book reach the operator. Tests replace each part to
// answer the questions, read what was said and see what would have been opened, without a
// person or a desktop. Texts arrive translated.
struct ReportPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    std::function<void(const QString& text)> warn;    // titled "Warning"
    // Opens an exported file with the desktop's handler of its kind.
    std::function<void(const QUrl& file)> open;
    // A file to write, proposing one; empty when none was chosen.
    std::function<QString(const QString& title, const QString& filter, const QString& proposed)>
        saveFile;
};

// Message boxes, the desktop's opener and the file dialog over parent.
ReportPrompt reportPromptBoxes(QWidget* parent);

} // namespace lanora::ui
