#pragma once

#include "net/payloads.h"
#include "sessions/vorn_client.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace lanora::ui {

// The selected PC's times and cost beside the monitoring view.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(const net::TCurrencyInfo& currency, QWidget* parent = nullptr);

    // Everything, for a newly selected client (none: zeros and "N/A").
    void showClient(sessions::TVornClient* client);
    // The four labels that move while a session runs.
    void refreshTimes(sessions::TVornClient& client);

    QString caption() const { return caption_->text(); }
    QString startText() const { return start_->text(); }
    QString usedText() const { return used_->text(); }
    QString costText() const { return cost_->text(); }
    const QProgressBar& progress() const { return *progress_; }

private:
    const net::TCurrencyInfo& currency_;
    QLabel* caption_;
    QLabel* start_;
    QLabel* end_;
    QLabel* used_;
    QLabel* remain_;
    QLabel* cost_;
    QProgressBar* progress_;
};

} // namespace lanora::ui
