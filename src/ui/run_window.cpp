/*
 * Wires the main window, its commands and its remote replies to a started runtime, and routes
 * operator calls from clients into login requests. It then hooks the window into the error
 * application, the single-instance listener and the external stop, shows it and queues any start
 * problems. After the event loop returns, it detaches the error handler.
 */
#include "ui/run_window.h"

#include "desk/client_events.h"
#include "desk/server_runtime.h"
#include "platform/single_instance.h"
#include "ui/desk_commands.h"
#include "ui/error_application.h"
#include "ui/main_window.h"
#include "ui/remote/remote_replies.h"

#include <QApplication>
#include <QTimer>

namespace lanora::ui {

int runWindow(desk::ServerRuntime& runtime, QApplication& app, const operators::LoginResult& login,
              platform::SingleInstance* instance,
              const std::function<void(std::function<void()> shutdown)>& bindStop) {
    // The window decides when the program ends: only its shutdown path quits.
    app.setQuitOnLastWindowClosed(false);
    MainWindow window(runtime);
    DeskCommands commands(runtime, window);
    window.setCommands(commands);
    RemoteReplies replies(runtime, &window);
    commands.showReplies(replies);
    QObject::connect(&runtime.clientEvents(), &desk::ClientEvents::operatorCalled, &commands,
                     &DeskCommands::requestForLogin);
    window.SetCashier(login.Cashier, login.IsAdmin);
    // The cast yields null when app is a plain QApplication, and both handler steps are then
    // skipped.
    auto* errorApp = qobject_cast<ErrorApplication*>(&app);
    if (errorApp)
        errorApp->setHandler(&window.errors());
    if (instance)
        instance->listen([&window] { window.showFromTray(); });
    if (bindStop)
        bindStop([&window] { window.ShutdownServer(); });
    window.show();
    // What went wrong at start without stopping it shows once the window is up.
    for (const QString& block : runtime.startProblems())
        QTimer::singleShot(0, &window, [&window, block] {
            window.errors().ShowLogged(window.errors().dataErrorLog(), block);
        });
    const int rc = QApplication::exec();
    // The handler is cleared before the window is destroyed on return, so the application keeps no
    // pointer to its errors.
    if (errorApp)
        errorApp->setHandler(nullptr);
    return rc;
}

} // namespace lanora::ui
