#pragma once

#include "desk/server_figures.h"
#include "desk/server_runtime.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace lanora::ui {

// "Server Status": since when the server runs, the bytes it moved over TCP and UDP, the PCs
// it knows, and the traffic of the last second. Refreshed once a second while open.
class ServerStatusWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServerStatusWindow(desk::ServerRuntime& runtime, QWidget* parent = nullptr);

    // Reads the figures again; the timer calls it every second.
    void refresh();
    // A shown value by its caption's name ("duration", "tcpSent", ...), for tests.
    QString shown(const QString& name) const;

private:
    QLabel* value(const QString& name);

    desk::ServerRuntime& runtime_;
    QTimer timer_;
    QHash<QString, QLabel*> values_;
    desk::ServerFigures last_;
    qint64 lastTick_ = 0;
};

} // namespace lanora::ui
