#pragma once

#include "net/payloads.h"
#include "operators/cashier.h"
#include "sessions/vorn_client.h"
#include "ui/remote/volume_slider.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <array>

namespace lanora::ui {

// The selected PC's times and cost beside the monitoring view, with the buttons that give
// it time at once.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int QuickTimeCount = 9;
    using QuickTimes = std::array<qint32, QuickTimeCount>;

    explicit SidePanel(const net::TCurrencyInfo& currency, QWidget* parent = nullptr);

    // The minutes of the nine quick-time buttons (their captions).
    void setQuickTimes(const QuickTimes& minutes);
    // "+", its minute box, "Limit Time" and "Convert to Unlimited" suit only one selected PC
    // whose session can take them; the minute buttons, "+" and "Limit Time" also need the
    // operator's right to the command they run (none: the administrator).
    void enableTimeControls(const QList<sessions::TVornClient*>& selected,
                            const operators::TCashier* cashier = nullptr);
    // What "Limit Time" and "Convert to Unlimited" leave behind: both off until the next
    // selection.
    void disableLimitButtons();
    // A free PC's quick time is a limited play-and-pay login rather than a prepaid one.
    bool playAndPay() const { return playAndPay_->isChecked(); }

    QPushButton& quickButton(int index) { return *quick_[size_t(index)]; }
    QPushButton& plusButton() { return *plus_; }
    QSpinBox& plusMinutes() { return *plusMinutes_; }
    QCheckBox& playAndPayBox() { return *playAndPay_; }
    QPushButton& limitButton() { return *limit_; }
    QPushButton& convertButton() { return *convert_; }

    // Everything, for a newly selected client (none: zeros and "N/A").
    void showClient(sessions::TVornClient* client);
    // The four labels that move while a session runs.
    void refreshTimes(sessions::TVornClient& client);

    QString caption() const { return caption_->text(); }
    QString startText() const { return start_->text(); }
    QString usedText() const { return used_->text(); }
    QString costText() const { return cost_->text(); }
    const QProgressBar& progress() const { return *progress_; }

    // The selected PC's screen in small, as it last sent it, and its volume; a click on the
    // picture asks for the whole screen. Both are emptied when another PC is selected.
    void showPicture(const QImage& picture);
    bool hasPicture() const { return !picture_->pixmap().isNull(); }
    VolumeSlider& volume() { return *volume_; }

Q_SIGNALS:
    void quickTime(int minutes);
    void limitTime();
    void convertToUnlimited();
    // The "Play and Pay" box changed what the minute buttons do on a free PC.
    void playAndPayToggled();
    void pictureClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void plusPressed();

    const net::TCurrencyInfo& currency_;
    QLabel* caption_;
    QLabel* start_;
    QLabel* end_;
    QLabel* used_;
    QLabel* remain_;
    QLabel* cost_;
    QProgressBar* progress_;
    std::array<QPushButton*, QuickTimeCount> quick_{};
    QPushButton* plus_;
    QSpinBox* plusMinutes_;
    QCheckBox* playAndPay_;
    QPushButton* limit_;
    QPushButton* convert_;
    QLabel* picture_;
    VolumeSlider* volume_;
    const sessions::TVornClient* shown_ = nullptr; // whose picture and volume are shown
};

} // namespace lanora::ui
