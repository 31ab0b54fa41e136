#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lanora::ui {

// How the operator dialogs tell the operator something: an error box titled "Error" or an
// information box titled "Information". Tests replace them to read what was said.
struct OperatorPrompts {
    std::function<void(const QString& text)> error;
    std::function<void(const QString& text)> information;
};

// Message boxes over parent; the texts arrive translated.
OperatorPrompts messageBoxPrompts(QWidget* parent);

} // namespace lanora::ui
