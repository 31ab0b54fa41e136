#pragma once

#include <QGuiApplication>

namespace lanora::desk {
class ErrorHandler;
}

namespace lanora::app {

// The headless server's application object. It is a GUI application on the "offscreen"
// platform, never on a display: tickets and batches are laid out and printed (to a printer
// or a PDF) with Qt's text and print classes, which need one. An exception that escapes an
// event handler is written to "Error.log" and the server keeps serving.
class HeadlessApplication : public QGuiApplication {
public:
    // Chooses the offscreen platform before the application starts.
    static void prepare();

    HeadlessApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}
    void setHandler(desk::ErrorHandler* handler) { handler_ = handler; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    desk::ErrorHandler* handler_ = nullptr;
};

} // namespace lanora::app
