#pragma once

#include <QDialog>
#include <QString>

namespace lanora::ui {

// "USB Device": a USB stick was put into or taken out of a PC. It stays on top without
// holding up the desk; several may be open at once.
class UsbNotice : public QDialog {
    Q_OBJECT
public:
    UsbNotice(const QString& host, const QString& ip, const QString& time, bool plugged,
              QWidget* parent = nullptr);

    // "USB Plug-IN" or "USB Plug-OUT".
    QString event() const { return event_; }

private:
    QString event_;
};

} // namespace lanora::ui
