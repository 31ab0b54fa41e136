#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace lanora::app {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread (the handler only writes a byte
// to a pipe), so that a stop request runs the ordinary shutdown path.
class UnixSignals : public QObject {
    Q_OBJECT
public:
    explicit UnixSignals(std::initializer_list<int> signals, QObject* parent = nullptr);
    ~UnixSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace lanora::app
