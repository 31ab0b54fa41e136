/*
 * Builds and runs the Options dialog. draftOf snapshots the server's settings, tariff lists,
 * timers, discount tables, language and sync computers into original_, and draft_ copies it. The
 * pages are built through context_ and edit only draft_. On OK, apply() checks and stores every
 * page, hands the settings differences to the settings store, then writes the changed tables, the
 * sync list and the language, and makes draft_ the new baseline.
 */
#include "ui/options_dialog.h"

#include "desk/server_runtime.h"
#include "desk/sync_desk.h"
#include "lang/translation_table.h"
#include "net/client_data.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "sessions/custom_pricing_file.h"
#include "settings/settings_store.h"
#include "ui/options_page_operators.h"
#include "ui/options_page_pricing.h"
#include "ui/options_pages_general.h"
#include "ui/tickets/bulk_tickets_page.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

// Custom pricing and the discount tables are reloaded from their files before they are read, so
// the draft shows what those files hold now.
OptionsDraft draftOf(desk::ServerRuntime& runtime) {
    OptionsDraft d;
    d.server = runtime.settingsStore().server();
    d.view = runtime.settingsStore().view();
    d.prepaids = runtime.tariffs().Prepaids();
    d.postpaids = runtime.tariffs().Postpaids();
    const QString dataIni = runtime.home().file(platform::files::DataIni);
    runtime.tariffs().LoadCustomPricing();
    d.custom = runtime.tariffs().CustomPricing();
    d.timers = settings::readTimerDefinitions(dataIni);
    // From the file itself: the server's copy may predate a hand edit.
    sessions::DiscountTables& tables = runtime.discounts();
    tables.reload();
    // A fixed Monday: day 1 fills byDay[0] with Monday's discount and day 7 fills byDay[6] with
    // Sunday's, the same numbering applyTables uses with dayKey.
    const platform::TDateTime monday = platform::encodeDate(2024, 1, 1);
    for (int day = 1; day <= 7; ++day)
        d.byDay[std::size_t(day - 1)] = tables.DayDiscount(monday + day - 1);
    // Each hour is sampled one minute past its start on that Monday, so the time lies inside the
    // hour. Hour 13 reads at 13/24 + 1/1440 of a day, which is 13:01.
    for (int hour = 0; hour < 24; ++hour)
        d.byHour[std::size_t(hour)] = tables.HourDiscount(monday + hour / 24.0 + 1.0 / 1440);
    d.language = runtime.localisation().selectedFile();
    d.syncComputers = runtime.syncDesk().SyncComputers();
    return d;
}

} // namespace

OptionsPrompts OptionsPrompts::boxes(QWidget* parent) {
    OptionsPrompts p;
    p.error = [parent](const QString& text) { QMessageBox::critical(parent, tx("Error"), text); };
    p.information = [parent](const QString& text) {
        QMessageBox::information(parent, tx("Information"), text);
    };
    // Only Yes counts as agreement; closing the box counts as No.
    p.confirm = [parent](const QString& text) {
        return QMessageBox::question(parent, tx("Confirm"), text) == QMessageBox::Yes;
    };
    // Returns whether the user pressed OK, with the typed text put in *answer.
    p.password = [parent](const QString& prompt, QString* answer) {
        bool ok = false;
        *answer =
            QInputDialog::getText(parent, tx("Confirm"), prompt, QLineEdit::Password, {}, &ok);
        return ok;
    };
    p.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    return p;
}

// Members are initialised in declaration order. original_ is filled from the server before draft_
// copies it, and context_ holds references to draft_ and prompts_, which already exist by then.
OptionsDialog::OptionsDialog(desk::ServerRuntime& runtime, OptionsPrompts prompts, QWidget* parent)
    : QDialog(parent), runtime_(runtime), prompts_(std::move(prompts)), original_(draftOf(runtime)),
      draft_(original_), context_{runtime, draft_, prompts_}, tree_(new QTreeWidget(this)),
      stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tx("Options"));
    // In the order the café expects them: the general pages up to the bad words, then
    // operators and pricing, then the rest.
    const QList<OptionsPage> general = generalPages(context_);
    // The tree and the stack follow this list, so reordering it moves pages in the dialog. A page
    // with a parentTitle must come after the page it names, or it is placed at the top level.
    pages_ << general.mid(0, 6) << operatorsPage(context_) << pricingPages(context_)
           << general.mid(6, 1) << bulkTicketsPage(context_) << general.mid(7);

    tree_->setHeaderHidden(true);
    tree_->setObjectName(QStringLiteral("Pages"));
    tree_->setMaximumWidth(200);
    QHash<QString, QTreeWidgetItem*> parents;
    // Each item keeps its index in pages_. This is also its index in stack_, because the widgets
    // are added in the same loop. Parents are found by title, so with a repeated title, later
    // children attach to the last page of that name.
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        const OptionsPage& p = pages_[i];
        QTreeWidgetItem* parentItem = parents.value(p.parentTitle);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem, {p.title})
                                : new QTreeWidgetItem(tree_, {p.title});
        item->setData(0, Qt::UserRole, int(i));
        parents.insert(p.title, item);
        stack_->addWidget(p.widget);
        p.load();
    }
    tree_->expandAll();
    // This is connected before the first item is selected below, so that selection also shows the
    // first page.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            stack_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    tree_->setCurrentItem(tree_->topLevelItem(0));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(stack_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    resize(900, 640);
}

QStringList OptionsDialog::pageTitles() const {
    QStringList titles;
    for (const OptionsPage& p : pages_)
        titles << p.title;
    return titles;
}

// Titles are matched exactly at any depth; when two items share a title, the first one found wins.
bool OptionsDialog::selectPage(const QString& title) {
    const QList<QTreeWidgetItem*> found =
        tree_->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    tree_->setCurrentItem(found.first());
    return true;
}

QString OptionsDialog::currentPage() const {
    return tree_->currentItem() ? tree_->currentItem()->text(0) : QString();
}

void OptionsDialog::accept() {
    if (apply())
        QDialog::accept();
}

// Every check runs even after a refusal, so every page shows its messages. Only the first refusing
// page is remembered and opened.
bool OptionsDialog::apply() {
    bool ok = true;
    QString refused;
    for (const OptionsPage& p : pages_)
        if (!p.check() && ok) {
            ok = false;
            refused = p.title;
        }
    if (!ok) {
        selectPage(refused);
        return false;
    }
    // Nothing is stored unless every page accepted.
    for (const OptionsPage& p : pages_)
        p.store();

    // When applyChanges refuses, nothing below runs and original_ is kept, so the next OK sends
    // the same differences again.
    if (const auto rejected = runtime_.settingsStore().applyChanges(
            {original_.server, original_.view}, {draft_.server, draft_.view})) {
        // The pages check by the same rules; what is left is a change the running server
        // cannot take now (a new key while PCs are listed), or a value no page shows.
        prompts_.error(
            QStringLiteral("%1: %2").arg(rejected->setting, rejected->why.text(lang::Translate)));
        return false;
    }
    applyTables();
    applySyncComputers();
    if (draft_.language != original_.language)
        runtime_.localisation().selectLanguage(draft_.language, TranslateOpenWindows);
    // The draft becomes the baseline, so a later apply sends only the changes made since.
    original_ = draft_;
    return true;
}

// The computers are written on every OK, as the folders are after every change of them.
void OptionsDialog::applySyncComputers() {
    // A failed save is reported but does not stop the OK.
    desk::SyncDesk& sync = runtime_.syncDesk();
    sync.setSyncComputers(draft_.syncComputers);
    QString error;
    if (!sync.SaveSyncLists(&error))
        prompts_.error(error);
}

void OptionsDialog::applyTables() {
    sessions::Tariffs& tariffs = runtime_.tariffs();
    // The lists are rebuilt whole: a single changed row clears the list and re-adds every row.
    if (draft_.prepaids != original_.prepaids) {
        tariffs.ClearPrepaid();
        for (const sessions::TPrepaid& p : draft_.prepaids)
            tariffs.AddPrepaid(p.Time, p.Bonus, p.Cost);
    }
    if (draft_.postpaids != original_.postpaids) {
        tariffs.ClearPostpaid();
        for (const sessions::TPrepaid& p : draft_.postpaids)
            tariffs.AddPostpaid(p.Time, p.Bonus, p.Cost);
    }
    const QString dataIni = runtime_.home().file(platform::files::DataIni);
    // Custom tariffs count as equal when names and prices match row by row. A change to any other
    // field is not saved.
    auto sameTariffs = [](const QList<sessions::CustomTariff>& a,
                          const QList<sessions::CustomTariff>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].Name != b[i].Name || a[i].Price != b[i].Price)
                return false;
        return true;
    };
    if (!sameTariffs(draft_.custom, original_.custom)) {
        // The server reloads the file after the save, so its list matches the draft.
        sessions::SaveCustomPricing(dataIni, draft_.custom);
        tariffs.LoadCustomPricing();
    }
    if (draft_.timers != original_.timers)
        settings::writeTimerDefinitions(dataIni, draft_.timers);
    sessions::DiscountTables& discounts = runtime_.discounts();
    // Only the changed entries are written. Day 1 to 7 matches byDay[0] to byDay[6], as draftOf
    // filled them.
    for (int day = 1; day <= 7; ++day) {
        const std::size_t i = std::size_t(day - 1);
        if (draft_.byDay[i] != original_.byDay[i])
            discounts.WriteDiscount(discounts.dayKey(day), draft_.byDay[i], false);
    }
    for (std::size_t hour = 0; hour < 24; ++hour)
        if (draft_.byHour[hour] != original_.byHour[hour])
            discounts.WriteDiscount(discounts.hourKey(int(hour)), draft_.byHour[hour], true);
    // Reloads so the running tables hold what was just written.
    discounts.reload();
}

bool showOptionsDialog(desk::ServerRuntime& runtime, const operators::TCashier* cashier,
                       QWidget* parent) {
    // A null cashier passes, so the dialog opens when no operator is signed in. Any other
    // non-administrator gets false and no dialog.
    if (cashier && !cashier->Admin())
        return false;
    OptionsDialog dialog(runtime, OptionsPrompts::boxes(parent), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace lanora::ui
