#pragma once

#include <QApplication>

namespace lanora::ui {

class ErrorHandler;

// The window program's application object: an exception that escapes an event handler goes
// to the program's error handling instead of ending the program.
class ErrorApplication : public QApplication {
    Q_OBJECT
public:
    ErrorApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setHandler(ErrorHandler* handler) { handler_ = handler; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorHandler* handler_ = nullptr;
};

} // namespace lanora::ui
