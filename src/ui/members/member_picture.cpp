/*
 * Turns a chosen image file into stored JPEG bytes, decodes stored bytes back into an image, and
 * shows that image or a drawn placeholder in a fixed-size label. pictureForBox filters by suffix,
 * scales once to the box, flattens onto white and encodes. decodePicture tries formats in turn.
 * PictureBox scales again only for display and keeps Remove and Export enabled only while a
 * picture is shown; for choosing a file it only emits selectRequested.
 */
#include "ui/members/member_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace lanora::ui {

namespace {

// This is Qt's JPEG quality on its 0 to 100 scale.
constexpr int StoredQuality = 95;

QPixmap placeholder(QSize box) {
    // A grey head and shoulders, so that an empty box still says what belongs in it.
    QPixmap pixmap(box);
    pixmap.fill(QColor(0xee, 0xee, 0xee));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xbb, 0xbb, 0xbb));
    const double w = box.width(), h = box.height();
    // In the 120×150 box, the head is centred at (60, 57) with radius 24. The shoulders run from x
    // 18 to 102 along the bottom edge, curving up towards y 93.
    p.drawEllipse(QPointF(w / 2, h * 0.38), w * 0.2, w * 0.2);
    QPainterPath shoulders;
    shoulders.moveTo(w * 0.15, h);
    shoulders.cubicTo(w * 0.15, h * 0.62, w * 0.85, h * 0.62, w * 0.85, h);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return pixmap;
}

} // namespace

QByteArray pictureForBox(const QString& file, QSize box) {
    // The suffix check ignores case, so "Photo.JpG" passes, while "a.gif" gives empty bytes even
    // if Qt could decode it.
    const QString suffix = QFileInfo(file).suffix().toUpper();
    if (suffix != QLatin1String("JPG") && suffix != QLatin1String("JPEG") &&
        suffix != QLatin1String("PNG") && suffix != QLatin1String("BMP"))
        return {};
    const QImage image(file);
    if (image.isNull())
        return {};
    // Only width greater than height counts as landscape. For example, 800×600 becomes 120×90,
    // 400×800 becomes 75×150, and a square 500×500 is scaled to height, giving 150×150. Small
    // images are scaled up.
    const QImage fitted = image.width() > image.height()
                              ? image.scaledToWidth(box.width(), Qt::SmoothTransformation)
                              : image.scaledToHeight(box.height(), Qt::SmoothTransformation);
    // JPEG has no transparency: a transparent PNG is laid on white, not on black.
    QImage scaled(fitted.size(), QImage::Format_RGB888);
    scaled.fill(Qt::white);
    // The temporary painter ends at the end of this statement, so drawing is finished before the
    // image is saved.
    QPainter(&scaled).drawImage(0, 0, fitted);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode returns empty bytes, the same as an unsupported file.
    if (!scaled.save(&buffer, "JPEG", StoredQuality))
        return {};
    return jpeg;
}

QImage decodePicture(const QByteArray& bytes) {
    // JPEG is tried first, which matches what pictureForBox writes; BMP and PNG follow.
    for (const char* format : {"JPEG", "BMP", "PNG"}) {
        const QImage image = QImage::fromData(bytes, format);
        if (!image.isNull())
            return image;
    }
    return {};
}

PictureBox::PictureBox(QWidget* parent)
    : QLabel(parent), select_(new QAction(QStringLiteral("Select Picture"), this)),
      remove_(new QAction(QStringLiteral("Remove Picture"), this)),
      export_(new QAction(QStringLiteral("Export Picture"), this)) {
    setFixedSize(PictureBoxSize);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    // Right-clicking the box lists the three actions added below.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions({select_, remove_, export_});
    // Only Select is connected here; Remove and Export do nothing in this class beyond being
    // enabled or disabled.
    connect(select_, &QAction::triggered, this, &PictureBox::selectRequested);
    // The box starts with the placeholder, and Remove and Export start disabled.
    showPicture({});
}

void PictureBox::showPicture(const QImage& image) {
    hasPicture_ = !image.isNull();
    // Display scaling keeps the aspect ratio inside 120×150; for example, a stored 150×150 picture
    // is shown at 120×120.
    setPixmap(hasPicture_ ? QPixmap::fromImage(image).scaled(PictureBoxSize, Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation)
                          : placeholder(PictureBoxSize));
    remove_->setEnabled(hasPicture_);
    export_->setEnabled(hasPicture_);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first; then the double-click asks for a picture just like the Select
    // action.
    QLabel::mouseDoubleClickEvent(event);
    Q_EMIT selectRequested();
}

} // namespace lanora::ui
