/*
 * Shows one picture either scaled to fit or at full size with panning. offset_ is the draw
 * position in full-size mode. Every change of picture, mode or widget size passes through pan({}),
 * which clamps offset_ back within the edges.
 */
#include "ui/remote/picture_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace lanora::ui {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 120);
}

void PictureView::setPicture(const QImage& picture) {
    picture_ = picture;
    pan({});
    update();
}

void PictureView::setFitToPage(bool on) {
    fit_ = on;
    setCursor(on ? Qt::ArrowCursor : Qt::OpenHandCursor);
    pan({});
    update();
}

void PictureView::pan(QPoint delta) {
    // A picture narrower than the widget stays at the left; a wider one covers it fully.
    const int minX = std::min(0, width() - picture_.width());
    const int minY = std::min(0, height() - picture_.height());
    offset_ = {std::clamp(offset_.x() + delta.x(), minX, 0),
               std::clamp(offset_.y() + delta.y(), minY, 0)};
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (picture_.isNull())
        return;
    if (!fit_) {
        painter.drawImage(offset_, picture_);
        return;
    }
    // Fit mode ignores offset_. The scaled size keeps the aspect ratio and is centred; for
    // example, 800x600 in a 400x400 widget becomes 400x300.
    QRect target({}, picture_.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    // The press point starts the drag; each move then pans by the distance since the last point
    // and advances it, so motion is applied step by step.
    if (event->button() == Qt::LeftButton)
        dragFrom_ = event->position().toPoint();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    // In fit mode a drag does nothing, though a press still records its point.
    if (fit_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    pan(at - dragFrom_);
    dragFrom_ = at;
}

// A resize changes the edges, so the current offset is clamped again.
void PictureView::resizeEvent(QResizeEvent*) {
    pan({});
}

} // namespace lanora::ui
