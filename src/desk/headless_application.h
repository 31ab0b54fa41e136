#pragma once

#include <QCoreApplication>

#include <functional>

namespace lanora::desk {

class ErrorHandler;

// Delivers one event; an exception that escapes it is handed to the handler (written to
// "Error.log") and the loop goes on. Without a handler the exception goes on up.
bool notifyReportingErrors(ErrorHandler* handler, QObject* receiver,
                           const std::function<bool()>& deliver);

// The headless server's application object: an exception that escapes an event handler (a
// timer slot that failed to write on a full disk, say) is written to "Error.log" and the
// server keeps serving, as the window program does.
class HeadlessApplication : public QCoreApplication {
public:
    HeadlessApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}
    void setHandler(ErrorHandler* handler) { handler_ = handler; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorHandler* handler_ = nullptr;
};

} // namespace lanora::desk
