#pragma once

#include <QApplication>

namespace lanora::test {

// The one application object widget tests need; made on first use and kept for the process
// (the test runner selects the offscreen platform).
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace lanora::test
