/*
 * Counts down minutes on a one-minute QTimer. Each tick lowers the shared counter and rewrites the
 * bar text. When the counter reaches zero, the shutdown goes to every PC, is logged with the
 * operator's name, and the finished flag and text are set. `start` and `cancel` reset the counter,
 * the flag and the text, and every change is announced through `changed()`.
 */
#include "desk/shutdown_countdown.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "sessions/time_text.h"

namespace lanora::desk {

using lang::tx;

ShutdownCountdown::ShutdownCountdown(ServerRuntime& runtime, QObject* parent)
    : QObject(parent), runtime_(runtime) {
    timer_.setInterval(TickMs);
    connect(&timer_, &QTimer::timeout, this, &ShutdownCountdown::tick);
}

bool ShutdownCountdown::start(int minutes) {
    if (minutes <= 0)
        return false;
    // Stopping before starting restarts the timer's phase, so a replaced countdown's first tick
    // comes a full minute after this call.
    timer_.stop();
    counter_ = minutes;
    finished_ = false;
    timer_.start();
    showRemaining();
    return true;
}

void ShutdownCountdown::cancel() {
    timer_.stop();
    counter_ = 0;
    finished_ = false;
    text_.clear();
    Q_EMIT changed();
}

// Example: `start(2)`; the first tick shows one minute left; the second lowers the counter to 0,
// shows it, then sends. A tick with the counter already at 0 (after `cancel`, or called by a test)
// skips the decrement and sends at once.
void ShutdownCountdown::tick() {
    if (counter_ > 0) {
        --counter_;
        showRemaining();
    }
    if (counter_ > 0)
        return;
    timer_.stop();
    counter_ = 0;
    finished_ = true;
    runtime_.remote().ShutdownClients(net::smAll);
    text_ = tx("Sent shutdown to all computers");
    runtime_.systemLog().Logyaz(QStringLiteral("Shutdown"), tx("Shutdown Clients by Time") +
                                                                QStringLiteral(": ") +
                                                                runtime_.operatorName());
    Q_EMIT changed();
    Q_EMIT sent();
}

void ShutdownCountdown::showRemaining() {
    text_ = QStringLiteral("%1 %2").arg(sessions::GetAsTime(counter_), tx("minutes"));
    Q_EMIT changed();
}

} // namespace lanora::desk
