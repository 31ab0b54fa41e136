#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace lanora::test {

// The one application object of a test executable without widgets.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "lanora_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds. The guard only turns a lost datagram or answer into
// a failure instead of a hang; nothing depends on how long the work takes. Peers on other
// threads post nothing to this loop, so it looks again every few milliseconds.
inline bool runUntil(const std::function<bool()>& done, int guardMs = 30000) {
    application();
    const QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

} // namespace lanora::test
