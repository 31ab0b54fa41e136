#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace lanora::test {

// The one application object of a widget test executable. It lives from before the first
// test to after the last and goes before the process exits, while the Qt libraries it
// cleans up after are still there. The test runner selects the offscreen platform.
class QtAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { app(); }
    void TearDown() override { holder().reset(); }

    static QApplication& app() {
        static int argc = 1;
        static char name[] = "ui_test";
        static char* argv[] = {name, nullptr};
        if (!holder())
            holder() = std::make_unique<QApplication>(argc, argv);
        return *holder();
    }

private:
    static std::unique_ptr<QApplication>& holder() {
        static std::unique_ptr<QApplication> instance;
        return instance;
    }
};

// gtest owns the environment once it is added.
inline const bool qtAppRegistered =
    (::testing::AddGlobalTestEnvironment(new QtAppEnvironment), true);

inline QApplication& qtApp() {
    return QtAppEnvironment::app();
}

} // namespace lanora::test
