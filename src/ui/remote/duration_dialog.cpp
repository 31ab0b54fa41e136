#include "ui/remote/duration_dialog.h"

#include "ui/remote/dialog_buttons.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace lanora::ui {

DurationDialog::DurationDialog(QWidget* parent) : QDialog(parent), minutes_(new QSpinBox(this)) {
    setWindowTitle(lang::tx("Duration"));
    minutes_->setRange(0, 7 * 24 * 60);
    minutes_->setValue(0);
    auto* form = new QFormLayout;
    form->addRow(lang::tx("minutes"), minutes_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(remoteDialogButtons(this));
}

int DurationDialog::minutes() const {
    // A cleared box keeps its last value: only what it shows counts.
    return minutes_->cleanText().isEmpty() ? 0 : minutes_->value();
}

} // namespace lanora::ui
