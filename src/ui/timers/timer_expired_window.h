#pragma once

#include "timers/orvel_timer.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace lanora::ui {

// "Timer Expired": the notice a prepaid timer leaves when it ends. Its own top-level window,
// not modal, so that it stays on the screen whatever the operator does meanwhile; it frees
// itself when closed.
class TimerExpiredWindow : public QWidget {
    Q_OBJECT
public:
    explicit TimerExpiredWindow(const timers::TOrvelTimer& timer);

    // The value shown beside a caption ("Timer", "Start Time", "End Time", "Used Time").
    QString value(const QString& caption) const;
    QPushButton& okButton() { return *ok_; }

private:
    QHash<QString, QLabel*> values_;
    QPushButton* ok_;
};

} // namespace lanora::ui
