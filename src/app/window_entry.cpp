/*
 * Window-side entry points for the server's main: building the widget application, logging the
 * operator in through dialogs before the runtime exists, handing over to the front-desk window,
 * and showing start errors. loginAtStart opens a StartupDesk on the home folder, gives
 * desk::startupLogin dialog callbacks, and asks for a language only after a login succeeds.
 */
#include "app/window_entry.h"

#include "desk/operator_startup.h"
#include "lang/translation_table.h"
#include "ui/error_application.h"
#include "ui/language_dialog.h"
#include "ui/operator_first_run_dialog.h"
#include "ui/operator_login_dialog.h"
#include "ui/operator_prompts.h"
#include "ui/run_window.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace lanora::app {

std::unique_ptr<QCoreApplication> makeWindowApplication(int& argc, char** argv) {
    return std::make_unique<ui::ErrorApplication>(argc, argv);
}

std::optional<operators::LoginResult> loginAtStart(const QString& home,
                                                   const QStringList& settingAssignments) {
    // The --set assignments reach this start-up desk as well as the later runtime.
    desk::StartupDesk desk(platform::HomeFolder(home), settingAssignments);
    if (!desk.open()) {
        std::fprintf(stderr, "lanora-server: %s\n", qPrintable(desk.error()));
        showStartError(desk.error());
        return std::nullopt;
    }
    // The callbacks capture desk by reference, so they are valid only while startupLogin runs
    // inside this call.
    desk::StartupLoginSteps steps;
    steps.ensureAdminPassword = [&] { return ui::ensureAdminPassword(desk.cashiers()); };
    steps.askLogin = [&] { return ui::askOperatorLogin(desk.cashiers(), false, nullptr); };
    steps.error = [](const QString& text) {
        QMessageBox::critical(nullptr, lang::Translate(QStringLiteral("Error")), text);
    };
    auto login = desk::startupLogin(desk.loginRequired(), steps);
    // A cancelled or failed login returns nothing, and main then exits 0.
    if (!login)
        return std::nullopt;
    // Without a usable language the operator picks one, when the folder offers any.
    ui::chooseLanguageAtStart(desk.localisation(), ui::messageBoxPrompts(nullptr));
    return login;
}

int runWindow(desk::ServerRuntime& runtime, QCoreApplication& app,
              const operators::LoginResult& login, platform::SingleInstance* instance,
              const std::function<void(std::function<void()> shutdown)>& bindStop) {
    // main calls this only with the object from makeWindowApplication, which is what the cast to
    // QApplication relies on.
    return ui::runWindow(runtime, static_cast<QApplication&>(app), login, instance, bindStop);
}

void showStartError(const QString& text) {
    QMessageBox::critical(nullptr, lang::Translate(QStringLiteral("Error")), text);
}

} // namespace lanora::app
