#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace lanora::ui {

// A picture that either fills the widget, scaled with its proportions kept, or shows at its
// own size and pans when dragged with the left button, never opening a gap at an edge.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    void setFitToPage(bool on);
    bool fitToPage() const { return fit_; }
    // Where the picture's top-left corner is drawn at its own size (0 or below).
    QPoint offset() const { return offset_; }
    // Moves the picture by `delta`, kept inside the edges.
    void pan(QPoint delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    bool fit_ = true;
    QPoint offset_;
    QPoint dragFrom_;
};

} // namespace lanora::ui
