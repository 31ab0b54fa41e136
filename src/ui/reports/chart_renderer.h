#pragma once

#include "desk/report_export.h"
#include "net/payloads.h"

#include <QImage>
#include <QSize>

namespace lanora::ui {

// The day close's bar charts drawn with QPainter on an image, for printed pages and PDFs. It
// needs no widgets, so the headless server draws the same pictures as the window.
class QtChartRenderer final : public desk::ChartRenderer {
public:
    // The size fits the text width of a printed A4 or Letter page, where a picture's pixels are
    // laid out as a screen's.
    explicit QtChartRenderer(net::TCurrencyInfo currency, QSize size = {660, 270});

    QByteArray barChartPng(const QString& title,
                           const QVector<QPair<QString, double>>& bars) override;
    // The same picture as an image.
    QImage barChart(const QString& title, const QVector<QPair<QString, double>>& bars) const;

private:
    net::TCurrencyInfo currency_;
    QSize size_;
};

// The steps of a value axis from low to high (low <= 0 <= high): round money amounts, about
// five of them, the first at or below low and the last at or above high.
QVector<double> axisTicks(double low, double high);

} // namespace lanora::ui
