/*
 * Every event passes through QApplication::notify. Once a handler is set, an exception escaping an
 * event becomes a report for that handler, and the event counts as unhandled.
 */
#include "ui/error_application.h"

#include "desk/error_log.h"

namespace lanora::ui {

bool ErrorApplication::notify(QObject* receiver, QEvent* event) {
    if (!handler_)
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handler_->HandleException(desk::errorReportOf(receiver, e));
    } catch (...) {
        handler_->HandleException(
            {QStringLiteral("unknown"), QStringLiteral("unknown error"), QString(), QString()});
    }
    // Reached only after a caught exception; false tells Qt the event was not handled.
    return false;
}

} // namespace lanora::ui
