/*
 * Builds the Sync tab: a button row, then a vertical splitter with the defined folders, one row
 * per client PC, and the sync log. The page never keeps its own data. Each list is rebuilt from
 * desk::SyncDesk whenever the desk signals a change. Actions go back through the desk: the buttons
 * and their menus go through run, and folder add, edit and delete go through SyncFolderDialog and
 * the prompt_ callbacks. The selection in the client list is sent to the desk. showingRows_ keeps
 * redraws of that list from sending the selection while the rows are being rewritten.
 */
#include "ui/sync/sync_page.h"

#include "lang/translation_table.h"
#include "sync/sync_folders.h"
#include "ui/sync/sync_folder_dialog.h"
#include "ui/translate_form.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

using desk::SyncImage;
using lang::tx;

namespace {

constexpr int ImageSize = 16;

// A PC row's picture: a coloured disc with a mark, distinct in colour and in shape, so that it
// reads also for an operator who tells red from green badly.
QIcon rowImage(SyncImage image) {
    // One icon per SyncImage value, drawn on the first request and reused for every later row.
    static QHash<int, QIcon> cache;
    if (const auto found = cache.constFind(int(image)); found != cache.constEnd())
        return *found;
    const qreal scale = 2; // drawn large, shown sharp on high-density screens too
    // Twice the logical size with a device ratio of 2: a 32 by 32 pixel map that lays out as 16 by
    // 16.
    QPixmap pixmap(int(ImageSize * scale), int(ImageSize * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 on each side so the one-pixel outline is not cut off at the edge.
    const QRectF disc(1.5, 1.5, ImageSize - 3, ImageSize - 3);
    QColor colour;
    switch (image) {
    case SyncImage::Idle:
        colour = QColor(0x9e, 0x9e, 0x9e);
        break;
    case SyncImage::Synced:
        colour = QColor(0x2e, 0x9d, 0x3f);
        break;
    case SyncImage::Busy:
        colour = QColor(0x1e, 0x6f, 0xd0);
        break;
    case SyncImage::Needed:
        colour = QColor(0xe8, 0x8a, 0x00);
        break;
    case SyncImage::Refused:
        colour = QColor(0xd0, 0x2b, 0x2b);
        break;
    }
    p.setPen(QPen(colour.darker(130), 1));
    // Idle is the only image with a white fill and no mark. Every other state is filled with its
    // colour and carries a white mark.
    p.setBrush(image == SyncImage::Idle ? QBrush(Qt::white) : QBrush(colour));
    p.drawEllipse(disc);
    QPen mark(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(mark);
    p.setBrush(Qt::NoBrush);
    switch (image) {
    case SyncImage::Idle:
        break;
    case SyncImage::Synced: { // a tick
        QPainterPath tick;
        tick.moveTo(4.5, 8.2);
        tick.lineTo(7, 10.8);
        tick.lineTo(11.5, 5.5);
        p.drawPath(tick);
        break;
    }
    case SyncImage::Busy: // three dots: under way
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (qreal x : {4.6, 8.0, 11.4})
            p.drawEllipse(QPointF(x, 8), 1.2, 1.2);
        break;
    case SyncImage::Needed: // an exclamation mark
        p.drawLine(QPointF(8, 4.2), QPointF(8, 8.8));
        p.drawPoint(QPointF(8, 11.6));
        break;
    case SyncImage::Refused: // a cross
        p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
        p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
        break;
    }
    p.end();
    return *cache.insert(int(image), QIcon(pixmap));
}

QStringList keysOf(const QList<QTreeWidgetItem*>& rows, int column) {
    QStringList keys;
    for (const QTreeWidgetItem* row : rows)
        keys << row->text(column);
    return keys;
}

} // namespace

SyncPrompt syncPromptBoxes(QWidget* parent) {
    SyncPrompt prompt;
    // True only when the operator answers Yes. Closing the box counts as No.
    prompt.ask = [parent](const QString& question) {
        return QMessageBox::question(parent, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt.error = [parent](const QString& text) {
        QMessageBox::critical(parent, tx("Error"), text);
    };
    // True only when the dialog is accepted. Cancel or close ends the loops in addFolder and
    // editFolder.
    prompt.exec = [](SyncFolderDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    return prompt;
}

SyncPage::SyncPage(desk::SyncDesk& desk, std::function<bool()> showLog, QWidget* parent)
    : QWidget(parent), desk_(desk), showLog_(std::move(showLog)), prompt_(syncPromptBoxes(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)),
      analyze_(new QPushButton(QStringLiteral("Analyze"), this)), sync_(new QToolButton(this)),
      stop_(new QToolButton(this)), folders_(new QTreeWidget(this)),
      clients_(new QTreeWidget(this)), log_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("tabSync"));
    sync_->setText(QStringLiteral("Sync now"));
    stop_->setText(QStringLiteral("Stop"));
    const QStyle* look = style();
    add_->setIcon(look->standardIcon(QStyle::SP_FileDialogNewFolder));
    delete_->setIcon(look->standardIcon(QStyle::SP_TrashIcon));
    analyze_->setIcon(look->standardIcon(QStyle::SP_FileDialogContentsView));
    sync_->setIcon(look->standardIcon(QStyle::SP_BrowserReload));
    stop_->setIcon(look->standardIcon(QStyle::SP_BrowserStop));
    for (QToolButton* split : {sync_, stop_}) {
        // Clicking the main part runs the "All" action. The arrow opens the All/Selected menu
        // built by tagMenu.
        split->setPopupMode(QToolButton::MenuButtonPopup);
        split->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // As tall as the push buttons beside it.
        split->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    sync_->setMenu(tagMenu(SyncAll, SyncSelected));
    stop_->setMenu(tagMenu(StopAll, StopSelected));
    connect(analyze_, &QPushButton::clicked, this, [this] { run(CheckAll); });
    connect(sync_, &QToolButton::clicked, this, [this] { run(SyncAll); });
    connect(stop_, &QToolButton::clicked, this, [this] { run(StopAll); });
    connect(add_, &QPushButton::clicked, this, &SyncPage::addFolder);
    connect(delete_, &QPushButton::clicked, this, &SyncPage::deleteFolders);

    folders_->setObjectName(QStringLiteral("lstFolders"));
    folders_->setColumnCount(4);
    folders_->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Local path"),
                               QStringLiteral("Remote path"), QStringLiteral("Key")});
    // The hidden column holds each folder's sum. Edit, delete and the selection kept across
    // redraws all find folders by it.
    folders_->hideColumn(KeyColumn);
    folders_->setRootIsDecorated(false);
    folders_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    folders_->setColumnWidth(FolderNameColumn, 180);
    folders_->setColumnWidth(LocalColumn, 360);
    connect(folders_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { editFolder(row); });
    // Only the Delete key is taken, through eventFilter. Every other event reaches the list as
    // usual.
    folders_->installEventFilter(this);

    clients_->setObjectName(QStringLiteral("lstClients"));
    clients_->setColumnCount(5);
    clients_->setHeaderLabels({QStringLiteral("Host"), QStringLiteral("Info"),
                               QStringLiteral("Status"), QStringLiteral("Started"),
                               QStringLiteral("Estimated")});
    clients_->setRootIsDecorated(false);
    clients_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Widths for what the columns hold: host names, the longest state text, progress in
    // megabytes, two times of day.
    const QFontMetrics metrics = clients_->fontMetrics();
    auto width = [&metrics](const char* sample) {
        // Each column is the sample text's width plus 24 pixels of padding. The host column adds
        // ImageSize for the state icon.
        return metrics.horizontalAdvance(QString::fromLatin1(sample)) + 24;
    };
    clients_->setColumnWidth(HostColumn, width("WWWWWWWWWWWW") + ImageSize);
    clients_->setColumnWidth(InfoColumn, width("Please update your client. This version is no "
                                               "longer supported."));
    clients_->setColumnWidth(StatusColumn, width("10,000.00 MB / 10,000.00 MB - 100%"));
    clients_->setColumnWidth(StartedColumn, width("00:00:00 Started"));
    connect(clients_, &QTreeWidget::itemSelectionChanged, this, &SyncPage::clientSelectionChanged);

    log_->setObjectName(QStringLiteral("lstSyncLog"));
    log_->setColumnCount(3);
    log_->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Host"), QStringLiteral("Status")});
    log_->setRootIsDecorated(false);
    log_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setColumnWidth(TimeColumn, width("00:00:00"));
    log_->setColumnWidth(LogHostColumn, width("WWWWWWWWWWWW"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addSpacing(16);
    buttons->addWidget(analyze_);
    buttons->addWidget(sync_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(folders_);
    splitter->addWidget(clients_);
    splitter->addWidget(log_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(&desk_, &desk::SyncDesk::foldersChanged, this, &SyncPage::showFolders);
    connect(&desk_, &desk::SyncDesk::rowsChanged, this, &SyncPage::showRows);
    connect(&desk_, &desk::SyncDesk::logChanged, this, &SyncPage::showLogLines);
    // Rows and log are redrawn along with the buttons when the enabled state changes.
    connect(&desk_, &desk::SyncDesk::enabledChanged, this, [this](bool on) {
        showEnabled(on);
        showRows();
        showLogLines();
    });
    TranslateForm(this);
    // The first fill. After this, only the desk's signals redraw the lists.
    refresh();
}

bool SyncPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == folders_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteFolders();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QMenu* SyncPage::tagMenu(int allTag, int selectedTag) {
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("All")), &QAction::triggered, this,
            [this, allTag] { run(allTag); });
    connect(menu->addAction(QStringLiteral("Selected")), &QAction::triggered, this,
            [this, selectedTag] { run(selectedTag); });
    return menu;
}

void SyncPage::run(int tag) {
    // The first StartSync argument is true only for the check tags, and the third is true only for
    // the Selected tags. StopSync gets true only for StopSelected. Any other tag does nothing.
    switch (tag) {
    case SyncAll:
        desk_.StartSync(false, false, false);
        break;
    case CheckAll:
        desk_.StartSync(true, false, false);
        break;
    case StopAll:
        desk_.StopSync(false);
        break;
    case SyncSelected:
        desk_.StartSync(false, false, true);
        break;
    case CheckSelected:
        desk_.StartSync(true, false, true);
        break;
    case StopSelected:
        desk_.StopSync(true);
        break;
    default:
        break;
    }
}

// A refused folder brings the dialog back as the operator left it, with the reason, so that
// the folder can be corrected instead of chosen again.
void SyncPage::addFolder() {
    // One dialog for every pass, so a refused entry comes back with everything the operator typed.
    SyncFolderDialog dialog(this);
    while (prompt_.exec(dialog)) {
        const QString refused = desk_.addFolder(dialog.draft());
        // An empty string from the desk means the folder was taken.
        if (refused.isEmpty())
            return;
        prompt_.error(refused);
    }
}

void SyncPage::editFolder(QTreeWidgetItem* row) {
    if (row == nullptr)
        return;
    const QString key = row->text(KeyColumn);
    const sync::SyncDefinitions& definitions = desk_.definitions();
    const int index = definitions.FindSyncFolder(key);
    // A key the definitions no longer hold, such as a folder deleted since the last redraw, opens
    // nothing.
    if (index < 0)
        return;
    const net::TSyncDir& folder = definitions.entries().at(index);
    SyncFolderDialog dialog(this);
    dialog.setDraft(
        {folder.localDir, folder.remoteDir, folder.bCreateShortcut, definitions.shortcutsOf(key)});
    while (prompt_.exec(dialog)) {
        const QString refused = desk_.editFolder(key, dialog.draft());
        if (refused.isEmpty())
            return;
        prompt_.error(refused);
    }
}

void SyncPage::deleteFolders() {
    const QList<QTreeWidgetItem*> selected = folders_->selectedItems();
    // With nothing selected there is no question and nothing happens. Otherwise the desk gets only
    // the keys of the selected rows.
    if (selected.isEmpty() || !prompt_.ask(tx("Are you sure to delete selected items?")))
        return;
    desk_.deleteFolders(keysOf(selected, KeyColumn));
}

void SyncPage::refresh() {
    showEnabled(desk_.enabled());
    showFolders();
    showRows();
    showLogLines();
}

void SyncPage::showFolders() {
    // Keys are read before the list is cleared, so the same folders are selected again after the
    // rebuild.
    const QStringList selected = keysOf(folders_->selectedItems(), KeyColumn);
    folders_->clear();
    const QStyle* look = style();
    for (const net::TSyncDir& folder : desk_.definitions().folders()) {
        auto* row = new QTreeWidgetItem(folders_, {sync::folderName(folder.localDir),
                                                   folder.localDir, folder.remoteDir, folder.sum});
        // Checked on this machine's disk at every redraw. A missing folder is still listed, with a
        // warning icon and a tooltip.
        const bool exists = QFileInfo(folder.localDir).isDir();
        row->setIcon(FolderNameColumn, look->standardIcon(exists ? QStyle::SP_DirIcon
                                                                 : QStyle::SP_MessageBoxWarning));
        if (!exists)
            row->setToolTip(FolderNameColumn, tx("The folder does not exist on this server."));
        row->setSelected(selected.contains(folder.sum));
    }
}

void SyncPage::writeRow(QTreeWidgetItem& item, const desk::SyncRow& row) {
    item.setText(HostColumn, row.host);
    item.setText(InfoColumn, row.info);
    item.setText(StatusColumn, row.status);
    item.setText(StartedColumn, row.started);
    item.setText(EstimatedColumn, row.estimated);
    item.setToolTip(InfoColumn, row.info);
    item.setIcon(HostColumn, rowImage(row.image));
}

void SyncPage::showRows() {
    // Progress rewrites the rows about once a second: the same PCs keep their rows (and the
    // operator's selection and scroll position); other PCs get the list anew.
    const QList<desk::SyncRow>& rows = desk_.rows();
    // "Same" means the same count and the same host at each position. Rows A,B,C against A,B,C are
    // rewritten in place, while A,C,B forces a rebuild.
    bool same = clients_->topLevelItemCount() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i)
        same = clients_->topLevelItem(i)->text(HostColumn) == rows.at(i).host;
    // Selecting rows from code emits itemSelectionChanged. This flag makes clientSelectionChanged
    // ignore it until the rows are done.
    showingRows_ = true;
    if (same) {
        for (int i = 0; i < rows.size(); ++i)
            writeRow(*clients_->topLevelItem(i), rows.at(i));
    } else {
        clients_->clear();
        const QStringList selected = desk_.selectedHosts();
        for (const desk::SyncRow& row : rows) {
            auto* item = new QTreeWidgetItem(clients_);
            writeRow(*item, row);
            item->setSelected(selected.contains(row.host));
        }
    }
    showingRows_ = false;
    // Sends the rebuilt selection to the desk once, after the flag is cleared.
    if (!same)
        clientSelectionChanged(); // hosts without a row are no longer selected
}

void SyncPage::clientSelectionChanged() {
    if (showingRows_)
        return;
    QStringList hosts;
    for (int i = 0; i < clients_->topLevelItemCount(); ++i)
        if (clients_->topLevelItem(i)->isSelected())
            hosts << clients_->topLevelItem(i)->text(HostColumn);
    // Only calls the desk when the host list differs, so an unchanged selection sends nothing.
    if (hosts != desk_.selectedHosts())
        desk_.setSelectedHosts(hosts);
}

void SyncPage::showLogLines() {
    const bool shown = showLog_();
    log_->setVisible(shown);
    log_->clear();
    // With the log off, the list is hidden and also emptied.
    if (!shown)
        return;
    QList<QTreeWidgetItem*> items;
    for (const QString& line : desk_.log())
        items << new QTreeWidgetItem(QStringList{line.section(QLatin1Char('|'), 0, 0),
                                                 line.section(QLatin1Char('|'), 1, 1),
                                                 line.section(QLatin1Char('|'), 2)});
    // All rows are added in one call rather than one at a time.
    log_->addTopLevelItems(items);
}

void SyncPage::showEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{add_, delete_, analyze_, sync_, stop_, folders_})
        control->setEnabled(enabled);
}

} // namespace lanora::ui
