#pragma once

#include "sessions/client_icon.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>

namespace lanora::ui {

// The pictures of the monitoring view, one per icon code of a client, drawn in code: a
// monitor whose screen colour and mark tell the state at a glance. Pictures are drawn once
// per code and size and then reused, so a repaint of thousands of rows draws nothing.
class PcIcons {
public:
    static constexpr int SmallSize = 32;
    static constexpr int LargeSize = 64;

    const QPixmap& pixmap(sessions::TClientIcon iconCode, int size);
    const QIcon& icon(sessions::TClientIcon iconCode);

private:
    QHash<qint64, QPixmap> cache_;
    QHash<sessions::TClientIcon, QIcon> icons_;
};

// The program's own picture (window and tray): a PC in use.
QIcon programIcon();

// The screen colour of an icon code; codes without a picture of their own share one.
QColor iconColor(sessions::TClientIcon iconCode);

} // namespace lanora::ui
