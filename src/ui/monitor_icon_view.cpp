/*
 * Icon-mode list of monitored PCs whose icons can be placed freely. Positions are stored in
 * MonitorPositions under each icon's displayed caption. After each Qt layout pass in free
 * placement, doItemsLayout puts stored positions back. moveIcons shifts the given icons and saves
 * once; savePositions records every icon. Mouse presses are recorded in contents coordinates.
 */
#include "ui/monitor_icon_view.h"

#include <QMouseEvent>

namespace lanora::ui {

MonitorIconView::MonitorIconView(MonitorPositions& positions, QWidget* parent)
    : QListView(parent), positions_(positions) {
    setViewMode(QListView::IconMode);
    // The view starts static until free placement is turned on.
    setFreePlacement(false);
}

void MonitorIconView::setFreePlacement(bool free) {
    // Only the movement mode changes between the two modes; drag and drop stay on.
    setMovement(free ? QListView::Free : QListView::Static);
    // A static list refuses drags; the monitoring view takes them in both modes to move
    // sessions between PCs.
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
}

QString MonitorIconView::caption(int row) const {
    return model()->index(row, modelColumn()).data(Qt::DisplayRole).toString();
}

QPoint MonitorIconView::iconPosition(int row) const {
    return rectForIndex(model()->index(row, modelColumn())).topLeft();
}

// Adds the scroll offsets. For example, a click at (10,10) with the view scrolled down 200 gives
// (10,210).
QPoint MonitorIconView::contentsPoint(QPoint viewportPoint) const {
    return viewportPoint + QPoint(horizontalOffset(), verticalOffset());
}

void MonitorIconView::placeStored() {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    for (int row = 0; row < rows; ++row) {
        const QString host = caption(row);
        // Only hosts with a stored position are moved; placed is given the icon's laid-out
        // position.
        if (positions_.has(host))
            setPositionForIndex(positions_.placed(host, iconPosition(row)),
                                model()->index(row, modelColumn()));
    }
}

void MonitorIconView::doItemsLayout() {
    // Qt's layout repositions the icons, so the stored positions are applied after it.
    QListView::doItemsLayout();
    if (freePlacement())
        placeStored();
}

void MonitorIconView::moveIcons(const QList<int>& rows, QPoint offset) {
    // Ignored in static mode.
    if (!freePlacement())
        return;
    for (const int row : rows) {
        const QPoint to = iconPosition(row) + offset;
        setPositionForIndex(to, model()->index(row, modelColumn()));
        // Each icon is stored by caption, and the file is saved once after the loop.
        positions_.store(caption(row), to);
    }
    positions_.save();
}

bool MonitorIconView::savePositions() {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    for (int row = 0; row < rows; ++row)
        positions_.store(caption(row), iconPosition(row));
    // The result is whatever saving the positions reports.
    return positions_.save();
}

void MonitorIconView::mousePressEvent(QMouseEvent* event) {
    // Only left presses are recorded; the base handler still runs for every button.
    if (event->button() == Qt::LeftButton)
        pressedAt_ = contentsPoint(event->position().toPoint());
    QListView::mousePressEvent(event);
}

} // namespace lanora::ui
