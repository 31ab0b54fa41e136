/*
 * A page listing shortcuts from an INI file in two views, icons and a table, switched by a stacked
 * widget. Both views share one item model and one selection model. rows_ mirrors the model row for
 * row, which is how selectedRow maps a selected model row back to its ShortcutRow. The list is
 * loaded whenever the page is shown and emptied when it is hidden. Adding and deleting go through
 * the shortcut store and are gated by the current cashier's rights. Failures are reported through
 * prompt_.error, and the whole list reloads after a success.
 */
#include "ui/shortcuts/shortcuts_page.h"

#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "platform/ini_file.h"
#include "ui/attempt.h"
#include "ui/shortcuts/shortcut_opener.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lanora::ui {

using lang::tx;
using operators::Right;

namespace {

constexpr int LargeIcon = 48;
constexpr int SmallIcon = 20;

// A globe of the web rows, drawn when the desktop's theme offers none.
QIcon drawnGlobe() {
    // The picture is drawn at the large icon size on a transparent background; the icon scales it
    // for the table.
    QPixmap picture(LargeIcon, LargeIcon);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ball(4, 4, LargeIcon - 8, LargeIcon - 8);
    // The highlight is offset up and to the left of centre, with a radius of the full ball width,
    // which shades the sphere.
    QRadialGradient sea(ball.center() - QPointF(8, 8), ball.width());
    sea.setColorAt(0, QColor(0x8f, 0xd0, 0xff));
    sea.setColorAt(1, QColor(0x1f, 0x6f, 0xc0));
    p.setBrush(sea);
    p.setPen(QPen(QColor(0x10, 0x40, 0x80), 2));
    p.drawEllipse(ball);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    // The meridian ellipse is narrowed by 30% of the width on each side.
    p.drawEllipse(ball.adjusted(ball.width() * 0.3, 0, -ball.width() * 0.3, 0));
    p.drawLine(QPointF(ball.center().x(), ball.top()), QPointF(ball.center().x(), ball.bottom()));
    for (const double at : {0.3, 0.5, 0.7}) {
        const double y = ball.top() + ball.height() * at;
        // This is half the chord of a circle at that height fraction. At 0.5 it is 0.5 of the
        // width (the full diameter); at 0.3 and 0.7 it is sqrt(0.21), about 0.458 of the width.
        const double half = std::sqrt(0.25 - (at - 0.5) * (at - 0.5)) * ball.width();
        p.drawLine(QPointF(ball.center().x() - half, y), QPointF(ball.center().x() + half, y));
    }
    return QIcon(picture);
}

QIcon webIcon() {
    return QIcon::fromTheme(QStringLiteral("applications-internet"), drawnGlobe());
}

// A desktop entry names its own icon: a theme's icon name or a picture's path.
QIcon desktopEntryIcon(const QString& path) {
    const QString name =
        platform::IniFile(path).readString(QStringLiteral("Desktop Entry"), QStringLiteral("Icon"));
    // An absolute path to a missing picture gives a null icon, so fileIcon goes on to the MIME
    // type's icons.
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

// The icon the desktop's file manager shows for the file: its entry's own, else its type's
// from the icon theme, else what the platform offers.
QIcon fileIcon(const QString& path, const QStyle& style) {
    const QFileInfo info(path);
    QIcon icon;
    // Only files with a .desktop suffix, in any case, are asked for their own icon.
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        icon = desktopEntryIcon(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // The specific MIME icon is tried first, then the generic one, each only while no icon has
    // been found.
    for (const QString& name : {type.iconName(), type.genericIconName()})
        if (icon.isNull())
            icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QFileIconProvider().icon(info);
    return icon.isNull() ? style.standardIcon(QStyle::SP_FileIcon) : icon;
}

} // namespace

void prepareInputBox(QInputDialog& box, const QString& title, const QString& label,
                     const QString& text) {
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(text);
    // Paths and web addresses are long: the operator sees them whole.
    box.resize(std::max(box.sizeHint().width(), 480), box.sizeHint().height());
}

ShortcutsPrompt shortcutsPromptBoxes(QWidget* parent) {
    ShortcutsPrompt prompt;
    prompt.ask = [parent](const QString& question) {
        return QMessageBox::question(parent, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt.error = [parent](const QString& text) {
        QMessageBox::critical(parent, tx("Error"), text);
    };
    prompt.input = [parent](const QString& title, const QString& label,
                            const QString& text) -> std::optional<QString> {
        QInputDialog box(parent);
        prepareInputBox(box, title, label, text);
        // An accepted box returns its text even when empty; only a cancel yields nullopt.
        return box.exec() == QDialog::Accepted ? std::optional(box.textValue()) : std::nullopt;
    };
    prompt.openFile = [parent](const QString& title) {
        return QFileDialog::getOpenFileName(parent, title);
    };
    // Whether the target opened is passed straight on from OpenShortcut.
    prompt.open = [](const QString& target) { return OpenShortcut(target); };
    return prompt;
}

ShortcutsPage::ShortcutsPage(QString iniPath, std::function<const operators::TCashier*()> cashier,
                             QWidget* parent)
    : QWidget(parent), shortcuts_(std::move(iniPath)), cashier_(std::move(cashier)),
      prompt_(shortcutsPromptBoxes(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    www_ = bar->addAction(webIcon(), tx("WWW"), this, &ShortcutsPage::AddWeb);
    new_ = bar->addAction(style()->standardIcon(QStyle::SP_FileIcon), tx("New Shortcut"), this,
                          &ShortcutsPage::NewShortcut);
    delete_ = bar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), tx("Delete Shortcut"),
                             this, &ShortcutsPage::DeleteShortcut);
    bar->addSeparator();
    run_ = bar->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tx("Run"), this,
                          &ShortcutsPage::Run);
    layout->addWidget(bar);

    model_.setColumnCount(ColumnCount);
    model_.setHorizontalHeaderLabels({tx("Description"), tx("Target")});
    // The icon view is added first and so is the stack's current view until setView changes it.
    stack_ = new QStackedWidget(this);
    icons_ = new QListView(stack_);
    icons_->setObjectName(QStringLiteral("lstShortcuts"));
    icons_->setViewMode(QListView::IconMode);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWordWrap(true);
    icons_->setIconSize(QSize(LargeIcon, LargeIcon));
    // Wide enough for most of a web address; the tool tip has all of it.
    icons_->setGridSize(QSize(LargeIcon + 112, LargeIcon + 44));
    icons_->setModel(&model_);
    details_ = new QTableView(stack_);
    details_->setModel(&model_);
    details_->setIconSize(QSize(SmallIcon, SmallIcon));
    details_->verticalHeader()->hide();
    details_->horizontalHeader()->setStretchLastSection(true);
    details_->setColumnWidth(CaptionColumn, 300);
    details_->setWordWrap(false);
    // The icon view takes over the table's selection model, so a selection in either view shows in
    // both and selectedRow needs to read only one model.
    icons_->setSelectionModel(details_->selectionModel());
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::doubleClicked, this, &ShortcutsPage::Run);
    }
    stack_->addWidget(icons_);
    stack_->addWidget(details_);
    layout->addWidget(stack_, 1);
    // Only the shared selection model is watched, which covers both views.
    connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ShortcutsPage::selectionChanged);
    applyRights();
    // With the list still empty, this leaves Run and Delete disabled.
    selectionChanged();
}

void ShortcutsPage::setView(bool detailed, bool grid) {
    // The view the operator was in gives its focus to the other.
    const bool focused = lstShortcuts().hasFocus();
    stack_->setCurrentWidget(detailed ? static_cast<QWidget*>(details_) : icons_);
    details_->setShowGrid(grid);
    if (focused)
        lstShortcuts().setFocus();
}

QAbstractItemView& ShortcutsPage::lstShortcuts() {
    // Returns whichever view the stack currently shows.
    return stack_->currentWidget() == details_ ? static_cast<QAbstractItemView&>(*details_)
                                               : *icons_;
}

void ShortcutsPage::LoadShortcuts() {
    clearList();
    rows_ = shortcuts_.LoadShortcuts();
    const QIcon web = webIcon();
    for (const desk::ShortcutRow& row : rows_) {
        // Web rows share one icon; each other row looks up its file's icon.
        auto* caption =
            new QStandardItem(row.isWeb() ? web : fileIcon(row.target, *style()), row.caption);
        auto* target = new QStandardItem(row.target);
        // Both cells carry the full target as their tool tip, since the icon grid cuts long
        // addresses.
        for (QStandardItem* item : {caption, target})
            item->setToolTip(row.target);
        model_.appendRow({caption, target});
    }
}

void ShortcutsPage::clearList() {
    // Emptying the list also re-evaluates the actions, which disables Run and Delete.
    model_.removeRows(0, model_.rowCount());
    rows_.clear();
    selectionChanged();
}

int ShortcutsPage::rowOf(const QString& caption) const {
    // The first row with the caption wins when captions repeat; -1 when none matches.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).caption == caption)
            return i;
    return -1;
}

void ShortcutsPage::selectRow(int row) {
    // Selecting the caption cell with the Rows flag selects the whole row in both views.
    details_->selectionModel()->select(model_.index(row, CaptionColumn),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
    // The current index follows the row without changing the selection just made.
    details_->selectionModel()->setCurrentIndex(model_.index(row, CaptionColumn),
                                                QItemSelectionModel::NoUpdate);
}

const desk::ShortcutRow* ShortcutsPage::selectedRow() const {
    const QModelIndexList selected = details_->selectionModel()->selectedRows();
    // A selected model row that rows_ does not hold yields null rather than an out-of-range
    // access.
    if (selected.isEmpty() || selected.front().row() >= rows_.size())
        return nullptr;
    return &rows_.at(selected.front().row());
}

bool ShortcutsPage::denied(Right right) const {
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    // Without a cashier callback, or when it returns null, nothing is denied, and an administrator
    // is never denied.
    return cashier && !cashier->Admin() && cashier->Denied(right);
}

// "WWW" adds a shortcut as much as "New Shortcut" does: one right governs both.
void ShortcutsPage::applyRights() {
    // Both adding actions follow the same right.
    const bool mayAdd = !denied(Right::NewShortcut);
    new_->setEnabled(mayAdd);
    www_->setEnabled(mayAdd);
    selectionChanged();
}

// The right to delete is asked again on every selection.
void ShortcutsPage::selectionChanged() {
    const bool selected = selectedRow() != nullptr;
    run_->setEnabled(selected);
    // Delete needs both a selection and the right; Run needs only the selection.
    delete_->setEnabled(selected && !denied(Right::DeleteShortcut));
}

void ShortcutsPage::add(const QString& description, const QString& path) {
    // The list reloads only when attempt reports success; on failure the error goes through
    // prompt_.error and the list is left as it was.
    if (attempt(prompt_.error, [&] { shortcuts_.AddShortcut(description, path); }))
        LoadShortcuts();
}

void ShortcutsPage::NewShortcut() {
    // The right is checked again here, as the action may be triggered while its button shows an
    // older state.
    if (denied(Right::NewShortcut))
        return;
    const QString file = prompt_.openFile(tx("New Shortcut"));
    // An empty path means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    // The description is proposed from the chosen file; cancelling the input adds nothing.
    if (const auto description = prompt_.input(tx("Add Shortcut"), tx("Enter description"),
                                               desk::proposedDescription(file)))
        add(*description, file);
}

void ShortcutsPage::AddWeb() {
    if (denied(Right::NewShortcut))
        return;
    if (const auto address =
            prompt_.input(tx("Add Shortcut"), tx("Enter description"), QStringLiteral("http://")))
        add(*address, {});
}

void ShortcutsPage::DeleteShortcut() {
    const desk::ShortcutRow* row = selectedRow();
    // Nothing happens without a selection, without the right, or unless the operator answers Yes.
    if (!row || denied(Right::DeleteShortcut) ||
        !prompt_.ask(tx("Are you sure to delete selected items?")))
        return;
    // row points into rows_, which the reload replaces; the copy keeps the removed row independent
    // of that list.
    const desk::ShortcutRow gone = *row;
    if (attempt(prompt_.error, [&] { shortcuts_.RemoveShortcut(gone); }))
        LoadShortcuts();
}

// A target that nothing on this PC opens is passed over without a word.
void ShortcutsPage::Run() {
    if (const desk::ShortcutRow* row = selectedRow())
        prompt_.open(row->target);
}

void ShortcutsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing reloads from the INI file, so changes made elsewhere appear.
    LoadShortcuts();
}

void ShortcutsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While hidden, the page keeps neither model rows nor rows_.
    clearList();
}

} // namespace lanora::ui
