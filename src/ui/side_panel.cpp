#include "ui/side_panel.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "sessions/price_format.h"

#include <QFormLayout>

namespace lanora::ui {

namespace {

QString tx(const char* text) {
    return lang::Translate(QLatin1String(text));
}

} // namespace

SidePanel::SidePanel(const net::TCurrencyInfo& currency, QWidget* parent)
    : QWidget(parent), currency_(currency), caption_(new QLabel(this)), start_(new QLabel(this)),
      end_(new QLabel(this)), used_(new QLabel(this)), remain_(new QLabel(this)),
      cost_(new QLabel(this)), progress_(new QProgressBar(this)) {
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
    setMinimumWidth(200);
    showClient(nullptr);
}

void SidePanel::showClient(sessions::TVornClient* client) {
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
    const qint64 total = client.TotalTime() * 60;
    const qint64 used = client.UsedSeconds();
    if (total > 0 && used > 0) {
        progress_->setRange(0, int(std::min<qint64>(total, INT_MAX)));
        progress_->setValue(int(std::min(used, total)));
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(0);
    }
}

} // namespace lanora::ui
