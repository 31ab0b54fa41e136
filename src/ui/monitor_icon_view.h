#pragma once

#include "ui/monitor_positions.h"

#include <QListView>

namespace lanora::ui {

// The icon form of the monitoring view. Arranged, the icons flow in list order. Placed
// freely, every icon stays where the operator put it: positions are kept by host name, so
// they survive a new layout of the view (a resize, a PC joining the list), after which the
// list view would otherwise have forgotten every position it was given.
class MonitorIconView : public QListView {
    Q_OBJECT
public:
    MonitorIconView(MonitorPositions& positions, QWidget* parent = nullptr);

    void setFreePlacement(bool free);
    bool freePlacement() const { return movement() == QListView::Free; }

    // In contents coordinates, which do not move when the view scrolls.
    QPoint iconPosition(int row) const;
    QPoint contentsPoint(QPoint viewportPoint) const;
    // Where the last left click fell, to move icons by as much as the cursor went since.
    QPoint pressedAt() const { return pressedAt_; }

    // Free placement: the icons of the rows move by the offset and keep their new places,
    // also in the file.
    void moveIcons(const QList<int>& rows, QPoint offset);
    // Stores every icon's position and writes the file.
    bool savePositions();

    void doItemsLayout() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString caption(int row) const;
    void placeStored();

    MonitorPositions& positions_;
    QPoint pressedAt_;
};

} // namespace lanora::ui
