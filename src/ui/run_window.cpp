#include "ui/run_window.h"

#include "ui/main_window.h"

#include <QApplication>

namespace lanora::ui {

int runWindow(desk::ServerRuntime& runtime, QApplication& app) {
    // The window decides when the program ends: only its shutdown path quits.
    app.setQuitOnLastWindowClosed(false);
    MainWindow window(runtime);
    window.show();
    return QApplication::exec();
}

} // namespace lanora::ui
