#pragma once

#include "operators/cashier_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::platform {
class SingleInstance;
}

// The window's side of the program entry. The server's entry knows it only through these
// calls, so that the headless server is built from the core alone.
namespace lanora::app {

// The application object of the window program: escaped exceptions reach the error handling.
std::unique_ptr<QCoreApplication> makeWindowApplication(int& argc, char** argv);

// Before the server starts: the language, the administrator's first password and the
// operator's login. Nothing when the program must end.
std::optional<operators::LoginResult> loginAtStart(const QString& home,
                                                   const QStringList& settingAssignments);

// Shows the front-desk window over the started runtime until the window's shutdown;
// bindStop receives that shutdown path for stop requests from outside.
int runWindow(desk::ServerRuntime& runtime, QCoreApplication& app,
              const operators::LoginResult& login, platform::SingleInstance* instance,
              const std::function<void(std::function<void()> shutdown)>& bindStop);

// Why the program could not start, in an error box.
void showStartError(const QString& text);

} // namespace lanora::app
