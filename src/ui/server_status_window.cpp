/*
 * Modal dialog showing the server's figures. The constructor builds each value label through
 * value(), which files it under a name in values_, and refresh() finds the labels again by those
 * same names, so the two lists must match. A one-second timer drives refresh(). Bandwidth comes
 * from the difference between the figures kept at the last computation and the current ones,
 * divided by the ticks elapsed between them.
 */
#include "ui/server_status_window.h"
#include "ui/time_format.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

namespace {

// Uses the default locale's digit grouping, so 1234567 shows as "1,234,567" under an English
// locale.
QString count(quint64 n) {
    return QLocale().toString(n);
}

} // namespace

ServerStatusWindow::ServerStatusWindow(desk::ServerRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime) {
    setWindowTitle(tx("Server Status"));
    setModal(true);

    auto* general = new QWidget;
    auto* page = new QVBoxLayout(general);

    auto* connection = new QGroupBox(tx("Connection"));
    auto* connectionRows = new QFormLayout(connection);
    connectionRows->addRow(tx("Status:"), value(QStringLiteral("status")));
    connectionRows->addRow(tx("Server Started:"), value(QStringLiteral("started")));
    connectionRows->addRow(tx("Duration:"), value(QStringLiteral("duration")));
    page->addWidget(connection);

    auto* activity = new QGroupBox(tx("Server/Client Activity"));
    auto* grid = new QGridLayout(activity);
    grid->addWidget(new QLabel(tx("Sent")), 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(tx("Received")), 0, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(tx("TCP Bytes:")), 1, 0);
    grid->addWidget(value(QStringLiteral("tcpSent")), 1, 1, Qt::AlignRight);
    grid->addWidget(value(QStringLiteral("tcpReceived")), 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(tx("UDP Bytes:")), 2, 0);
    grid->addWidget(value(QStringLiteral("udpSent")), 2, 1, Qt::AlignRight);
    grid->addWidget(value(QStringLiteral("udpReceived")), 2, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(tx("Bandwidth:")), 3, 0);
    grid->addWidget(value(QStringLiteral("bandwidth")), 3, 1, 1, 2, Qt::AlignRight);
    page->addWidget(activity);

    auto* clients = new QGroupBox(tx("Clients"));
    auto* clientRows = new QFormLayout(clients);
    clientRows->addRow(tx("Clients:"), value(QStringLiteral("clients")));
    clientRows->addRow(tx("Online:"), value(QStringLiteral("online")));
    clientRows->addRow(tx("Idle:"), value(QStringLiteral("idle")));
    clientRows->addRow(tx("Unreachable:"), value(QStringLiteral("unreachable")));
    page->addWidget(clients);
    page->addStretch();

    auto* pages = new QTabWidget;
    pages->addTab(general, tx("General"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(tx("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);

    // The baseline is taken just before the first refresh, which usually sees no elapsed tick and
    // so shows "0 bytes/s" until the timer's first call.
    last_ = desk::serverFigures(runtime_.hub(), runtime_.clock().now());
    lastTick_ = runtime_.clock().tickMs();
    refresh();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ServerStatusWindow::refresh);
    timer_.start();
}

QLabel* ServerStatusWindow::value(const QString& name) {
    // The label has no parent yet; it becomes a child of the dialog once a layout adds it.
    auto* label = new QLabel;
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // insert replaces an earlier label of the same name, so each name must be used once.
    values_.insert(name, label);
    return label;
}

QString ServerStatusWindow::shown(const QString& name) const {
    const QLabel* label = values_.value(name);
    // An unknown name gives an empty string.
    return label ? label->text() : QString();
}

void ServerStatusWindow::refresh() {
    const desk::ServerFigures f = desk::serverFigures(runtime_.hub(), runtime_.clock().now());
    const QString format = qtTimeFormat(runtime_.settingsStore().view().TimeFormat);
    // The status text is the same on every refresh, whatever the figures say.
    values_[QStringLiteral("status")]->setText(tx("Connected"));
    values_[QStringLiteral("started")]->setText(platform::toQDateTime(f.started).toString(format));
    values_[QStringLiteral("duration")]->setText(platform::secondsAsTime(f.runningSeconds));
    values_[QStringLiteral("tcpSent")]->setText(count(f.tcpSent));
    values_[QStringLiteral("tcpReceived")]->setText(count(f.tcpReceived));
    values_[QStringLiteral("udpSent")]->setText(count(f.udpSent));
    values_[QStringLiteral("udpReceived")]->setText(count(f.udpReceived));
    values_[QStringLiteral("clients")]->setText(count(quint64(f.clients)));
    values_[QStringLiteral("online")]->setText(count(quint64(f.online)));
    values_[QStringLiteral("idle")]->setText(count(quint64(f.idle)));
    values_[QStringLiteral("unreachable")]->setText(count(quint64(f.unreachable)));

    const qint64 tick = runtime_.clock().tickMs();
    // A rate is computed only when the tick moved on. Otherwise the last shown rate stays, and the
    // next rate spans both intervals. The milliseconds are turned into seconds first, so 1500 ms
    // becomes 1.5.
    if (tick > lastTick_) {
        const qint64 rate = desk::bytesPerSecond(last_, f, double(tick - lastTick_) / 1000.0);
        values_[QStringLiteral("bandwidth")]->setText(
            QStringLiteral("%1 %2").arg(count(quint64(rate)), tx("bytes/s")));
        // The baseline moves only together with a computed rate.
        last_ = f;
        lastTick_ = tick;
    } else if (values_[QStringLiteral("bandwidth")]->text().isEmpty()) {
        values_[QStringLiteral("bandwidth")]->setText(QStringLiteral("0 ") + tx("bytes/s"));
    }
}

} // namespace lanora::ui
