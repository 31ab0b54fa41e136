/*
 * Makes batches of tickets and prints them again, as an options page. BulkTicketsPage creates its
 * widgets in member initializers and lays them out in the constructor; load fills them from the
 * draft server settings and the database's next free job. generate checks the form, stores the
 * company, passes a desk::BulkTickets to desk::generateBulkTickets, keeps the tickets in made_
 * under their job and opens the preview. printAgain takes a batch from made_ or, failing that,
 * from the database. bulkTicketsPage wraps the page with its load hook, and ticketFileButtons
 * builds two buttons whose handlers reach the runtime and prompts through pointers.
 */
#include "ui/tickets/bulk_tickets_page.h"

#include "db/db_error.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "desk/tickets.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "ui/tickets/ticket_batch_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

namespace {

using lang::tx;

constexpr int MinCodeLength = 5;  // shorter codes are too easy to guess
constexpr int MaxCodeLength = 30; // what a user name may hold
constexpr int MaxQuantity = 10000;
// 366 * 24 * 60 = 527040 minutes.
constexpr int MaxMinutes = 366 * 24 * 60; // a year

// A job number as typed: anything that is no number above 0 is job 1.
int jobOf(const QString& text) {
    bool ok = false;
    const int job = text.trimmed().toInt(&ok);
    // For example "  7 " gives 7, while "0", "-3", "abc" and an empty field all give 1.
    return ok && job > 0 ? job : 1;
}

// Returns the same pointer so a member initializer can create and name a widget in one expression;
// storeCompany finds widgets by such names.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Quantity and minutes start at a minimum of 0; generate is what refuses 0.
QSpinBox* spin(const char* name, int min, int max) {
    auto* box = named(new QSpinBox, name);
    box->setRange(min, max);
    return box;
}

class BulkTicketsPage : public QWidget {
public:
    explicit BulkTicketsPage(OptionsContext& context);
    void load();

private:
    void generate();
    void printAgain();
    void preview(const QList<desk::TTicketRecord>& tickets);
    void storeCompany();

    OptionsContext& c_;
    // These initializers run in declaration order after c_. The widgets have no parent here and
    // take one when their layouts are installed on the group boxes and the page.
    QSpinBox* quantity_ = spin("Quantity", 0, MaxQuantity);
    QSpinBox* minutes_ = spin("RemainTime", 0, MaxMinutes);
    QSpinBox* nameLength_ = spin("UsernameLength", MinCodeLength, MaxCodeLength);
    QSpinBox* passwordLength_ = spin("PasswordLength", MinCodeLength, MaxCodeLength);
    QLineEdit* prefix_ = named(new QLineEdit, "Prefix");
    QCheckBox* expires_ = named(new QCheckBox(tx("Expire date")), "Expires");
    QDateEdit* expireDate_ = named(new QDateEdit, "ExpireDate");
    QDoubleSpinBox* amount_ = named(new QDoubleSpinBox, "Amount");
    QLineEdit* company_ = named(new QLineEdit, "BulkCompany");
    QLineEdit* job_ = named(new QLineEdit, "JobId");
    QPushButton* generate_ = named(new QPushButton(tx("&Generate")), "Generate");
    QLineEdit* printJob_ = named(new QLineEdit, "PrintJobId");
    QPushButton* print_ = named(new QPushButton(tx("&Print")), "Print");
    // The batches made while the page is open: only they still know their passwords.
    QHash<int, QList<desk::TTicketRecord>> made_;
};

BulkTicketsPage::BulkTicketsPage(OptionsContext& context) : c_(context) {
    setObjectName(QStringLiteral("BulkTickets"));
    // With 30 and 5 this caps the prefix at 25 characters.
    prefix_->setMaxLength(MaxCodeLength - MinCodeLength);
    prefix_->setPlaceholderText(QStringLiteral("TK"));
    expireDate_->setCalendarPopup(true);
    expireDate_->setEnabled(false);
    // The date can only be edited while "Expire date" is checked.
    connect(expires_, &QCheckBox::toggled, expireDate_, &QWidget::setEnabled);
    amount_->setRange(0, 1e6);
    amount_->setDecimals(2);
    company_->setMaxLength(255);

    auto* batch = new QGroupBox(tx("Generate"));
    auto* form = new QFormLayout(batch);
    form->addRow(tx("Quantity"), quantity_);
    form->addRow(tx("Remaining Time"), minutes_);
    form->addRow(tx("Username length"), nameLength_);
    form->addRow(tx("Password length"), passwordLength_);
    form->addRow(tx("Prefix"), prefix_);
    auto* expiry = new QHBoxLayout;
    expiry->addWidget(expires_);
    expiry->addWidget(expireDate_, 1);
    form->addRow(expiry);
    form->addRow(tx("Amount"), amount_);
    form->addRow(tx("Company"), company_);
    form->addRow(tx("Job ID"), job_);
    form->addRow(QString(), generate_);

    auto* again = new QGroupBox(tx("Print"));
    auto* printForm = new QFormLayout(again);
    printForm->addRow(tx("Job ID"), printJob_);
    printForm->addRow(QString(), print_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(batch);
    layout->addWidget(again);
    layout->addStretch(1);

    connect(generate_, &QPushButton::clicked, this, [this] { generate(); });
    connect(print_, &QPushButton::clicked, this, [this] { printAgain(); });
}

// The ticket settings are where a batch starts from; the job is the next one free.
void BulkTicketsPage::load() {
    desk::ServerRuntime& runtime = c_.runtime;
    const settings::ServerSettings& s = c_.draft.server;
    // A setting below the minimum is raised to it: a stored length of 3 shows as 5.
    nameLength_->setValue(std::max(s.TicketULen, MinCodeLength));
    passwordLength_->setValue(std::max(s.TicketPLen, MinCodeLength));
    prefix_->setText(s.TicketPrefix);
    // The proposed expiry is one month after the runtime clock's today.
    expireDate_->setDate(platform::toQDateTime(runtime.clock().now()).date().addMonths(1));
    company_->setText(s.Company);
    const int next = desk::nextTicketJob(runtime.database());
    job_->setText(QString::number(next));
    // Reprint proposes the last job made: next 8 gives 7, and next 1 gives 1 rather than 0.
    printJob_->setText(QString::number(std::max(next - 1, 1)));
}

// The company is stored at once, and the ticket settings' page shows the same name, so that
// OK there keeps it rather than the name the dialog opened with.
void BulkTicketsPage::storeCompany() {
    const QString company = company_->text().trimmed();
    // Written to the settings store at once, and into the draft so a later OK does not write the
    // old name back.
    c_.runtime.settingsStore().SetCompany(company);
    c_.draft.server.Company = company;
    // Searches the whole window for line edits with the object name "Company", so the ticket
    // settings' page matches this one.
    for (QLineEdit* same : window()->findChildren<QLineEdit*>(QStringLiteral("Company")))
        same->setText(company);
}

void BulkTicketsPage::generate() {
    // A zero quantity or zero minutes stops the batch before anything is stored; the offending box
    // gets focus with its value selected.
    for (QSpinBox* box : {quantity_, minutes_})
        if (box->value() <= 0) {
            box->setFocus();
            box->selectAll();
            return;
        }
    // The company is stored before the batch is made, so it is kept even if generation fails.
    storeCompany();
    desk::BulkTickets batch;
    batch.quantity = quantity_->value();
    batch.minutes = minutes_->value();
    batch.nameLength = nameLength_->value();
    batch.passwordLength = passwordLength_->value();
    batch.prefix = prefix_->text().trimmed();
    // Unchecked, the batch keeps the expireDate that BulkTickets starts with.
    if (expires_->isChecked()) {
        const QDate day = expireDate_->date();
        batch.expireDate = platform::encodeDate(day.year(), day.month(), day.day());
    }
    batch.amount = amount_->value();
    batch.job = jobOf(job_->text());

    QList<desk::TTicketRecord> made;
    // The wait cursor and the disabled button stay in place only for the call to the desk, and are
    // undone after either caught error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    generate_->setEnabled(false);
    try {
        desk::TicketDesk desk = desk::ticketDesk(c_.runtime, nullptr);
        // On either caught error made stays empty, and the check below ends the method.
        made = desk::generateBulkTickets(desk, batch);
    } catch (const desk::MemberError& e) {
        c_.prompts.error(e.message());
    } catch (const db::DbError& e) {
        c_.prompts.error(e.message);
    }
    generate_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (made.isEmpty())
        return;
    // A second batch under the same job replaces the earlier entry in made_.
    made_.insert(batch.job, made);
    // The next batch proposes the following job, and reprint proposes this one.
    job_->setText(QString::number(batch.job + 1));
    printJob_->setText(QString::number(batch.job));
    preview(made);
}

void BulkTicketsPage::printAgain() {
    storeCompany();
    const int job = jobOf(printJob_->text());
    // value returns an empty list for a job that was not made while the page was open.
    QList<desk::TTicketRecord> tickets = made_.value(job);
    if (tickets.isEmpty()) {
        try {
            tickets = desk::ticketBatch(c_.runtime.database(), job);
        } catch (const db::DbError& e) {
            c_.prompts.error(e.message);
            return;
        }
        if (tickets.isEmpty()) {
            // A job with no stored tickets ends here without opening a preview.
            c_.prompts.information(tx("No tickets have this Job ID") + QStringLiteral(": ") +
                                   QString::number(job));
            return;
        }
        // Passwords are kept only as hashes: the cards of an older batch cannot show them.
        c_.prompts.information(tx("The passwords of this batch are not stored: its cards are "
                                  "printed without them."));
    }
    preview(tickets);
}

void BulkTicketsPage::preview(const QList<desk::TTicketRecord>& tickets) {
    // The dialog is on the stack: exec blocks until the operator closes it, and it is destroyed
    // when the method returns.
    TicketBatchPreview dialog(company_->text().trimmed(), tickets, this);
    c_.prompts.exec(dialog);
}

} // namespace

OptionsPage bulkTicketsPage(OptionsContext& context) {
    // The load hook captures the raw page pointer, so it may only run while the page exists.
    auto* page = new BulkTicketsPage(context);
    OptionsPage p;
    p.title = tx("Bulk Tickets");
    p.parentTitle = tx("Printer / Tickets");
    p.widget = page;
    p.load = [page] { page->load(); };
    return p;
}

QWidget* ticketFileButtons(OptionsContext& context) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* deleteUsed = named(new QPushButton(tx("Delete Used")), "DeleteUsed");
    auto* design = named(new QPushButton(tx("Design Ticket")), "DesignTicket");
    layout->addWidget(deleteUsed);
    layout->addWidget(design);
    layout->addStretch(1);
    // The handlers outlive this function, so they hold pointers to the context's members; the
    // context has to outlive the row.
    desk::ServerRuntime* runtime = &context.runtime;
    OptionsPrompts* prompts = &context.prompts;
    // The row is the connection's context, so the handlers are disconnected when the row is
    // destroyed.
    QObject::connect(deleteUsed, &QPushButton::clicked, row, [runtime, prompts] {
        if (!prompts->confirm(tx("Are you sure to delete used tickets?")))
            return;
        try {
            // Nothing is deleted unless the operator confirms first; database errors are shown and
            // the row stays usable.
            desk::DeleteUsedTickets(runtime->database(), runtime->clock());
        } catch (const db::DbError& e) {
            prompts->error(e.message);
        }
    });
    QObject::connect(design, &QPushButton::clicked, row, [runtime, prompts] {
        const QString file = runtime->home().file(platform::files::TicketRtf);
        // A missing template is reported before the desktop is asked to open it.
        if (!QFile::exists(file)) {
            prompts->error(file + QStringLiteral(": ") + tx("No ticket template"));
            return;
        }
        // The file opens in whatever program the desktop associates with it; failure to open one
        // is reported with the path.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            prompts->error(file + QStringLiteral(": ") + tx("No program opens this file"));
    });
    return row;
}

} // namespace lanora::ui
