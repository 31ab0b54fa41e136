#pragma once

#include <QCoreApplication>

namespace lanora::desk {

class ErrorHandler;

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
