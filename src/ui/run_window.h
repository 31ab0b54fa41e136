#pragma once

#include "operators/cashier_store.h"

#include <functional>

class QApplication;

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::platform {
class SingleInstance;
}

namespace lanora::ui {

// Shows the front-desk window over a started runtime for the operator who logged in and runs
// the event loop until the window's shutdown ends it. A later start of the program raises
// the window through instance. bindStop receives the window's shutdown path, for a stop
// request from outside (a signal) that must not ask the operator. Returns the loop's exit
// code.
int runWindow(desk::ServerRuntime& runtime, QApplication& app, const operators::LoginResult& login,
              platform::SingleInstance* instance = nullptr,
              const std::function<void(std::function<void()> shutdown)>& bindStop = {});

} // namespace lanora::ui
