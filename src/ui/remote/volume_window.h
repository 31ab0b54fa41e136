#pragma once

#include "ui/remote/volume_slider.h"

#include <QCheckBox>
#include <QDialog>

namespace lanora::ui {

// "Volume Control" for one PC: its volume on a slider, and "Mute".
class VolumeWindow : public QDialog {
    Q_OBJECT
public:
    VolumeWindow(const QString& host, QWidget* parent = nullptr);

    const QString& host() const { return host_; }
    VolumeSlider& slider() { return *slider_; }
    QCheckBox& mute() { return *mute_; }

Q_SIGNALS:
    // The PC is to play at `volume`.
    void volumeChosen(int volume);

private:
    QString host_;
    VolumeSlider* slider_;
    QCheckBox* mute_;
};

} // namespace lanora::ui
