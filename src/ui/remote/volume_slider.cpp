#include "ui/remote/volume_slider.h"

#include <algorithm>

namespace lanora::ui {

VolumeSlider::VolumeSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    setRange(0, Max);
    connect(this, &QSlider::valueChanged, this, [this] {
        if (!sends_)
            return;
        setToolTip(QString::number(volume()));
        Q_EMIT volumeChosen(volume());
    });
}

void VolumeSlider::showVolume(int volume) {
    sends_ = false;
    setValue(std::clamp(volume, 0, Max));
    sends_ = true;
}

void VolumeSlider::forget() {
    sends_ = false;
    setValue(0);
    setToolTip({});
}

} // namespace lanora::ui
