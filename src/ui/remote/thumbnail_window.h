#pragma once

#include "net/enums.h"

#include <QDialog>
#include <QListWidget>

namespace lanora::ui {

// "Network ScreenShots": a small picture of every PC of a group, sorted by host name, one
// per host. It remembers the group it asked, for "Refresh".
class ThumbnailWindow : public QDialog {
    Q_OBJECT
public:
    // The size of the pictures the PCs send.
    static constexpr QSize PictureSize{160, 120};

    explicit ThumbnailWindow(QWidget* parent = nullptr);

    void setMode(net::TSendMode mode) { mode_ = mode; }
    net::TSendMode mode() const { return mode_; }
    // A PC's picture: added under its host name, or replacing the one shown for it. A bitmap
    // that does not decode shows an empty picture.
    void showPicture(const QString& host, const QByteArray& bitmap);

    QListWidget& pictures() { return *list_; }

Q_SIGNALS:
    // "Refresh": the remembered group is to be asked again.
    void refreshRequested(net::TSendMode mode);
    // A double click on a picture: that PC's whole screen is wanted.
    void enlargeRequested(const QString& host);

private:
    QListWidget* list_;
    net::TSendMode mode_ = net::smAll;
};

} // namespace lanora::ui
