#pragma once

#include <QAction>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

namespace lanora::ui {

// The member page's picture box; chosen pictures are scaled to it once, when stored.
inline constexpr QSize PictureBoxSize{120, 150};

// The JPEG (quality 95) a chosen picture file is stored as: a landscape picture scaled to the
// box's width, any other to its height, the other side in proportion. Empty for a file that
// is no ".jpg", ".jpeg", ".png" or ".bmp" (in any letter case) or that does not decode.
QByteArray pictureForBox(const QString& file, QSize box = PictureBoxSize);

// The image of stored picture bytes: JPEG, bitmap or PNG; null when none decodes.
QImage decodePicture(const QByteArray& bytes);

// The member's picture, or a drawn placeholder while there is none. Double-click and the
// context menu's "Select Picture" choose one; "Remove Picture" and "Export Picture" are
// enabled only while a picture is shown.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void showPicture(const QImage& image); // a null image shows the placeholder
    bool hasPicture() const { return hasPicture_; }

    QAction& selectAction() { return *select_; }
    QAction& removeAction() { return *remove_; }
    QAction& exportAction() { return *export_; }

Q_SIGNALS:
    void selectRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QAction* select_;
    QAction* remove_;
    QAction* export_;
    bool hasPicture_ = false;
};

} // namespace lanora::ui
