/*
 * Builds the panel's labels and buttons in one form layout, turns both the quick-time buttons and
 * "+" into the single quickTime signal, and enables the time buttons from the selected client's
 * state and the cashier's rights. showClient resets the picture and volume only when a different
 * client is shown, then hands over to refreshTimes, which can run again on every update of that
 * same client. The constructor ends in the no-client state, with "+", "Limit Time" and "Convert to
 * Unlimited" off.
 */
#include "ui/side_panel.h"

#include "desk/menu_rules.h"
#include "desk/session_actions.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/version.h"
#include "sessions/price_format.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

} // namespace

SidePanel::SidePanel(const net::TCurrencyInfo& currency, QWidget* parent)
    : QWidget(parent), currency_(currency), caption_(new QLabel(this)), start_(new QLabel(this)),
      end_(new QLabel(this)), used_(new QLabel(this)), remain_(new QLabel(this)),
      cost_(new QLabel(this)), progress_(new QProgressBar(this)), plus_(new QPushButton(this)),
      plusMinutes_(new QSpinBox(this)), playAndPay_(new QCheckBox(tx("Play and Pay"), this)),
      limit_(new QPushButton(tx("Limit Time"), this)),
      convert_(new QPushButton(tx("Convert to Unlimited"), this)), picture_(new QLabel(this)),
      volume_(new VolumeSlider(this)) {
    // The caption is bold at 1.3 times the default point size.
    QFont bold = caption_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    caption_->setFont(bold);
    caption_->setAlignment(Qt::AlignCenter);
    auto* form = new QFormLayout(this);
    form->addRow(caption_);
    form->addRow(tx("Start Time"), start_);
    form->addRow(tx("End Time"), end_);
    form->addRow(tx("Used Time"), used_);
    form->addRow(tx("Remaining Time"), remain_);
    form->addRow(tx("Cost"), cost_);
    form->addRow(progress_);
    progress_->setTextVisible(false);

    auto* quick = new QGridLayout;
    // Buttons fill a three-column grid, e.g. index 4 lands in row 1, column 1; each click emits
    // the minutes stored in its "minutes" property, so setQuickTimes can change them later without
    // reconnecting.
    for (int i = 0; i < QuickTimeCount; ++i) {
        quick_[size_t(i)] = new QPushButton(this);
        quick->addWidget(quick_[size_t(i)], i / 3, i % 3);
        connect(quick_[size_t(i)], &QPushButton::clicked, this,
                [this, i] { Q_EMIT quickTime(quick_[size_t(i)]->property("minutes").toInt()); });
    }
    // Must follow the loop: setQuickTimes dereferences every button in quick_.
    setQuickTimes({10, 15, 30, 45, 60, 90, 120, 180, 240});
    plus_->setText(QStringLiteral("+"));
    plusMinutes_->setRange(0, 9999);
    auto* plusRow = new QHBoxLayout;
    plusRow->addWidget(plusMinutes_, 1);
    plusRow->addWidget(plus_);
    form->addRow(quick);
    form->addRow(plusRow);
    form->addRow(playAndPay_);
    form->addRow(limit_);
    form->addRow(convert_);
    // The picture keeps the thumbnail's 4:3 shape at the panel's width.
    picture_->setFixedSize(160, 120);
    picture_->setScaledContents(true);
    picture_->setFrameShape(QFrame::StyledPanel);
    picture_->setCursor(Qt::PointingHandCursor);
    picture_->setToolTip(tx("Screen Capture"));
    // The filter turns a mouse release on the picture into pictureClicked.
    picture_->installEventFilter(this);
    // Matches the picture's fixed 120-pixel height.
    volume_->setFixedHeight(picture_->height());
    volume_->setToolTip(tx("Volume Control"));
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(picture_);
    pictureRow->addWidget(volume_);
    pictureRow->addStretch();
    form->addRow(pictureRow);
    // What is left of the panel's height stays below, not between the rows.
    auto* filler = new QWidget(this);
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    form->addRow(filler);
    connect(plus_, &QPushButton::clicked, this, &SidePanel::plusPressed);
    connect(limit_, &QPushButton::clicked, this, &SidePanel::limitTime);
    connect(convert_, &QPushButton::clicked, this, &SidePanel::convertToUnlimited);
    connect(playAndPay_, &QCheckBox::toggled, this, &SidePanel::playAndPayToggled);

    setMinimumWidth(200);
    showClient(nullptr);
    enableTimeControls({});
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease)
        Q_EMIT pictureClicked();
    // The event is always passed on; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void SidePanel::showPicture(const QImage& picture) {
    picture_->setPixmap(QPixmap::fromImage(picture));
}

void SidePanel::setQuickTimes(const QuickTimes& minutes) {
    for (int i = 0; i < QuickTimeCount; ++i) {
        quick_[size_t(i)]->setText(QString::number(minutes[size_t(i)]));
        quick_[size_t(i)]->setProperty("minutes", minutes[size_t(i)]);
    }
}

void SidePanel::plusPressed() {
    const int minutes = plusMinutes_->value();
    // Zero does nothing; the box is reset to 0 before emitting, so the next press needs a new
    // entry.
    if (minutes <= 0)
        return;
    plusMinutes_->setValue(0);
    Q_EMIT quickTime(minutes);
}

void SidePanel::disableLimitButtons() {
    limit_->setEnabled(false);
    convert_->setEnabled(false);
}

void SidePanel::enableTimeControls(const QList<sessions::TVornClient*>& selected,
                                   const operators::TCashier* cashier) {
    bool plus = false;
    bool limit = false;
    bool convert = false;
    // With none or several PCs selected the minute buttons stay enabled; only a single client
    // whose QuickTimeAction yields an action can turn them off through mayRun.
    bool quick = true;
    if (selected.size() == 1) {
        const sessions::TVornClient& c = *selected.front();
        // What the minute buttons would do here must be the operator's to do.
        if (const auto action = desk::QuickTimeAction(c, playAndPay()))
            quick = desk::mayRun(cashier, *action);
        // Custom pricing leaves "+", "Limit Time" and "Convert to Unlimited" all off.
        if (c.PricingType() != net::poCustom) {
            const net::TAccountType type = c.AccountType();
            if (c.Status() == net::TClientState::csRunning) {
                // Only anonymous and game sessions can be limited.
                limit = (type == net::atAnonymous || type == net::atGame) &&
                        desk::mayRun(cashier, desk::ClientAction::LimitTime);
                convert = desk::offersConvertToUnlimited(c);
                // "+" goes with sold or limited time, which custom prepaid time is too.
                plus = (sessions::isPrepaidKind(type) || type == net::atAnonLimited) &&
                       platform::versionAbove(c.Version(), QStringLiteral("3.3"));
            } else if (c.Status() == net::TClientState::csFree) {
                // A free PC with a price still owed blocks "+" for play-and-pay and limited
                // anonymous kinds, but not for the null or prepaid kinds.
                const bool unpaid = c.Price() > 0;
                plus = ((sessions::isPlayPayKind(type) || type == net::atAnonLimited) && !unpaid) ||
                       type == net::atNull || sessions::isPrepaidKind(type);
            }
        }
    }
    for (QPushButton* button : quick_)
        button->setEnabled(quick);
    // "+" also needs the operator's right to the quick-time action.
    plus = plus && quick;
    plus_->setEnabled(plus);
    plusMinutes_->setEnabled(plus);
    limit_->setEnabled(limit);
    convert_->setEnabled(convert);
}

void SidePanel::showClient(sessions::TVornClient* client) {
    // Refreshing the same client keeps its picture and volume; only a change of client clears
    // them.
    if (client != shown_) {
        shown_ = client;
        picture_->clear();
        volume_->forget();
    }
    if (!client) {
        const QString zero = QStringLiteral("00:00:00");
        caption_->setText(QStringLiteral("N/A"));
        for (QLabel* label : {start_, end_, used_, remain_})
            label->setText(zero);
        cost_->setText(sessions::FormatMoney(0, currency_));
        progress_->setRange(0, 100);
        progress_->setValue(0);
        return;
    }
    // Members are captioned by user name, every other account type by host name.
    const bool member = client->AccountType() == net::atMember;
    caption_->setText(member ? client->User() : client->Host());
    start_->setText(platform::formatHhNnSs(client->StartTime()));
    refreshTimes(*client);
}

void SidePanel::refreshTimes(sessions::TVornClient& client) {
    end_->setText(client.GetEndTimeStr());
    used_->setText(client.UsedSecStr());
    remain_->setText(client.RemainSecStr());
    cost_->setText(sessions::FormatPrice(client, currency_));
    // TotalTime is in minutes, so 60 gives 3600 seconds; with 900 used the bar stands at a
    // quarter. The range is clamped to INT_MAX and the value to the total, so the bar never
    // overruns.
    const qint64 total = client.TotalTime() * 60;
    const qint64 used = client.UsedSeconds();
    // With no total or nothing used yet the bar shows an empty 0–100 range.
    if (total > 0 && used > 0) {
        progress_->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        progress_->setValue(int(std::min(used, total)));
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(0);
    }
}

} // namespace lanora::ui
