/*
 * Builds the separate window shown when a timer ends. It holds the timer's name in a large bold
 * caption, a translated notice, a form of captions and values, and an OK button that closes it.
 * Each value label is kept in a hash under its untranslated caption, so value() can read a field
 * back whatever language the form is shown in. The window deletes itself when closed, so any
 * pointer to it held elsewhere must be one that notices the deletion.
 */
#include "ui/timers/timer_expired_window.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "sessions/time_text.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lanora::ui {

using lang::tx;

namespace {

QString timeOfDay(platform::TDateTime at) {
    return platform::toQDateTime(at).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

TimerExpiredWindow::TimerExpiredWindow(const timers::TOrvelTimer& timer)
    : QWidget(nullptr, Qt::Window), ok_(new QPushButton(tx("OK"), this)) {
    setObjectName(QStringLiteral("_timerExpired"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tx("Timer Expired"));

    auto* header = new QLabel(timer.TimerName, this);
    QFont big = header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    header->setFont(big);
    header->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(tx("Timer Expired"), this);
    notice->setAlignment(Qt::AlignCenter);

    // A cancelled timer has not run to its end: the used time is what it ran.
    const platform::TDateTime end = timer.EndTime > 0
                                        ? std::min(timer.EndTime, timer.StartTime + timer.UsedTime)
                                        : timer.StartTime + timer.UsedTime;
    // The span is in days. Multiplying by SecsPerDay gives seconds, and dividing by 60 gives
    // minutes; llround rounds halves away from zero, so 90 seconds of use shows as 2 minutes.
    const int usedMinutes =
        int(std::llround((end - timer.StartTime) * platform::SecsPerDay / 60.0));
    auto* fields = new QFormLayout;
    // Every value label starts with the three characters ":  ", which value() strips again. The
    // hash key is the untranslated caption, while the form row shows its translation.
    const auto add = [&](const QString& caption, const QString& value) {
        auto* label = new QLabel(QStringLiteral(":  ") + value, this);
        values_.insert(caption, label);
        fields->addRow(lang::Translate(caption), label);
    };
    add(QStringLiteral("Timer"), timer.TimerName);
    add(QStringLiteral("Start Time"), timeOfDay(timer.StartTime));
    add(QStringLiteral("End Time"), timeOfDay(end));
    add(QStringLiteral("Used Time"), sessions::GetAsTime(usedMinutes));

    ok_->setDefault(true);
    setMinimumWidth(280);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(notice);
    layout->addLayout(fields);
    layout->addWidget(ok_);
}

QString TimerExpiredWindow::value(const QString& caption) const {
    const QLabel* label = values_.value(caption);
    // A caption with no label in the hash gives an empty string.
    return label ? label->text().mid(3) : QString();
}

} // namespace lanora::ui
