#pragma once

#include "qt_app.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/desk_commands.h"
#include "ui/main_window.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace lanora::ui {

// The desk at its window with nobody at it: the commands' questions, errors, notices,
// dialogs and file choices are written down, questions answered with `answer`, dialogs
// filled by `fill` (none: cancelled) and files chosen as `chosenFile`.
class DeskWindowTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        window = std::make_unique<MainWindow>(*runtime);
        commands = std::make_unique<DeskCommands>(*runtime, *window);
        DeskPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << test::s("error: ") + e; };
        prompt.inform = [this](const QString& e) { said << e; };
        prompt.exec = [this](QDialog& dialog) {
            dialogs << dialog.windowTitle();
            return fill ? fill(dialog) : false;
        };
        prompt.openFile = [this](const QString& title, const QString&) {
            dialogs << title;
            return chosenFile;
        };
        commands->setPrompt(prompt);
    }
    void TearDown() override {
        commands.reset();
        window.reset();
        runtime.reset();
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<DeskCommands> commands;
    QStringList asked, said, dialogs;
    bool answer = true;
    std::function<bool(QDialog&)> fill;
    QString chosenFile;
};

} // namespace lanora::ui
