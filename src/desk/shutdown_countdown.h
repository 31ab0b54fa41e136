#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace lanora::desk {

class ServerRuntime;

// "Shutdown Clients by Time": every PC is told to shut down after a number of minutes. The
// countdown ticks once a minute; the shutdown goes out on the N-th tick for N minutes.
class ShutdownCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 60'000;

    explicit ShutdownCountdown(ServerRuntime& runtime, QObject* parent = nullptr);

    // Starts afresh (a running countdown is replaced); nothing for 0 or fewer minutes.
    bool start(int minutes);
    // The bar's button: stops the countdown and hides the bar.
    void cancel();
    // One minute has passed; the timer calls it, tests may too.
    void tick();

    bool running() const { return timer_.isActive(); }
    int remainingMinutes() const { return counter_; }
    // The shutdown went out: the bar's button now reads "Close" instead of "Cancel".
    bool finished() const { return finished_; }
    // What the countdown bar reads.
    const QString& text() const { return text_; }

Q_SIGNALS:
    void changed(); // the text, the button or the bar's visibility changed
    void sent();    // the shutdown went to every PC

private:
    void showRemaining();

    ServerRuntime& runtime_;
    QTimer timer_;
    int counter_ = 0;
    bool finished_ = false;
    QString text_;
};

} // namespace lanora::desk
