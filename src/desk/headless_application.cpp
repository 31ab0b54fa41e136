/*
 * Sends every event the headless server delivers through one guard, so an exception thrown by a
 * receiver's handler becomes an ErrorHandler report instead of leaving the event loop.
 */
#include "desk/headless_application.h"

#include "desk/error_log.h"

namespace lanora::desk {

bool notifyReportingErrors(ErrorHandler* handler, QObject* receiver,
                           const std::function<bool()>& deliver) {
    if (!handler)
        return deliver();
    try {
        return deliver();
    } catch (const std::exception& e) {
        handler->HandleException(errorReportOf(receiver, e));
    } catch (...) {
        handler->HandleException(
            {QStringLiteral("unknown"), QStringLiteral("unknown error"), QString(), QString()});
    }
    // Either catch ends here: the event counts as unhandled and the loop carries on.
    return false;
}

bool HeadlessApplication::notify(QObject* receiver, QEvent* event) {
    return notifyReportingErrors(handler_, receiver,
                                 [&] { return QCoreApplication::notify(receiver, event); });
}

} // namespace lanora::desk
