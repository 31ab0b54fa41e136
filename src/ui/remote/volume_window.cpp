#include "ui/remote/volume_window.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

VolumeWindow::VolumeWindow(const QString& host, QWidget* parent)
    : QDialog(parent), host_(host), slider_(new VolumeSlider), mute_(new QCheckBox(tx("Mute"))) {
    setWindowTitle(tx("Volume Control"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(tx("OK"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(slider_, &VolumeSlider::volumeChosen, this, &VolumeWindow::volumeChosen);
    // "Mute" speaks whether or not the PC has reported its volume yet.
    connect(mute_, &QCheckBox::toggled, this,
            [this](bool on) { Q_EMIT volumeChosen(on ? 0 : slider_->volume()); });

    auto* row = new QHBoxLayout;
    row->addWidget(slider_, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(mute_, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    slider_->setMinimumHeight(160);
}

} // namespace lanora::ui
