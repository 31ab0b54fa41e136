/*
 * Draws each client icon code as a small monitor: lookOf maps a code to a screen colour and a
 * white mark, draw paints stand, case and screen on a 32-unit grid scaled to the requested size,
 * and drawMark adds the mark. PcIcons caches pixmaps per code and size and QIcons per code, each
 * built from the small and large pixmap. iconColor reuses the same table without drawing.
 */
#include "ui/pc_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace lanora::ui {

using sessions::TClientIcon;
using enum sessions::TClientIcon;

namespace {

enum class Mark { None, Cross, Pause, Clock, Coin, Person, Warning, Arrow, Question };

struct Look {
    QColor screen;
    Mark mark;
};

// Codes without a case of their own fall to the default grey screen with a question mark, which
// iconColor reports as well.
Look lookOf(TClientIcon code) {
    switch (code) {
    case icRunning:
        return {QColor(0x2e, 0xa0, 0x43), Mark::None};
    case icFree:
        return {QColor(0x3a, 0x6e, 0xc8), Mark::None};
    case icRunningVariant:
        return {QColor(0x1f, 0x9e, 0x9e), Mark::None};
    case icLimited:
        return {QColor(0x8c, 0xc6, 0x3f), Mark::Clock};
    case icUnreachable:
        return {QColor(0x55, 0x55, 0x55), Mark::Cross};
    case icPaused:
        return {QColor(0xf0, 0x9a, 0x1e), Mark::Pause};
    case icHeld:
        return {QColor(0x8e, 0x5c, 0xc8), Mark::Arrow};
    case icLoginPending:
        return {QColor(0x3c, 0xb4, 0xe6), Mark::Question};
    case icMember:
        return {QColor(0xd4, 0xa0, 0x17), Mark::Person};
    case icForbiddenApp:
        return {QColor(0xd0, 0x21, 0x21), Mark::Warning};
    case icLimitedEnding:
        return {QColor(0xe8, 0x6a, 0x10), Mark::Clock};
    case icOwed:
        return {QColor(0xc2, 0x2e, 0x9a), Mark::Coin};
    case icUnreachableOwed:
        return {QColor(0x7a, 0x1a, 0x1a), Mark::Coin};
    case icLoginOrdered:
        return {QColor(0x9c, 0xc8, 0xf0), Mark::Arrow};
    default: // just added or unknown
        return {QColor(0xa0, 0xa0, 0xa0), Mark::Question};
    }
}

void drawMark(QPainter& p, Mark mark, const QRectF& r) {
    const QPointF c = r.center();
    // s is 0.32 of the screen height, so a mark spans 0.64 of it; at size 32 the screen is 17
    // high, giving s 5.44 and a pen width of max(1.5, 1.53), that is 1.53.
    const qreal s = r.height() * 0.32;
    p.setPen(QPen(Qt::white, std::max(1.5, r.height() * 0.09), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    switch (mark) {
    case Mark::None:
        break;
    case Mark::Cross:
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
        break;
    case Mark::Pause:
        p.drawLine(c + QPointF(-s / 2, -s), c + QPointF(-s / 2, s));
        p.drawLine(c + QPointF(s / 2, -s), c + QPointF(s / 2, s));
        break;
    case Mark::Clock:
        p.drawEllipse(c, s, s);
        p.drawLine(c, c + QPointF(0, -s * 0.7));
        p.drawLine(c, c + QPointF(s * 0.5, 0));
        break;
    case Mark::Coin:
        p.drawEllipse(c, s, s);
        p.drawLine(c + QPointF(0, -s * 0.55), c + QPointF(0, s * 0.55));
        break;
    case Mark::Person:
        p.drawEllipse(c + QPointF(0, -s * 0.45), s * 0.35, s * 0.35);
        // Qt measures arc angles in sixteenths of a degree, so 180 * 16 draws the upper half
        // circle as shoulders under the head.
        p.drawArc(QRectF(c.x() - s * 0.7, c.y(), s * 1.4, s * 1.4), 0, 180 * 16);
        break;
    case Mark::Warning: {
        QPainterPath tri;
        tri.moveTo(c + QPointF(0, -s));
        tri.lineTo(c + QPointF(s, s));
        tri.lineTo(c + QPointF(-s, s));
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(c + QPointF(0, -s * 0.3), c + QPointF(0, s * 0.3));
        break;
    }
    case Mark::Arrow:
        p.drawLine(c + QPointF(-s, 0), c + QPointF(s, 0));
        p.drawLine(c + QPointF(s, 0), c + QPointF(s * 0.3, -s * 0.6));
        p.drawLine(c + QPointF(s, 0), c + QPointF(s * 0.3, s * 0.6));
        break;
    case Mark::Question:
        // Starting at the bottom and sweeping 270 degrees leaves the lower left quarter open,
        // forming the hook above the dot.
        p.drawArc(QRectF(c.x() - s * 0.5, c.y() - s, s, s), -90 * 16, 270 * 16);
        p.drawPoint(c + QPointF(0, s * 0.7));
        break;
    }
}

QPixmap draw(TClientIcon code, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All geometry below is in units of size/32, so at 64 pixels the screen rectangle starts at
    // (8, 10) and measures 48 by 34.
    const qreal u = size / 32.0;
    const Look look = lookOf(code);
    // Stand and foot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(14 * u, 23 * u, 4 * u, 4 * u));
    p.drawRoundedRect(QRectF(9 * u, 27 * u, 14 * u, 3 * u), u, u);
    // Case and screen.
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(2 * u, 3 * u, 28 * u, 21 * u), 2 * u, 2 * u);
    const QRectF screen(4 * u, 5 * u, 24 * u, 17 * u);
    p.setBrush(look.screen);
    p.drawRect(screen);
    drawMark(p, look.mark, screen);
    return pm;
}

} // namespace

QColor iconColor(TClientIcon iconCode) {
    return lookOf(iconCode).screen;
}

const QPixmap& PcIcons::pixmap(TClientIcon iconCode, int size) {
    // The code sits above bit 16 and the size below it, so for sizes under 65536 each pair gets
    // its own key; a code with value 2 at size 32 gives 131104.
    const qint64 key = (qint64(iconCode) << 16) ^ qint64(size);
    auto it = cache_.find(key);
    if (it == cache_.end())
        it = cache_.insert(key, draw(iconCode, size));
    return *it;
}

const QIcon& PcIcons::icon(TClientIcon iconCode) {
    auto it = icons_.find(iconCode);
    if (it == icons_.end()) {
        QIcon icon;
        // Holding both sizes lets the QIcon pick whichever is nearer to the size a view asks for.
        icon.addPixmap(pixmap(iconCode, SmallSize));
        icon.addPixmap(pixmap(iconCode, LargeSize));
        it = icons_.insert(iconCode, icon);
    }
    return *it;
}

QIcon programIcon() {
    PcIcons pictures;
    return pictures.icon(icRunning);
}

} // namespace lanora::ui
