/*
 * Builds the "Timers" page: a form to start a timer, a table with one row per timer, summary
 * panels, and the order panel for the selected timer. Rows are keyed by the timer's Section() text
 * in the ID column. The runtime's timer signals rewrite rows through writeRow(), and any change of
 * selection refreshes the panels, the payment button and the order panel. Start() and Finish() go
 * through the timer desk, and a payment dialog is shown before a prepaid start and before a
 * finish. Timers are looked up again by id after every wait, because one may vanish in the
 * meantime. Questions, errors, dialogs and sound all pass through the TimersPrompt functions.
 */
#include "ui/timers/timers_page.h"

#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "desk/timer_desk.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/time_text.h"
#include "settings/timer_definitions.h"
#include "ui/attempt.h"
#include "ui/dialog_payment.h"
#include "ui/receipt_printer.h"
#include "ui/translate_form.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

using lang::tx;
using timers::TOrvelTimer;

namespace {

// Longest prepaid period the page sells at once: a week, as the control channel.
constexpr int MaxMinutes = 7 * 24 * 60;

// A time of 0 means the moment is not set, and it shows as an empty cell.
QString timeOfDay(platform::TDateTime at) {
    return at == 0 ? QString() : platform::toQDateTime(at).toString(QStringLiteral("hh:mm:ss"));
}

// A timer may run past a day: hours do not wrap.
QString duration(qint64 seconds) {
    // A negative count shows as 00:00:00. For example, 90061 seconds gives 25 hours, 1 minute and
    // 1 second, shown as "25:01:01".
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString hoursMinutes(platform::TDateTime at) {
    return platform::toQDateTime(at).toString(QStringLiteral("hh:mm"));
}

} // namespace

// ask() is true only on Yes, and exec() is true only when the dialog is accepted.
TimersPrompt timersPromptBoxes(QWidget* parent) {
    TimersPrompt prompt;
    prompt.ask = [parent](const QString& question) {
        return QMessageBox::question(parent, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt.error = [parent](const QString& text) {
        QMessageBox::critical(parent, tx("Error"), text);
    };
    prompt.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // There is no sound library in this build: the system's beep stands for the timer sound.
    prompt.sound = [] { QApplication::beep(); };
    return prompt;
}

TimersPage::TimersPage(desk::ServerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), prompt_(timersPromptBoxes(this)),
      timer_(new QComboBox(this)), hourPrice_(new QDoubleSpinBox(this)),
      period_(new QSpinBox(this)), prepaid_(new QCheckBox(QStringLiteral("Prepaid"), this)),
      start_(new QPushButton(QStringLiteral("Start"), this)),
      payment_(new QPushButton(QStringLiteral("Payment"), this)),
      refresh_(new QPushButton(QStringLiteral("Refresh"), this)), list_(new QTableWidget(this)),
      grid_(new QAction(QStringLiteral("Grid"), this)),
      orders_(new TimerOrders(
          desk::orderBook(runtime), desk::CafeCatalogue{runtime.database()},
          [this](double amount) { return money(amount); }, this)) {
    setObjectName(QStringLiteral("tabTimers"));
    timer_->setMinimumWidth(160);
    hourPrice_->setRange(0, 1e6);
    hourPrice_->setDecimals(2);
    // The period box can be used only while Prepaid is checked; the toggled connection below
    // switches it.
    period_->setRange(0, MaxMinutes);
    period_->setEnabled(false);

    list_->setColumnCount(ColumnCount);
    list_->setHorizontalHeaderLabels({QStringLiteral("Timer"), QStringLiteral("Start Time"),
                                      QStringLiteral("End Time"), QStringLiteral("Used Time"),
                                      QStringLiteral("Remaining Time"), QStringLiteral("Price"),
                                      QStringLiteral("Status"), QStringLiteral("ID")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    // Every column in sight at once: the times are short, the name gets the rest.
    const QFontMetrics metrics = list_->horizontalHeader()->fontMetrics();
    // Each column from StartColumn up to, but not including, IdColumn gets the width of
    // "000:00:00" plus padding, or the header's own size hint if that is wider.
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("000:00:00")) + 16;
    for (int column = StartColumn; column < IdColumn; ++column)
        list_->setColumnWidth(
            column, std::max(timeWidth, list_->horizontalHeader()->sectionSizeHint(column)));
    list_->setColumnWidth(IdColumn,
                          metrics.horizontalAdvance(QStringLiteral("00000000000000")) + 16);
    list_->setColumnWidth(0, 150);
    list_->setShowGrid(false);
    // Right-clicking the table offers the checkable Grid action, which turns the grid lines on and
    // off.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->setCheckable(true);
    list_->addAction(grid_);

    auto* startForm = new QFormLayout;
    startForm->addRow(QStringLiteral("Timer"), timer_);
    startForm->addRow(QStringLiteral("Hour Price"), hourPrice_);
    startForm->addRow(QStringLiteral("Time Period"), period_);
    startForm->addRow(QString(), prepaid_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {start_, payment_, refresh_})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(startForm);
    top->addSpacing(12);
    top->addLayout(buttons);
    top->addStretch();

    auto* panelRow = new QGridLayout;
    const char* panelCaptions[] = {"Timer", "Used Time", "Remaining Time", "Price"};
    // panelCaptions holds four captions, one per panel. The panels are used by index: 0 is the
    // name, 1 the used time, 2 the remaining time and 3 the price.
    for (int i = 0; i < int(panels_.size()); ++i) {
        QLabel*& p = panels_[std::size_t(i)];
        p = new QLabel(this);
        p->setFrameShape(QFrame::StyledPanel);
        p->setMinimumWidth(90);
        panelRow->addWidget(new QLabel(QString::fromLatin1(panelCaptions[i]), this), 0, i);
        panelRow->addWidget(p, 1, i);
        panelRow->setColumnStretch(i, 1);
    }
    QFont bold = panels_[0]->font();
    bold.setBold(true);
    panels_[0]->setFont(bold);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(top);
    leftLayout->addWidget(list_, 1);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Orders"), right);
    heading->setFont(bold);
    rightLayout->addWidget(heading);
    rightLayout->addLayout(panelRow);
    rightLayout->addWidget(orders_, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({760, 420});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Choosing a timer fills in its hour price. loadDefinitions() blocks this signal, so a reload
    // keeps a typed price.
    connect(timer_, &QComboBox::currentIndexChanged, this, &TimersPage::timerChosen);
    connect(prepaid_, &QCheckBox::toggled, period_, &QWidget::setEnabled);
    connect(start_, &QPushButton::clicked, this, &TimersPage::Start);
    connect(payment_, &QPushButton::clicked, this, &TimersPage::Finish);
    connect(refresh_, &QPushButton::clicked, this, &TimersPage::Refresh);
    connect(grid_, &QAction::toggled, list_, &QTableWidget::setShowGrid);
    connect(list_, &QTableWidget::currentCellChanged, this, &TimersPage::selectionChanged);
    connect(orders_, &TimerOrders::changed, this, &TimersPage::selectionChanged);

    timers::TOrvelTimers& timers = runtime_.timers();
    // Ticks and updates both rewrite the timer's row, which adds the row on first sight.
    connect(&timers, &timers::TOrvelTimers::onTimer, this, &TimersPage::writeRow);
    connect(&timers, &timers::TOrvelTimers::onUpdate, this, &TimersPage::writeRow);
    connect(&timers, &timers::TOrvelTimers::onTimeEnd, this, &TimersPage::selectionChanged);
    connect(&timers, &timers::TOrvelTimers::onExpired, this, &TimersPage::expired);
    loadDefinitions();
    TranslateForm(this);
    period_->setSuffix(QLatin1Char(' ') + tx("min"));
    // The timers restored at start run already.
    for (int i = 0; i < timers.Count(); ++i)
        writeRow(timers.Items(i));
    // This sets the initial state: no row is selected, so the panels are empty, Payment is
    // disabled and the order panel has no owner.
    selectionChanged();
    // Those that ended while the server was off have not been seen by anybody yet.
    for (const TOrvelTimer& timer : runtime_.timersExpiredAtStart())
        expired(timer);
}

// The expired windows have no parent, so they would outlive the page. Closed ones are already
// deleted and their pointers are null, and deleting a null pointer does nothing.
TimersPage::~TimersPage() {
    for (const QPointer<TimerExpiredWindow>& w : expired_)
        delete w.data();
}

QString TimersPage::money(double amount) const {
    return sessions::FormatMoney(amount, runtime_.hub().Currency());
}

bool TimersPage::attempt(const std::function<void()>& operation) {
    return ui::attempt(prompt_.error, operation);
}

// The definitions and the catalogue are read again each time the page is shown, so edits made
// elsewhere appear here.
void TimersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadDefinitions();
    orders_->reloadItems();
}

// ---- starting ---------------------------------------------------------------------------------

void TimersPage::loadDefinitions() {
    // If the chosen name is gone after the reload, findText() gives -1 and nothing stays selected.
    const QString chosen = timer_->currentText();
    // The choice stays, and so does an hour price the operator typed for it.
    const QSignalBlocker quiet(timer_);
    timer_->clear();
    const desk::TimerDesk desk = desk::timerDesk(runtime_);
    for (const settings::TimerDefinition& d : settings::readTimerDefinitions(desk.dataIni))
        timer_->addItem(d.Name);
    timer_->setCurrentIndex(timer_->findText(chosen));
}

void TimersPage::timerChosen() {
    const desk::TimerDesk desk = desk::timerDesk(runtime_);
    // A name with no definition leaves the hour price as it is.
    if (const auto definition = desk::timerDefinition(desk, timer_->currentText()))
        hourPrice_->setValue(desk::startHourPrice(desk, *definition));
}

void TimersPage::Start() {
    const QString name = timer_->currentText().trimmed();
    desk::TimerDesk desk = desk::timerDesk(runtime_);
    const auto definition = desk::timerDefinition(desk, name);
    if (name.isEmpty() || !definition) {
        prompt_.error(tx("Please select a Timer."));
        timer_->setFocus();
        return;
    }
    const bool prepaid = prepaid_->isChecked();
    const int minutes = period_->value();
    if (prepaid && minutes < 1) {
        prompt_.error(tx("Please enter the time period."));
        period_->setFocus();
        return;
    }
    const double hourPrice = hourPrice_->value();
    // An open-ended timer starts straight away with no payment; attempt() shows any failure.
    if (!prepaid) {
        attempt([&] { desk::startOpenTimer(desk, *definition, hourPrice); });
        return;
    }
    // For a prepaid timer the payment dialog comes first, and cancelling it returns before any
    // timer exists.
    const desk::TimerDue due = desk::prepaidDue(desk, hourPrice, minutes);
    const platform::TDateTime now = runtime_.clock().now();
    PaymentSubject subject;
    subject.name = subject.user = definition->Name;
    subject.start = hoursMinutes(now);
    subject.used = sessions::GetAsTime(minutes);
    subject.pc = false;
    const auto& server = runtime_.settingsStore().server();
    PaymentOptions options;
    options.vatPercent = server.VatValue;
    options.printReceipt = server.AutoPrint;
    options.receiptAllowed = desk::OperatorMay(runtime_, operators::Right::PrintReceipt);
    options.today = platform::dateToStr(now);
    // The third part of the due amount is 0 because no cafeteria lines exist before the timer
    // starts.
    PaymentDialog dialog(subject, {due.price, due.vat, 0}, runtime_.hub().Currency(), options,
                         this);
    if (!prompt_.exec(dialog))
        return;
    const double collected = dialog.collected();
    std::optional<desk::TClientRecord> paid;
    attempt([&] {
        const desk::PrepaidStart started =
            desk::startPrepaidTimer(desk, *definition, hourPrice, minutes, collected);
        desk::TClientRecord sale;
        sale.Username = sale.Hostname = started.timer.TimerName;
        sale.StartAt = started.timer.StartTime;
        sale.EndAt = started.timer.EndTime;
        sale.Used = minutes;
        // paid is set only when this last step is reached. A failure earlier in the block leaves
        // it empty, and then no receipt is printed.
        paid = desk::paymentRecords(sale, {due.price, due.vat, 0}, collected, false).usage;
    });
    if (paid && dialog.printReceipt().isChecked()) {
        QString error;
        if (printReceipt(runtime_, *paid, {}, &error) == ReceiptPrint::Failed)
            prompt_.error(error);
    }
}

// ---- the list ---------------------------------------------------------------------------------

int TimersPage::rowOf(const QString& id) const {
    // This is a linear search over the ID column; it gives -1 when no row matches.
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, IdColumn)->text() == id)
            return row;
    return -1;
}

void TimersPage::writeRow(const TOrvelTimer& timer) {
    int row = rowOf(timer.Section());
    if (row < 0) {
        row = list_->rowCount();
        list_->insertRow(row);
        // Every cell of a new row gets an item, so later item() calls on it never return null.
        for (int column = 0; column < ColumnCount; ++column)
            list_->setItem(row, column, new QTableWidgetItem);
    }
    const QStyle::StandardPixmap image = timer.Active ? QStyle::SP_MediaPlay : QStyle::SP_MediaStop;
    list_->item(row, 0)->setIcon(style()->standardIcon(image));
    // The Active flag is stored on the name cell, and Refresh() reads it from there.
    list_->item(row, 0)->setData(Qt::UserRole, timer.Active);
    list_->item(row, 0)->setText(timer.TimerName);
    list_->item(row, StartColumn)->setText(timeOfDay(timer.StartTime));
    list_->item(row, EndColumn)->setText(timeOfDay(timer.EndTime));
    list_->item(row, UsedColumn)->setText(duration(timer.UsedSeconds()));
    // An open-ended timer has no time left to show: an empty cell, not a count that has run out.
    const QString remain = timer.Prepaid ? duration(timer.RemainSeconds()) : QString();
    list_->item(row, RemainColumn)->setText(remain);
    // A prepaid timer shows no running price here.
    list_->item(row, PriceColumn)->setText(timer.Prepaid ? QString() : money(timer.Price));
    list_->item(row, PriceColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list_->item(row, StatusColumn)->setText(lang::Translate(timer.Status));
    list_->item(row, IdColumn)->setText(timer.Section());
    // Only the selected row updates the panels. The name panel is set in selectionChanged()
    // instead.
    if (row == list_->currentRow()) {
        panels_[1]->setText(duration(timer.UsedSeconds()));
        panels_[2]->setText(remain);
        panels_[3]->setText(timer.Prepaid ? tx("Prepaid") : money(timer.Price));
    }
}

void TimersPage::Refresh() {
    // Rows are removed from the bottom up, so a removal never shifts a row that has not been
    // checked yet.
    for (int row = list_->rowCount() - 1; row >= 0; --row)
        if (!list_->item(row, 0)->data(Qt::UserRole).toBool())
            list_->removeRow(row);
    selectionChanged();
}

QString TimersPage::selectedId() const {
    const int row = list_->currentRow();
    return row >= 0 ? list_->item(row, IdColumn)->text() : QString();
}

const TOrvelTimer* TimersPage::selectedTimer() const {
    const QString id = selectedId();
    // The result is null when no row is selected or when the timer collection no longer knows the
    // id.
    return id.isEmpty() ? nullptr : runtime_.timers().GetFromID(id);
}

void TimersPage::selectionChanged() {
    const TOrvelTimer* timer = selectedTimer();
    const int row = list_->currentRow();
    if (row >= 0) {
        panels_[0]->setText(list_->item(row, 0)->text());
        panels_[1]->setText(list_->item(row, UsedColumn)->text());
        panels_[2]->setText(list_->item(row, RemainColumn)->text());
        // A prepaid timer shows "Prepaid" instead of its blank price cell.
        panels_[3]->setText(timer && timer->Prepaid ? tx("Prepaid")
                                                    : list_->item(row, PriceColumn)->text());
    } else {
        for (QLabel* p : panels_)
            p->clear();
    }
    // Payment acts only on a live timer. For a prepaid timer the same button reads "Cancel".
    payment_->setEnabled(timer != nullptr);
    payment_->setText(timer && timer->Prepaid ? tx("Cancel") : tx("Payment"));
    if (!timer) {
        orders_->showOwner({}, {});
        return;
    }
    const QString id = timer->Section();
    // The callback captures the id rather than the pointer, so a booking made after the timer ends
    // finds no timer and books nothing.
    orders_->showOwner(
        timer->OrderOwner(), [this, id](const QString& item, int quantity, double unitPrice) {
            // Looked up again: the timer may have ended since it was shown.
            if (const TOrvelTimer* t = runtime_.timers().GetFromID(id))
                attempt([&] {
                    desk::bookTimerOrder(desk::timerDesk(runtime_), *t, item, quantity, unitPrice);
                });
        });
}

// ---- finishing --------------------------------------------------------------------------------

void TimersPage::Finish() {
    const TOrvelTimer* timer = selectedTimer();
    if (!timer || !prompt_.ask(tx("Are you sure to finish selected Timer?")))
        return;
    const QString id = timer->Section();
    desk::TimerDesk desk = desk::timerDesk(runtime_);
    // Every look at the timer goes through its identity: while a question or the dialog is
    // open the clock goes on, and a prepaid timer that reaches its end is gone.
    timer = runtime_.timers().GetFromID(id);
    if (!timer)
        return;
    const desk::TimerDue due = desk::timerDue(desk, *timer);
    // A prepaid timer with nothing due is finished without a payment dialog, and no amount is
    // collected.
    if (timer->Prepaid && due.total() <= 0) {
        attempt([&] { desk::finishTimer(desk, *timer, std::nullopt); });
        return; // paid at its start, nothing booked on it since
    }
    PaymentSubject subject;
    subject.name = subject.user = timer->TimerName;
    subject.start = hoursMinutes(timer->StartTime);
    subject.used = sessions::GetAsTime(int(due.minutes));
    subject.pc = false;
    const auto& server = runtime_.settingsStore().server();
    PaymentOptions options;
    options.vatPercent = server.VatValue;
    options.printReceipt = server.AutoPrint;
    options.receiptAllowed = desk::OperatorMay(runtime_, operators::Right::PrintReceipt);
    options.today = platform::dateToStr(runtime_.clock().now());
    // The amount shown includes the cafeteria lines, which are also passed on their own as the
    // third part.
    const desk::PaymentDue shown{due.price + due.cafeteria, due.vat, due.cafeteria};
    PaymentDialog dialog(subject, shown, runtime_.hub().Currency(), options, this);
    // If the timer vanished while the dialog was open, nothing is collected and nothing is
    // finished.
    if (!prompt_.exec(dialog) || !(timer = runtime_.timers().GetFromID(id)))
        return;
    const double collected = dialog.collected();
    // The unpaid lines are read before finishTimer() runs, so the receipt lists them as they stood
    // when payment was taken.
    const QList<desk::UnpaidOrder> lines = desk.orders.UnpaidOrders(timer->OrderOwner());
    desk::TClientRecord session;
    session.Username = session.Hostname = timer->TimerName;
    session.StartAt = timer->StartTime;
    // The end shown on the receipt is the moment of settling.
    session.EndAt = runtime_.clock().now();
    desk::TimerDue settled;
    if (!attempt([&] { settled = desk::finishTimer(desk, *timer, collected); }))
        return;
    if (!dialog.printReceipt().isChecked())
        return;
    // The receipt uses the figures returned by finishTimer(), not those shown in the dialog.
    session.Used = int(settled.minutes);
    const desk::TClientRecord usage =
        desk::paymentRecords(session,
                             {settled.price + settled.cafeteria, settled.vat, settled.cafeteria},
                             collected, false)
            .usage;
    QString error;
    if (printReceipt(runtime_, usage, lines, &error) == ReceiptPrint::Failed)
        prompt_.error(error);
}

// ---- expiry -----------------------------------------------------------------------------------

void TimersPage::expired(const TOrvelTimer& timer) {
    if (prompt_.sound)
        prompt_.sound();
    auto* window = new TimerExpiredWindow(timer);
    // Pointers to windows already closed have become null and are dropped before the new window is
    // added.
    expired_.removeAll(nullptr);
    expired_.append(window);
    // Each notice opens 25 pixels right of and below the top-left corner of the page's window.
    if (QWidget* top = this->window())
        window->move(top->frameGeometry().topLeft() + QPoint(25, 25));
    window->show();
    window->raise();
    window->activateWindow();
}

// Only windows still open are returned; closed ones have null pointers and are skipped.
QList<TimerExpiredWindow*> TimersPage::expiredWindows() const {
    QList<TimerExpiredWindow*> open;
    for (const QPointer<TimerExpiredWindow>& w : expired_)
        if (w)
            open.append(w.data());
    return open;
}

} // namespace lanora::ui
