#include "app/headless_entry.h"

#include "desk/headless_application.h"

namespace lanora::app {

void HeadlessApplication::prepare() {
    // A service has no display, and a server started from a desktop must not open windows
    // there either.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

bool HeadlessApplication::notify(QObject* receiver, QEvent* event) {
    return desk::notifyReportingErrors(handler_, receiver,
                                       [&] { return QGuiApplication::notify(receiver, event); });
}

} // namespace lanora::app
