/*
 * A bar that mirrors a desk::ShutdownCountdown: every changed signal rereads its text and state.
 * The button always calls cancel, whether it reads "Cancel" or "Close".
 */
#include "ui/remote/countdown_bar.h"

#include "desk/shutdown_countdown.h"
#include "lang/translation_table.h"

#include <QHBoxLayout>

namespace lanora::ui {

CountdownBar::CountdownBar(desk::ShutdownCountdown& countdown, QWidget* parent)
    : QWidget(parent), countdown_(countdown), label_(new QLabel(this)),
      button_(new QPushButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label_, 1);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, &countdown_, &desk::ShutdownCountdown::cancel);
    connect(&countdown_, &desk::ShutdownCountdown::changed, this, &CountdownBar::refresh);
    // The first refresh sets the texts and hides the bar unless the countdown is running or
    // finished.
    refresh();
}

void CountdownBar::refresh() {
    label_->setText(countdown_.text());
    button_->setText(lang::tx(countdown_.finished() ? "Close" : "Cancel"));
    setVisible(countdown_.running() || countdown_.finished());
}

} // namespace lanora::ui
