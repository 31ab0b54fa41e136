#pragma once

#include <QSlider>

namespace lanora::ui {

// A PC's volume on a vertical slider from 0 to 100 with the loudest at the top: counted from
// the top, position P stands for volume 100 - P. The slider speaks only after the PC has told
// it its volume, so that the desk never sets a volume it has not seen; moving it for a report
// sends nothing.
class VolumeSlider : public QSlider {
    Q_OBJECT
public:
    explicit VolumeSlider(QWidget* parent = nullptr);

    // The PC reported `volume`: the slider moves there without sending.
    void showVolume(int volume);
    // Another PC is shown: silent again until that one reports.
    void forget();
    // The volume the slider stands for now.
    int volume() const { return value(); }
    // The handle's distance from the top.
    int position() const { return Max - value(); }
    void setPosition(int position) { setValue(Max - position); }
    // Whether a move sends (off until the first report).
    bool sends() const { return sends_; }

    static constexpr int Max = 100;

Q_SIGNALS:
    // The operator moved the slider after a report: the PC is to play at `volume`.
    void volumeChosen(int volume);

private:
    bool sends_ = false;
};

} // namespace lanora::ui
