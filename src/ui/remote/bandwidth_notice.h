#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <utility>

namespace lanora::sessions {
class TVornClient;
} // namespace lanora::sessions

namespace lanora::ui {

// "Bandwidth Warning": a PC moved more data than the café allows, with the café's own
// message and the PC's counters.
class BandwidthNotice : public QDialog {
    Q_OBJECT
public:
    BandwidthNotice(const QString& message, const sessions::TVornClient& pc,
                    QWidget* parent = nullptr);

    const QString& host() const { return host_; }
    // The shown value of a caption ("Download", "Host", ...).
    QString shown(const QString& caption) const;

private:
    QString host_;
    QList<std::pair<QString, QString>> values_;
};

} // namespace lanora::ui
