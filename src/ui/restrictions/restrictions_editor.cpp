/*
 * Builds the tabbed pages that edit one TRestrictionRecord: three check lists of flags whose rows
 * follow the policy tables, two drive lists ending in an "ALL" row, and the program list page.
 * load() fills the widgets with quiet_ set so the change handlers stay silent, and record() reads
 * them back into a new record, flags by row and drives as bit masks. Item changes feed
 * driveChanged, which spreads "ALL" to the letters, and flagChanged, which mirrors checks across
 * the General/Control Panel pairs found by tieSharedPolicies. File actions get paths and report
 * errors through the RestrictionsPrompt and read and write through the net file functions.
 */
#include "ui/restrictions/restrictions_editor.h"

#include "lang/translation_table.h"
#include "net/restriction_files.h"
#include "restrictions/policy_table.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <span>

namespace lanora::ui {

using lang::tx;
using net::TRestrictionRecord;
using restrictions::FlagGroup;

namespace {

const char* const NoEffectTip = "No effect on this machine";

// Row i of a flag list is entry i of its table, the index that readFlags and load use for the
// record's flag arrays.
template <size_t N> QStringList captionsOf(const std::array<restrictions::PolicyEntry, N>& table) {
    QStringList captions;
    for (const restrictions::PolicyEntry& entry : table)
        captions << tx(entry.caption);
    return captions;
}

// Items can be checked but not edited; every row starts unchecked.
QListWidget* checkList(const QStringList& captions, QWidget* parent) {
    auto* list = new QListWidget(parent);
    for (const QString& caption : captions) {
        auto* item = new QListWidgetItem(caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

bool isChecked(const QListWidget& list, int row) {
    return list.item(row)->checkState() == Qt::Checked;
}

// One byte per record slot, 1 for a checked row and 0 otherwise; row i is read for each index of
// the span.
void readFlags(const QListWidget& list, std::span<quint8> flags) {
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = isChecked(list, int(i)) ? 1 : 0;
}

// Bit i is the check of row i, the "ALL" row of a drive list included; with A: and C: checked,
// rows 0 and 2, the mask is 1 + 4 = 5.
quint64 readMask(const QListWidget& list) {
    quint64 mask = 0;
    for (int i = 0; i < list.count(); ++i)
        if (isChecked(list, i))
            mask |= quint64(1) << i;
    return mask;
}

// Greying only changes colour and tooltip; the item stays checkable.
void greyItem(QListWidgetItem& item, const QColor& grey) {
    item.setForeground(grey);
    item.setToolTip(tx(NoEffectTip));
}

// The line under a page whose entries are, in part or all, only stored on this machine.
QLabel* noteLabel(QWidget* parent) {
    // Stays hidden until markNoEffect gives it text.
    auto* note = new QLabel(parent);
    note->setWordWrap(true);
    note->hide();
    return note;
}

// Names of programs are kept as their file names in lower case, whatever the box was given.
QString fileNameKey(const QString& path) {
    return net::appNameKey(QFileInfo(path).fileName());
}

QString withSuffix(const QString& path) {
    // Only a path with no suffix at all gets ".lnf": "apps" becomes "apps.lnf", while "apps.txt"
    // is kept as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".lnf") : path;
}

QString lnfFilter(const char* name) {
    return tx(name) + QStringLiteral(" (*.lnf)");
}

} // namespace

RestrictionsEditor::RestrictionsEditor(RestrictionsPrompt prompt, QWidget* parent)
    : QWidget(parent), prompt_(std::move(prompt)), pages_(new QTabWidget(this)) {
    pages_->addTab(flagPage(general_, generalNote_, captionsOf(restrictions::GeneralPolicies)),
                   tx("General"));
    pages_->addTab(flagPage(internetExplorer_, internetExplorerNote_,
                            captionsOf(restrictions::InternetExplorerPolicies)),
                   tx("Internet Explorer"));
    pages_->addTab(
        flagPage(controlPanel_, controlPanelNote_, captionsOf(restrictions::ControlPanelPolicies)),
        tx("Control Panel"));
    pages_->addTab(drivePage(), tx("Disk Restrictions"));
    // The index lets showApplicationPage hide this tab later.
    applicationIndex_ = pages_->addTab(applicationPage(), tx("Application"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    // Each flag list reports its changes with its own group, so flagChanged knows which side of a
    // tied pair moved; the drive lists are connected in driveList.
    for (auto [group, list] : {std::pair{FlagGroup::General, general_},
                               {FlagGroup::InternetExplorer, internetExplorer_},
                               {FlagGroup::ControlPanel, controlPanel_}})
        connect(list, &QListWidget::itemChanged, this,
                [this, group](QListWidgetItem* item) { flagChanged(group, *item); });
}

QWidget* RestrictionsEditor::flagPage(QListWidget*& list, QLabel*& note,
                                      const QStringList& captions) {
    auto* page = new QWidget(this);
    // list and note are references to the members, so this call sets general_, generalNote_ and
    // their counterparts.
    list = checkList(captions, page);
    note = noteLabel(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(list);
    layout->addWidget(note);
    return page;
}

QListWidget* RestrictionsEditor::driveList() {
    QStringList captions;
    // Row i is drive letter A plus i for net::DriveLetters rows, so the "ALL" row comes right
    // after the last letter.
    for (int i = 0; i < net::DriveLetters; ++i)
        captions << QString(QChar(u'A' + i)) + u':';
    captions << tx("ALL");
    QListWidget* list = checkList(captions, this);
    // The lambda captures its own list, so each drive list spreads "ALL" only within itself.
    connect(list, &QListWidget::itemChanged, this,
            [this, list](QListWidgetItem* item) { driveChanged(*list, *item); });
    return list;
}

QWidget* RestrictionsEditor::drivePage() {
    auto* page = new QWidget(this);
    // Both lists get the same rows, so a bit index names the same drive in HiddenDrives and
    // PreventedDrives.
    hidden_ = driveList();
    prevented_ = driveList();
    driveNote_ = noteLabel(page);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(tx("Hide"), page), 0, 0);
    layout->addWidget(new QLabel(tx("Prevent Access (Me/2000/XP)"), page), 0, 1);
    layout->addWidget(hidden_, 1, 0);
    layout->addWidget(prevented_, 1, 1);
    layout->addWidget(driveNote_, 2, 0, 1, 2);
    return page;
}

QWidget* RestrictionsEditor::applicationPage() {
    auto* page = new QWidget(this);
    appRestrictions_ = new QCheckBox(tx("Enable Application Restrictions"), page);
    appRestrictions_->setToolTip(tx("Only the listed programs may run"));
    appName_ = new QLineEdit(page);
    // The box takes no more characters than one TAppName can hold.
    appName_->setMaxLength(net::TAppName::Capacity);
    apps_ = new QListWidget(page);
    apps_->setObjectName(QStringLiteral("lstApp"));
    apps_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    appNote_ = noteLabel(page);

    // The box shows what will be listed: lower case as it is typed.
    connect(appName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Text already in lower case needs no rewrite.
        if (text == text.toLower())
            return;
        // setText moves the cursor to the end, so its position is saved and put back.
        const int cursor = appName_->cursorPosition();
        // setText does not emit textEdited, so this handler does not run again.
        appName_->setText(text.toLower());
        appName_->setCursorPosition(cursor);
    });
    // Enter in this box is handled in eventFilter.
    appName_->installEventFilter(this);

    // Makes a button on the page, connected to a member function or a lambda of this editor.
    auto button = [&](const char* caption, auto act) {
        auto* b = new QPushButton(tx(caption), page);
        connect(b, &QPushButton::clicked, this, act);
        return b;
    };
    auto* pick = button("...", &RestrictionsEditor::pickProgram);
    pick->setToolTip(tx("Choose a program"));
    // Twice the caption's text width plus 16 pixels keeps the "..." button narrow.
    pick->setFixedWidth(pick->fontMetrics().horizontalAdvance(pick->text()) * 2 + 16);
    auto* add = button("Add", &RestrictionsEditor::addApp);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tx("Application Name"), page));
    nameRow->addWidget(appName_, 1);
    nameRow->addWidget(pick);
    nameRow->addWidget(add);

    auto* side = new QVBoxLayout;
    side->addWidget(button("Remove", &RestrictionsEditor::removeApp));
    // Beside the dialog's own "Clear", which leaves this list alone.
    QPushButton* clearList = button("Clear", [this] { apps_->clear(); });
    clearList->setToolTip(tx("Remove every program from the list"));
    side->addWidget(clearList);
    side->addSpacing(12);
    side->addWidget(button("Save to file", &RestrictionsEditor::saveAppList));
    side->addWidget(button("Load from file", &RestrictionsEditor::loadAppList));
    side->addStretch();

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(apps_, 1);
    listRow->addLayout(side);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(appRestrictions_);
    layout->addLayout(nameRow);
    layout->addLayout(listRow);
    layout->addWidget(appNote_);
    return page;
}

bool RestrictionsEditor::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the name box adds the name; it must not reach the dialog's default button too.
    if (watched == appName_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addApp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// General, and any value not named above, returns the General list.
QListWidget& RestrictionsEditor::flags(FlagGroup group) const {
    switch (group) {
    case FlagGroup::InternetExplorer:
        return *internetExplorer_;
    case FlagGroup::ControlPanel:
        return *controlPanel_;
    case FlagGroup::General:
        break;
    }
    return *general_;
}

void RestrictionsEditor::setChecked(QListWidget& list, int row, bool on) {
    list.item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void RestrictionsEditor::driveChanged(QListWidget& list, QListWidgetItem& item) {
    // Only the "ALL" row spreads; a letter's change, or any change made while quiet_ is set, stops
    // here, so unchecking one letter leaves "ALL" as it is.
    if (quiet_ || list.row(&item) != net::AllDrivesBit)
        return;
    // "ALL" takes every letter along with it.
    const QScopedValueRollback guard(quiet_, true);
    // The letters take the state of "ALL"; quiet_ keeps their own itemChanged signals from acting.
    for (int i = 0; i < net::DriveLetters; ++i)
        list.item(i)->setCheckState(item.checkState());
}

void RestrictionsEditor::flagChanged(FlagGroup group, const QListWidgetItem& item) {
    // Internet Explorer flags have no tied partner, so their changes are not mirrored.
    if (quiet_ || group == FlagGroup::InternetExplorer)
        return;
    // quiet_ stops the mirrored check from firing flagChanged back into the first list.
    const QScopedValueRollback guard(quiet_, true);
    const bool on = item.checkState() == Qt::Checked;
    const int row = item.listWidget()->row(&item);
    // A row may be in several pairs; each partner takes the new state.
    for (const auto& [general, controlPanel] : tied_) {
        if (group == FlagGroup::General && row == general)
            setChecked(*controlPanel_, controlPanel, on);
        else if (group == FlagGroup::ControlPanel && row == controlPanel)
            setChecked(*general_, general, on);
    }
}

void RestrictionsEditor::loadMask(QListWidget& list, quint64 mask) {
    // Every row, "ALL" included, takes its own bit.
    for (int i = 0; i < list.count(); ++i)
        setChecked(list, i, (mask >> i) & 1);
    // "ALL" is also checked whenever net::isAllLetters holds for the mask, even if its own bit was
    // clear.
    if (net::isAllLetters(mask))
        setChecked(list, net::AllDrivesBit, true);
}

void RestrictionsEditor::load(const TRestrictionRecord& set) {
    {
        // quiet_ keeps the drive and tie handlers from reacting to each check set here, so the
        // values land as recorded.
        const QScopedValueRollback guard(quiet_, true);
        const auto loadFlags = [this](QListWidget& list, std::span<const quint8> flags) {
            for (size_t i = 0; i < flags.size(); ++i)
                setChecked(list, int(i), flags[i] != 0);
        };
        loadFlags(*general_, set.General);
        loadFlags(*internetExplorer_, set.InternetExplorer);
        loadFlags(*controlPanel_, set.ControlPanel);
        loadMask(*hidden_, set.HiddenDrives);
        loadMask(*prevented_, set.PreventedDrives);
        appRestrictions_->setChecked(set.AppRestrictions);
        apps_->clear();
        // The program list is replaced by the record's names, in record order.
        for (const net::TAppName& app : set.Apps)
            apps_->addItem(app.text());
    }
    // Runs after the block so tied pairs that disagree in the record settle on the Control Panel
    // value.
    followLaterGroup();
}

void RestrictionsEditor::followLaterGroup() {
    // With no ties, as before tieSharedPolicies is called, nothing changes.
    const QScopedValueRollback guard(quiet_, true);
    for (const auto& [general, controlPanel] : tied_)
        setChecked(*general_, general, isChecked(*controlPanel_, controlPanel));
}

TRestrictionRecord RestrictionsEditor::record() const {
    // Reboot keeps the record's default; the dialog sets it from its own question.
    TRestrictionRecord set;
    readFlags(*general_, set.General);
    readFlags(*internetExplorer_, set.InternetExplorer);
    readFlags(*controlPanel_, set.ControlPanel);
    set.HiddenDrives = readMask(*hidden_);
    set.PreventedDrives = readMask(*prevented_);
    set.AppRestrictions = appRestrictions_->isChecked();
    // Names go in list order, each made into a TAppName with fromText.
    for (const QString& name : appNames())
        set.Apps.append(net::TAppName::fromText(name));
    return set;
}

QStringList RestrictionsEditor::appNames() const {
    QStringList names;
    for (int i = 0; i < apps_->count(); ++i)
        names << apps_->item(i)->text();
    return names;
}

void RestrictionsEditor::clearFlags() {
    const QScopedValueRollback guard(quiet_, true);
    // The "ALL" rows are unchecked with the letters; the program list and the application check
    // box stay as they were.
    for (QListWidget* list : {general_, internetExplorer_, controlPanel_, hidden_, prevented_})
        for (int i = 0; i < list->count(); ++i)
            setChecked(*list, i, false);
}

void RestrictionsEditor::showApplicationPage(bool shown) {
    pages_->setTabVisible(applicationIndex_, shown);
}

void RestrictionsEditor::tieSharedPolicies() {
    tied_.clear();
    const auto& general = restrictions::GeneralPolicies;
    const auto& controlPanel = restrictions::ControlPanelPolicies;
    // Every General entry is compared with every Control Panel entry; a pair is tied only when
    // root, key and value all match, and one General row may get several partners.
    for (size_t g = 0; g < general.size(); ++g)
        for (size_t c = 0; c < controlPanel.size(); ++c)
            if (general[g].root == controlPanel[c].root &&
                QLatin1StringView(general[g].key) == QLatin1StringView(controlPanel[c].key) &&
                QLatin1StringView(general[g].value) == QLatin1StringView(controlPanel[c].value))
                tied_.append({int(g), int(c)});
    // The new ties apply at once to the checks already shown.
    followLaterGroup();
}

void RestrictionsEditor::markNoEffect(const std::function<bool(FlagGroup, int)>& hasEffect) {
    const QScopedValueRollback guard(quiet_, true);
    // The palette's disabled text colour makes greyed rows look disabled while they stay
    // checkable.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (auto [group, list, note] :
         {std::tuple{FlagGroup::General, general_, generalNote_},
          {FlagGroup::InternetExplorer, internetExplorer_, internetExplorerNote_},
          {FlagGroup::ControlPanel, controlPanel_, controlPanelNote_}}) {
        bool someStored = false;
        for (int i = 0; i < list->count(); ++i) {
            // An empty hasEffect greys every flag.
            if (hasEffect && hasEffect(group, i))
                continue;
            greyItem(*list->item(i), grey);
            someStored = true;
        }
        // A group's note appears only when at least one of its rows was greyed.
        if (someStored) {
            note->setText(tx("Greyed entries are only stored: they have no effect on this "
                             "machine."));
            note->show();
        }
    }
    // The drive lists and the program list are greyed and noted on each call, whatever hasEffect
    // says.
    for (QListWidget* list : {hidden_, prevented_})
        for (int i = 0; i < list->count(); ++i)
            greyItem(*list->item(i), grey);
    driveNote_->setText(tx("Drive restrictions are only stored: they have no effect on this "
                           "machine."));
    driveNote_->show();
    appNote_->setText(tx("The program list is only stored: it has no effect on this machine."));
    appNote_->show();
}

void RestrictionsEditor::openConfig() {
    const QString path = prompt_.openFile(tx("Open"), lnfFilter("Config Files"));
    // An empty path means the operator cancelled the choice.
    if (!path.isEmpty())
        openConfigFile(path);
}

void RestrictionsEditor::saveConfig() {
    const QString path = prompt_.saveFile(tx("Save"), lnfFilter("Config File"));
    if (!path.isEmpty())
        saveConfigFile(withSuffix(path));
}

bool RestrictionsEditor::openConfigFile(const QString& path) {
    const auto set = net::readConfigFile(path);
    // When the file is refused, the pages keep what they showed.
    if (!set) {
        prompt_.error(tx("Invalid application list file"));
        return false;
    }
    // load applies the tie rule, so tied flags follow the file's Control Panel value.
    load(*set);
    return true;
}

bool RestrictionsEditor::saveConfigFile(const QString& path) {
    // Writes everything record() reads, the program list included.
    if (net::writeConfigFile(path, record()))
        return true;
    prompt_.error(tx("Cannot write file: ") + path);
    return false;
}

bool RestrictionsEditor::addApp() {
    // The typed text becomes its key first, so a name differing only in case counts as already
    // listed.
    const QString name = net::appNameKey(appName_->text());
    if (name.isEmpty() || appNames().contains(name))
        return false;
    apps_->addItem(name);
    appName_->clear();
    return true;
}

void RestrictionsEditor::removeApp() {
    // Deleting a QListWidgetItem removes it from its list; extended selection lets several rows go
    // at once.
    qDeleteAll(apps_->selectedItems());
}

void RestrictionsEditor::pickProgram() {
    const QString path =
        prompt_.openFile(tx("Application Name"), tx("Programs") + QStringLiteral(" (*.exe);;") +
                                                     tx("All Files") + QStringLiteral(" (*)"));
    if (!path.isEmpty())
        appName_->setText(fileNameKey(path));
}

void RestrictionsEditor::loadAppList() {
    const QString path = prompt_.openFile(tx("Load from file"), lnfFilter("Application List"));
    if (path.isEmpty())
        return;
    const auto names = net::readAppList(path);
    if (!names) {
        prompt_.error(tx("Cannot open file: ") + path);
        return;
    }
    apps_->clear();
    // The file's names replace the whole list as read, without the empty and duplicate checks
    // addApp makes.
    apps_->addItems(*names);
}

void RestrictionsEditor::saveAppList() {
    const QString path = prompt_.saveFile(tx("Save to file"), lnfFilter("Application List"));
    // The file written and the path named in the error both carry the suffix from withSuffix.
    if (!path.isEmpty() && !net::writeAppList(withSuffix(path), appNames()))
        prompt_.error(tx("Cannot write file: ") + withSuffix(path));
}

void addFileMenu(QBoxLayout& layout, QDialog& dialog, RestrictionsEditor& editor) {
    // Parented to the dialog; setMenuBar places it above the layout's widgets.
    auto* bar = new QMenuBar(&dialog);
    QMenu* file = bar->addMenu(tx("File"));
    file->addAction(tx("Open"), &editor, &RestrictionsEditor::openConfig);
    file->addAction(tx("Save"), &editor, &RestrictionsEditor::saveConfig);
    file->addSeparator();
    // "Exit" closes the dialog by rejecting it.
    file->addAction(tx("Exit"), &dialog, &QDialog::reject);
    layout.setMenuBar(bar);
}

} // namespace lanora::ui
