#include "ui/reports/chart_renderer.h"

#include "sessions/price_format.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lanora::ui {

namespace {

const QColor BarColor(0x2f, 0x6f, 0xb8);
const QColor GridColor(0xdd, 0xdd, 0xdd);
const QColor AxisColor(0x55, 0x55, 0x55);
const QColor TextColor(0x22, 0x22, 0x22);
constexpr int Margin = 12;

// 1, 2, 2.5 or 5 times a power of ten: steps an operator reads without thinking.
double niceStep(double span, int wanted) {
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= factor * power)
            return factor * power;
    return 10.0 * power;
}

} // namespace

QVector<double> axisTicks(double low, double high) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (high - low < 1e-9)
        high = low + 1; // nothing to scale: one unit of money
    const double step = niceStep(high - low, 5);
    QVector<double> ticks;
    for (double at = std::floor(low / step) * step; at < high + step * 0.999; at += step)
        ticks << (std::abs(at) < step * 1e-6 ? 0.0 : at);
    return ticks;
}

QtChartRenderer::QtChartRenderer(net::TCurrencyInfo currency, QSize size)
    : currency_(std::move(currency)), size_(size) {}

QByteArray QtChartRenderer::barChartPng(const QString& title,
                                        const QVector<QPair<QString, double>>& bars) {
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    barChart(title, bars).save(&out, "PNG");
    return png;
}

QImage QtChartRenderer::barChart(const QString& title,
                                 const QVector<QPair<QString, double>>& bars) const {
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont font = painter.font();
    font.setPixelSize(13);
    QFont titleFont = font;
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    QFont valueFont = font;
    valueFont.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics valueMetrics(valueFont);

    painter.setFont(titleFont);
    painter.setPen(TextColor);
    const QRect titleRect(Margin, Margin, size_.width() - 2 * Margin, titleMetrics.height());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, title);

    double low = 0, high = 0;
    for (const auto& bar : bars) {
        low = std::min(low, bar.second);
        high = std::max(high, bar.second);
    }
    const QVector<double> ticks = axisTicks(low, high);
    const auto money = [this](double value) { return sessions::FormatMoney(value, currency_); };
    int axisWidth = 0;
    for (double tick : ticks)
        axisWidth = std::max(axisWidth, metrics.horizontalAdvance(money(tick)));

    // The labels of the categories stand upright while they fit their slot, else slanted.
    const int count = std::max<int>(1, int(bars.size()));
    int labelWidth = 0;
    for (const auto& bar : bars)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(bar.first));
    const int plotLeft = Margin + axisWidth + 8;
    const int plotRight = size_.width() - Margin;
    const double slot = double(plotRight - plotLeft) / count;
    const bool slanted = labelWidth + 4 > slot;
    // A long range labels every n-th bar, so that slanted labels never run into each other.
    const int every = slanted ? std::max(1, int(std::ceil(metrics.height() * 1.3 / slot))) : 1;
    const int labelHeight =
        slanted ? int(std::ceil(labelWidth * 0.71 + metrics.height() * 0.71)) : metrics.height();
    const int plotTop = titleRect.bottom() + Margin + valueMetrics.height();
    const int plotBottom = size_.height() - Margin - labelHeight - 6;
    const double lowest = ticks.front(), highest = ticks.back();
    const auto yOf = [&](double value) {
        return plotBottom - (value - lowest) / (highest - lowest) * (plotBottom - plotTop);
    };

    painter.setFont(font);
    for (double tick : ticks) {
        const double y = yOf(tick);
        painter.setPen(tick == 0 ? AxisColor : GridColor);
        painter.drawLine(QPointF(plotLeft, y), QPointF(plotRight, y));
        painter.setPen(TextColor);
        painter.drawText(QRectF(Margin, y - metrics.height() / 2.0, axisWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, money(tick));
    }

    // A value over each bar while it fits the bar's slot.
    bool valuesFit = true;
    for (const auto& bar : bars)
        if (bar.second != 0 && valueMetrics.horizontalAdvance(money(bar.second)) + 2 > slot)
            valuesFit = false;
    const double zero = yOf(0);
    for (int i = 0; i < bars.size(); ++i) {
        const double value = bars.at(i).second;
        // A short range keeps slim bars rather than one slab across the chart.
        const double width = std::min(slot * 0.7, 48.0);
        const double left = plotLeft + (i + 0.5) * slot - width / 2;
        const double top = std::min(zero, yOf(value));
        const QRectF bar(left, top, width, std::abs(yOf(value) - zero));
        painter.fillRect(bar, value < 0 ? QColor(0xc0, 0x30, 0x30) : BarColor);
        if (valuesFit && value != 0) {
            painter.setFont(valueFont);
            painter.setPen(TextColor);
            const double y = value < 0 ? bar.bottom() + 1 : top - valueMetrics.height() - 1;
            painter.drawText(QRectF(plotLeft + i * slot, y, slot, valueMetrics.height()),
                             Qt::AlignHCenter | Qt::AlignVCenter, money(value));
        }
        painter.setFont(font);
        painter.setPen(TextColor);
        const double centre = plotLeft + (i + 0.5) * slot;
        if (i % every != 0)
            continue;
        if (!slanted) {
            painter.drawText(QRectF(centre - slot / 2, plotBottom + 4, slot, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, bars.at(i).first);
            continue;
        }
        painter.save();
        painter.translate(centre, plotBottom + 6);
        painter.rotate(-45);
        painter.drawText(QRectF(-labelWidth, -metrics.height() / 2.0, labelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, bars.at(i).first);
        painter.restore();
    }
    painter.setPen(AxisColor);
    painter.drawLine(QPointF(plotLeft, plotTop), QPointF(plotLeft, plotBottom));
    return image;
}

} // namespace lanora::ui
