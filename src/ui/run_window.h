#pragma once

class QApplication;

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// Shows the front-desk window over a started runtime and runs the event loop until the
// window's shutdown ends it. Returns the loop's exit code.
int runWindow(desk::ServerRuntime& runtime, QApplication& app);

} // namespace lanora::ui
