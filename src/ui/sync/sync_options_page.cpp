/*
 * Builds the "Sync" options page and the helper that lists known hosts from the registry.
 * syncOptionsPage creates the widgets, wires the move buttons between the two host lists, and
 * returns a load lambda and a store lambda. Both capture references into the options context's
 * draft. load fills the widgets from the draft's view settings and syncComputers, and store writes
 * them back, correcting a bad interval.
 */
#include "ui/sync/sync_options_page.h"

#include "desk/client_events.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

using lang::tx;

namespace {

QString n(const char* name) {
    return QLatin1String(name);
}

// The list keeps itself sorted, so hosts moved in by moveSelected land in order.
QListWidget* hostList(const char* name) {
    auto* list = new QListWidget;
    list->setObjectName(n(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->setMinimumHeight(160);
    return list;
}

QStringList namesIn(const QListWidget& list) {
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names << list.item(row)->text();
    return names;
}

// The selected rows of `from` go to `to`.
void moveSelected(QListWidget& from, QListWidget& to) {
    // The selection is taken once up front. The row of each item is looked up again because every
    // takeItem shifts the rows below it.
    for (QListWidgetItem* item : from.selectedItems())
        to.addItem(from.takeItem(from.row(item)));
}

// The column of a list with its caption above it.
QVBoxLayout* captioned(const QString& caption, QWidget* control) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(caption));
    column->addWidget(control, 1);
    return column;
}

} // namespace

QStringList knownHosts(platform::Registry& registry) {
    QStringList hosts;
    const auto root = platform::RegRoot::CurrentUser;
    // Value names under ClientsKey are MAC addresses and each value is a host name. An unreadable
    // or empty value is skipped.
    for (const QString& mac : registry.valueNames(root, desk::ClientsKey)) {
        const QString host = registry.readString(root, desk::ClientsKey, mac).value_or(QString());
        if (!host.isEmpty())
            hosts << host;
    }
    hosts.sort();
    // Two MACs that report the same host name give that name once.
    hosts.removeDuplicates();
    return hosts;
}

OptionsPage syncOptionsPage(OptionsContext& c) {
    auto* page = new QWidget;
    page->setObjectName(tx("Sync"));
    auto* enabled = new QCheckBox(tx("Enable Sync"));
    enabled->setObjectName(n("Sync_Enabled"));
    auto* option = new QComboBox;
    option->setObjectName(n("SyncOption"));
    option->addItems({tx("Active for all computers"), tx("Active for selected computers"),
                      tx("Disabled for selected computers")});
    auto* computers = hostList("lstComputers");
    auto* selected = hostList("lstSelectedComputers");
    auto* add = new QPushButton(QStringLiteral(">>"));
    add->setObjectName(n("btnSyncAdd"));
    add->setToolTip(tx("Add the selected computers"));
    auto* remove = new QPushButton(QStringLiteral("X"));
    remove->setObjectName(n("btnSyncRemove"));
    remove->setToolTip(tx("Remove the selected computers"));
    auto* showLog = new QCheckBox(tx("Show Sync log"));
    showLog->setObjectName(n("Sync_ShowLog"));
    auto* scheduled = new QCheckBox(tx("Scheduled Sync"));
    scheduled->setObjectName(n("Sync_Sch"));
    auto* interval = new QLineEdit;
    interval->setObjectName(n("Sync_Sch_Int"));
    interval->setMaximumWidth(80);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(add);
    moves->addWidget(remove);
    moves->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addLayout(captioned(tx("Computers"), computers), 1);
    lists->addLayout(moves);
    lists->addLayout(captioned(tx("Selected Computers"), selected), 1);
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(scheduled);
    schedule->addWidget(interval);
    schedule->addWidget(new QLabel(tx("mins")));
    schedule->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(enabled);
    layout->addWidget(option);
    layout->addLayout(lists, 1);
    layout->addWidget(showLog);
    layout->addLayout(schedule);

    QObject::connect(add, &QPushButton::clicked, page,
                     [computers, selected] { moveSelected(*computers, *selected); });
    QObject::connect(remove, &QPushButton::clicked, page,
                     [computers, selected] { moveSelected(*selected, *computers); });
    // Only covers later clicks. load sets the enabled state itself, because setChecked with an
    // unchanged value emits nothing.
    QObject::connect(scheduled, &QCheckBox::toggled, interval, &QWidget::setEnabled);

    settings::ViewSettings& v = c.draft.view;
    QStringList& chosen = c.draft.syncComputers;
    platform::Registry& registry = c.runtime.registry();
    // The lambdas hold references to the draft and the registry, so the context must outlive the
    // page's load and store calls.
    auto load = [=, &v, &chosen, &registry] {
        enabled->setChecked(v.Sync_Enabled);
        // The combo has three entries. A stored value of 5 shows as entry 2, and -1 as entry 0.
        option->setCurrentIndex(std::clamp(v.SyncOption, 0, 2));
        computers->clear();
        selected->clear();
        // Hosts already chosen are kept out of the left list, so no host appears in both lists.
        for (const QString& host : knownHosts(registry))
            if (!chosen.contains(host))
                computers->addItem(host);
        // A chosen computer the map has forgotten stays chosen until the operator removes it.
        selected->addItems(chosen);
        showLog->setChecked(v.Sync_ShowLog);
        scheduled->setChecked(v.Sync_Sch);
        interval->setText(QString::number(v.Sync_Sch_Int));
        interval->setEnabled(v.Sync_Sch);
    };
    auto store = [=, &v, &chosen] {
        v.Sync_Enabled = enabled->isChecked();
        v.SyncOption = option->currentIndex();
        // The right list, in its sorted order, becomes the chosen computers, replacing the old
        // list completely.
        chosen = namesIn(*selected);
        v.Sync_ShowLog = showLog->isChecked();
        v.Sync_Sch = scheduled->isChecked();
        bool number = false;
        const int minutes = interval->text().trimmed().toInt(&number);
        // Text that is not a number, or a value below 1, is stored as 1: "abc" and "0" both give
        // 1, while " 15 " gives 15.
        v.Sync_Sch_Int = number && minutes >= 1 ? minutes : 1;
    };
    // The check lambda always returns true: store corrects the one free-text field instead of
    // refusing it.
    return {tx("Sync"), QString(), page, load, [] { return true; }, store};
}

} // namespace lanora::ui
