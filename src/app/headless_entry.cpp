#include "app/headless_entry.h"

#include "desk/headless_application.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace lanora::app {

void HeadlessApplication::prepare() {
    // A service has no display, and a server started from a desktop must not open windows
    // there either.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // A service has no session either: a private runtime folder of its own spares every start
    // Qt's warning that there is none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/lanora-runtime-%1").arg(::getuid());
        if (platform::ensurePrivateFolder(runtime))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

bool HeadlessApplication::notify(QObject* receiver, QEvent* event) {
    return desk::notifyReportingErrors(handler_, receiver,
                                       [&] { return QGuiApplication::notify(receiver, event); });
}

} // namespace lanora::app
