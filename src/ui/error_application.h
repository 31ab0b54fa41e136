#pragma once

#include <QApplication>

namespace lanora::desk {
class ErrorHandler;
}

namespace lanora::ui {

// The window program's application object: an exception that escapes an event handler goes
// to the program's error handling instead of ending the program.
class ErrorApplication : public QApplication {
    Q_OBJECT
public:
    ErrorApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setHandler(desk::ErrorHandler* handler) { handler_ = handler; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    desk::ErrorHandler* handler_ = nullptr;
};

} // namespace lanora::ui
