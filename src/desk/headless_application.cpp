#include "desk/headless_application.h"

#include "desk/error_log.h"

namespace lanora::desk {

bool HeadlessApplication::notify(QObject* receiver, QEvent* event) {
    if (!handler_)
        return QCoreApplication::notify(receiver, event);
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handler_->HandleException(errorReportOf(receiver, e));
    } catch (...) {
        handler_->HandleException(
            {QStringLiteral("unknown"), QStringLiteral("unknown error"), QString(), QString()});
    }
    return false;
}

} // namespace lanora::desk
