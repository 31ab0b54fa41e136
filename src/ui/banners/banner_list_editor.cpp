/*
 * Edits the local banner list in memory and writes it back to the registry in store(). load()
 * copies the registry list into loaded_ and builds rows_, each row marked as added or not. The
 * add, edit and remove buttons change only rows_, through BannerDialog, and refresh() redraws the
 * tree from rows_. store() compares rows_ with loaded_ to remove, add or edit registry entries,
 * then reloads.
 */
#include "ui/banners/banner_list_editor.h"

#include "lang/translation_table.h"
#include "ui/banners/banner_dialog.h"
#include "ui/options_context.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

// These indexes must follow the order of the header labels set in the constructor and of the item
// texts in refresh().
enum Column { NameColumn, PeriodColumn, PathColumn, TotalColumn, SumColumn };

// A stored period with its unit; anything else as it is stored.
QString secondsText(const QString& period) {
    bool number = false;
    // Only a whole number gains the unit: "10" shows as "10 s", while "ten" stays as stored.
    period.toInt(&number);
    return number ? period + tx(" s") : period;
}

} // namespace

BannerListEditor::BannerListEditor(platform::Registry& registry, OptionsPrompts& prompts,
                                   QWidget* parent)
    : QWidget(parent), banners_(registry), prompts_(prompts), list_(new QTreeWidget(this)),
      edit_(new QPushButton(tx("Edit..."), this)), remove_(new QPushButton(tx("Remove"), this)) {
    setObjectName(QStringLiteral("LocalBanners"));
    list_->setObjectName(QStringLiteral("BannerList"));
    list_->setHeaderLabels({tx("Name"), tx("Period"), tx("Path"), tx("Total"), tx("Sum")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(PathColumn, QHeaderView::Stretch);

    auto* add = new QPushButton(tx("Add..."), this);
    add->setObjectName(QStringLiteral("BannerAdd"));
    edit_->setObjectName(QStringLiteral("BannerEdit"));
    remove_->setObjectName(QStringLiteral("BannerRemove"));
    connect(add, &QPushButton::clicked, this, [this] { addBanner(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editSelected(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The buttons follow the selection; refresh() disables them because clearing the tree
        // drops the selection.
        edit_->setEnabled(selectedRow() >= 0);
        remove_->setEnabled(selectedRow() >= 0);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    refresh();
}

void BannerListEditor::load() {
    loaded_ = banners_.list();
    rows_.clear();
    for (const desk::LocalBanner& b : std::as_const(loaded_))
        rows_.append({b, false});
    refresh();
}

void BannerListEditor::store() {
    bool ok = true;
    // A loaded banner with no row of the same name, compared without case, is removed. A failed
    // removal still counts as done when the registry no longer holds that name.
    for (const desk::LocalBanner& old : std::as_const(loaded_))
        if (rowNamed(old.name) < 0)
            ok = (banners_.remove(old.name) || !banners_.find(old.name)) && ok;
    for (const Row& row : std::as_const(rows_)) {
        const desk::LocalBanner& b = row.banner;
        // An added row that replaced a loaded banner of the same name keeps that name in rows_, so
        // the loop above does not remove the old entry, and add() is called on that name instead.
        if (row.added) {
            ok = banners_.add(b) && ok;
            continue;
        }
        // Only path and period can change for a listed banner, so edit() runs only when one of
        // them differs from the loaded copy.
        for (const desk::LocalBanner& old : std::as_const(loaded_))
            if (old.name == b.name && (old.path != b.path || old.period != b.period))
                ok = banners_.edit(b.name, b.path, b.period) && ok;
    }
    if (!ok)
        prompts_.error(tx("Some changes to the banner list could not be stored."));
    // Reloading brings loaded_ and rows_ back in line with the registry and clears the added
    // flags, also after a partial failure.
    load();
}

bool BannerListEditor::addBanner() {
    BannerDialog dialog(this);
    if (!prompts_.exec(dialog))
        return false;
    if (const auto why = dialog.refusal()) {
        prompts_.error(*why);
        return false;
    }
    const desk::LocalBanner banner = dialog.banner();
    // A name already listed is replaced, as the registry would replace it.
    if (const qsizetype listed = rowNamed(banner.name); listed >= 0)
        rows_.removeAt(listed);
    rows_.append({banner, true});
    refresh();
    // The new row is last after the append; making it current in single-selection mode selects it,
    // which re-enables the buttons through the selection signal.
    list_->setCurrentItem(list_->topLevelItem(int(rows_.size() - 1)));
    return true;
}

bool BannerListEditor::editSelected() {
    const int row = selectedRow();
    if (row < 0)
        return false;
    // The dialog gets the row's current banner, so earlier unsaved edits of it are kept.
    BannerDialog dialog(rows_[row].banner, this);
    if (!prompts_.exec(dialog))
        return false;
    if (const auto why = dialog.refusal()) {
        prompts_.error(*why);
        return false;
    }
    // The row keeps its added flag, so an edited new banner is still added, not edited, by
    // store().
    rows_[row].banner = dialog.banner();
    refresh();
    list_->setCurrentItem(list_->topLevelItem(row));
    return true;
}

bool BannerListEditor::removeSelected() {
    const int row = selectedRow();
    if (row < 0)
        return false;
    // Only the row goes here; store() removes the registry entry once no row has that name.
    rows_.removeAt(row);
    refresh();
    return true;
}

QList<desk::LocalBanner> BannerListEditor::banners() const {
    QList<desk::LocalBanner> list;
    for (const Row& row : rows_)
        list << row.banner;
    return list;
}

void BannerListEditor::refresh() {
    list_->clear();
    for (const Row& row : std::as_const(rows_)) {
        const desk::LocalBanner& b = row.banner;
        auto* item = new QTreeWidgetItem(
            list_, {b.name, secondsText(b.period), b.path, QString::number(b.total), b.sum});
        for (Column c : {PeriodColumn, TotalColumn, SumColumn})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    edit_->setEnabled(false);
    remove_->setEnabled(false);
}

int BannerListEditor::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Tree rows are built in rows_ order, so the top-level index is also the index into rows_.
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

qsizetype BannerListEditor::rowNamed(const QString& name) const {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].banner.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace lanora::ui
