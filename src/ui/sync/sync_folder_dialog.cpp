/*
 * Builds the folder dialog: a folder tree of this machine on the left, and on the right the local
 * and remote paths and a shortcut list. Choosing a folder in the tree goes through treeChosen to
 * chooseFolder. That rewrites the local path, lets the remote path follow while it still holds an
 * automatic value, and empties the shortcut list. Shortcuts come from the file picker through
 * addShortcutFile, which keeps only files under the local folder and stores them as relative paths
 * with backslashes. draft() reads the whole form back. filling_ and revealing_ stop tree moves
 * made by code from counting as choices, and keep the start folder in view while the tree loads.
 */
#include "ui/sync/sync_folder_dialog.h"

#include "lang/translation_table.h"
#include "sync/sync_folders.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

namespace {

// The PC folder a server folder gets when the operator says nothing else: its name below C:\.
QString automaticRemote(const QString& local) {
    // With a folder name N this gives RemoteStart + N + backslash: if sync::folderName returns
    // "Games", the result is "C:\Games\". An empty name gives plain RemoteStart.
    const QString name = sync::folderName(sync::withLocalSeparator(local));
    return name.isEmpty() ? SyncFolderDialog::RemoteStart
                          : SyncFolderDialog::RemoteStart + name + QLatin1Char('\\');
}

QIcon fileIcon(const QString& path) {
    // Built once, on the first call, and shared by every icon lookup after that.
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

} // namespace

SyncFolderDialog::SyncFolderDialog(QWidget* parent)
    : QDialog(parent), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)),
      local_(new QLineEdit(this)), remote_(new QLineEdit(this)),
      createShortcut_(new QCheckBox(QStringLiteral("Create desktop shortcut"), this)),
      shortcuts_(new QTreeWidget(this)), add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QAction(QStringLiteral("Delete selected items"), this)),
      rename_(new QAction(QStringLiteral("Change name"), this)) {
    setObjectName(QStringLiteral("frmSyncFolder"));
    setWindowTitle(QStringLiteral("Add new folder"));

    // Folders only, by name: what the operator looks for among the system's own.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Makes the model start reading the disk from the root. The index taken for "/" below then
    // exists, and showInTree can find folders under it.
    model_->setRootPath(QStringLiteral("/"));
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QStringLiteral("/")));
    // Column 0 holds the name. The size, type and date columns are hidden so only folder names
    // show.
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->setHeaderHidden(true);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    tree_->setMinimumSize(280, 320);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SyncFolderDialog::treeChosen);
    // The tree reads the disk on a thread and sorts what arrives, which moves the folder shown
    // at the start out of sight: bring it back after every sort until the operator chooses.
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!revealing_.isEmpty())
            tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
    });

    local_->setObjectName(QStringLiteral("edtLocal"));
    remote_->setObjectName(QStringLiteral("edtRemote"));
    createShortcut_->setObjectName(QStringLiteral("chkShortcut"));
    shortcuts_->setObjectName(QStringLiteral("lstShortcuts"));
    shortcuts_->setColumnCount(2);
    shortcuts_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Shortcut")});
    shortcuts_->setRootIsDecorated(false);
    shortcuts_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shortcuts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shortcuts_->header()->setStretchLastSection(true);
    shortcuts_->setColumnWidth(NameColumn, 160);
    shortcuts_->setContextMenuPolicy(Qt::ActionsContextMenu);
    shortcuts_->addAction(delete_);
    shortcuts_->addAction(rename_);

    auto* paths = new QFormLayout;
    paths->addRow(QStringLiteral("Local PC folder"), local_);
    paths->addRow(QStringLiteral("Remote / Client PC folder"), remote_);
    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->addWidget(createShortcut_);
    shortcutRow->addStretch();
    shortcutRow->addWidget(add_);
    auto* right = new QVBoxLayout;
    right->addLayout(paths);
    right->addLayout(shortcutRow);
    right->addWidget(shortcuts_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_, 2);
    body->addLayout(right, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(820, 460);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(createShortcut_, &QCheckBox::toggled, this, &SyncFolderDialog::shortcutToggled);
    connect(add_, &QPushButton::clicked, this, &SyncFolderDialog::addShortcut);
    connect(delete_, &QAction::triggered, this, &SyncFolderDialog::deleteSelected);
    connect(rename_, &QAction::triggered, this, &SyncFolderDialog::renameCurrent);

    // The default picker and message box. setFilePicker and setMessage can replace both, so
    // addShortcut and addShortcutFile never open a window themselves.
    pickFile_ = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, tx("Add"), folder,
                                            tx("All files") + QStringLiteral(" (*)"));
    };
    say_ = [this](const QString& text) { QMessageBox::information(this, tx("Information"), text); };

    TranslateForm(this);
    // The box starts unchecked and toggled only fires on a change, so this call is what disables
    // the list and the Add button at the start.
    shortcutToggled(false);
    const QString home = sync::withLocalSeparator(QDir::homePath());
    local_->setText(home);
    // lastAutoRemote_ is still empty here. RemoteStart alone is what lets the first tree choice
    // fill in the remote path.
    remote_->setText(RemoteStart);
    // Runs after the edits are filled. It only moves the tree, because filling_ keeps treeChosen
    // from rewriting the local path.
    showInTree(home);
}

void SyncFolderDialog::setDraft(const sync::SyncFolderDraft& draft) {
    local_->setText(draft.local);
    remote_->setText(draft.remote);
    // If the stored remote equals what the stored local folder would give automatically, choosing
    // another folder still updates it. A remote the operator typed stays as it is.
    lastAutoRemote_ = automaticRemote(draft.local);
    // Comes before the shortcut rows are added. A tree move that counted as a choice would clear
    // them and could rewrite both paths.
    showInTree(draft.local);
    // Set before the rows are added: if the check state changes, shortcutToggled clears the list.
    createShortcut_->setChecked(draft.createShortcut);
    shortcuts_->clear();
    if (draft.createShortcut)
        for (const sync::SyncShortcut& shortcut : draft.shortcuts)
            addShortcutRow(shortcut);
}

sync::SyncFolderDraft SyncFolderDialog::draft() const {
    sync::SyncFolderDraft d;
    d.local = local_->text().trimmed();
    d.remote = remote_->text().trimmed();
    d.createShortcut = createShortcut_->isChecked();
    // Shortcut rows are only read while the box is checked, in list order, with any names edited
    // through renameCurrent.
    if (d.createShortcut)
        for (int row = 0; row < shortcuts_->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = shortcuts_->topLevelItem(row);
            d.shortcuts.append({item->text(NameColumn), item->text(ShortcutColumn)});
        }
    return d;
}

void SyncFolderDialog::chooseFolder(const QString& path) {
    const QString remote = remote_->text();
    // The remote path follows the tree only while it is RemoteStart or the value last set
    // automatically. With remote "C:\Games\" set automatically, choosing /data/Tools gives
    // "C:\Tools\", but a typed "D:\Apps\" stays.
    if (remote == RemoteStart || remote == lastAutoRemote_) {
        lastAutoRemote_ = automaticRemote(path);
        remote_->setText(lastAutoRemote_);
    }
    local_->setText(sync::withLocalSeparator(path));
    // The old shortcuts pointed inside the previous folder, so they are dropped.
    shortcuts_->clear();
}

bool SyncFolderDialog::addShortcutFile(const QString& file) {
    // Compared as written, without resolving links: the path the PCs get is the one below the
    // folder as the operator sees it.
    const QString folder = localFolder();
    const QString path = QDir::cleanPath(file);
    // An empty file, or a path outside the local folder, is refused with a message and nothing is
    // added.
    if (file.isEmpty() || !path.startsWith(folder)) {
        say_(tx("Please choose a program inside the local folder."));
        return false;
    }
    // Example: folder "/srv/app/" and file "/srv/app/bin/run.exe" give "bin/run.exe", then
    // "bin\run.exe", with the name "run". completeBaseName only drops the last suffix, so
    // "a.tar.gz" is named "a.tar".
    QString relative = path.mid(folder.size());
    relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    addShortcutRow({QFileInfo(path).completeBaseName(), relative});
    return true;
}

void SyncFolderDialog::treeChosen(const QModelIndex& index) {
    if (filling_ || !index.isValid())
        return;
    // The operator has chosen a folder, so the layoutChanged handler stops scrolling back to the
    // start folder.
    revealing_.clear();
    chooseFolder(model_->filePath(index));
}

void SyncFolderDialog::shortcutToggled(bool on) {
    shortcuts_->setEnabled(on);
    add_->setEnabled(on);
    // Clears the list whichever way the box goes, so a box checked again starts with no shortcuts.
    shortcuts_->clear();
}

void SyncFolderDialog::addShortcut() {
    const QString file = pickFile_(localFolder());
    // An empty answer from the picker is a cancel and adds nothing.
    if (!file.isEmpty())
        addShortcutFile(file);
}

void SyncFolderDialog::deleteSelected() {
    // Deleting a QTreeWidgetItem also takes it out of its tree.
    qDeleteAll(shortcuts_->selectedItems());
}

void SyncFolderDialog::renameCurrent() {
    if (QTreeWidgetItem* item = shortcuts_->currentItem())
        shortcuts_->editItem(item, NameColumn);
}

void SyncFolderDialog::addShortcutRow(const sync::SyncShortcut& shortcut) {
    auto* item = new QTreeWidgetItem(shortcuts_, {shortcut.name, shortcut.relativePath});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QString target = shortcut.relativePath;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The stored backslash path is turned back into a local one for the icon lookup: "bin\run.exe"
    // under "/srv/app/" becomes "/srv/app/bin/run.exe".
    item->setIcon(NameColumn, fileIcon(localFolder() + target));
}

void SyncFolderDialog::showInTree(const QString& path) {
    const QModelIndex index = model_->index(QDir::cleanPath(path));
    // A path the model cannot resolve leaves the tree, and revealing_, as they were.
    if (!index.isValid())
        return;
    // Guards setCurrentIndex: the currentChanged signal it fires reaches treeChosen, and
    // treeChosen returns early while this is set.
    filling_ = true;
    revealing_ = QDir::cleanPath(path);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    filling_ = false;
}

QString SyncFolderDialog::localFolder() const {
    // Trims the text, cleans the path and puts it in local-separator form. addShortcutFile
    // compares against this, and addShortcutRow and the picker build on it.
    return sync::withLocalSeparator(QDir::cleanPath(local_->text().trimmed()));
}

} // namespace lanora::ui
