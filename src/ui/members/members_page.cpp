/*
 * Shows every member (and tickets when that setting is on) as one name per row. The member in the
 * current row is shown in an information form, with a history tab and a visited-pages tab beside
 * it. state_ moves from Browse to Edit when the form reports a change, and to Insert when NewUser
 * appends a blank row. Before a command or a row change runs, UpdateTable stores or drops that
 * pending row and returns false, so the caller rebuilds the list with fill. fill sets filling_
 * while it rebuilds so that selection signals are ignored, then display reloads current_ from the
 * database and applyRights re-enables the controls.
 */
#include "ui/members/members_page.h"

#include "db/database.h"
#include "db/name_key.h"
#include "desk/server_runtime.h"
#include "desk/time_dialogs.h"
#include "lang/translation_table.h"
#include "net/enums.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/vorn_client.h"
#include "ui/dialog_add_time.h"
#include "ui/members/member_dialogs.h"
#include "ui/translate_form.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;
using operators::Right;

namespace {

// Compared with a MemberError's message to choose a warning instead of an error box.
const QString AlreadyExists = QStringLiteral("Username already exists");
const QString EmptyNameOrPassword = QStringLiteral("Username or password field must not be empty.");
const QString PictureFilter = QStringLiteral(
    "All Files (*.jpg *.jpeg *.png *.bmp);;Jpeg files (*.jpg *.jpeg);;PNG files (*.png);;"
    "Bitmap files (*.bmp)");

// Running, running-variant and paused all count as a session in progress; a null client counts as
// none.
bool sessionRunning(const sessions::TVornClient* client) {
    using enum net::TClientState;
    return client && (client->Status() == csRunning || client->Status() == csRunningVariant ||
                      client->Status() == csPaused);
}

// The view shows whole rows, never edits, and hides row numbers; each row is the font height plus
// 8 pixels. The view does not own the model it is given.
QTableView* readOnlyGrid(QAbstractItemModel& model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(&model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->setWordWrap(false);
    view->horizontalHeader()->setMinimumSectionSize(60);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

} // namespace

// These initializers follow the header's declaration order: names_, history_ and visited_ are
// built before the views on them, and tabs_ is built before info_ and the views placed in it.
MembersPage::MembersPage(desk::ServerRuntime& runtime,
                         std::function<const operators::TCashier*()> cashier, QWidget* parent)
    : QWidget(parent), runtime_(runtime), cashier_(std::move(cashier)),
      prompt_(memberPromptBoxes(this)),
      history_(runtime.database(), [this](double amount) { return money(amount); }),
      search_(new QLineEdit(this)), tickets_(new QCheckBox(QStringLiteral("Ticket"), this)),
      advanced_(new QPushButton(QStringLiteral("Advanced..."), this)),
      grid_(readOnlyGrid(names_, this)), records_(new QLabel(this)),
      new_(new QPushButton(QStringLiteral("New User"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)),
      apply_(new QPushButton(QStringLiteral("Apply"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      prior_(new QPushButton(QStringLiteral("Prior"), this)),
      next_(new QPushButton(QStringLiteral("Next"), this)),
      addTime_(new QPushButton(QStringLiteral("+ / -"), this)),
      collect_(new QPushButton(QStringLiteral("Collect"), this)), tabs_(new QTabWidget(this)),
      info_(new MemberInfo([this](double amount) { return money(amount); }, tabs_)),
      historyView_(readOnlyGrid(history_, tabs_)), visitedView_(readOnlyGrid(visited_, tabs_)) {
    setObjectName(QStringLiteral("tabMembers"));
    names_.setHorizontalHeaderLabels({QStringLiteral("Username")});
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setMinimumWidth(180);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    // The box starts from the stored setting, and ShowTickets writes it back.
    tickets_->setChecked(runtime_.settingsStore().view().ShowTickets);
    tabs_->addTab(info_, QStringLiteral("User Information"));
    tabs_->addTab(historyView_, QStringLiteral("History"));
    // The description column takes the spare width instead of the last column.
    historyView_->horizontalHeader()->setStretchLastSection(false);
    historyView_->horizontalHeader()->setSectionResizeMode(MemberHistory::DescriptionColumn,
                                                           QHeaderView::Stretch);

    tabs_->addTab(visitedView_, QStringLiteral("WWW"));
    QFont bold = records_->font();
    bold.setBold(true);
    records_->setFont(bold);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(tickets_);
    findRow->addStretch();
    findRow->addWidget(advanced_);
    auto* left = new QVBoxLayout;
    left->addWidget(search_);
    left->addLayout(findRow);
    left->addWidget(grid_, 1);
    left->addWidget(records_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {new_, delete_, apply_, cancel_, prior_, next_})
        buttons->addWidget(b);
    buttons->addSpacing(24);
    buttons->addWidget(addTime_);
    buttons->addWidget(collect_);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addWidget(tabs_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Each change of current row goes through rowChanged, so a pending edit is stored before
    // another member is shown.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChanged(current.row()); });
    connect(search_, &QLineEdit::textChanged, this, &MembersPage::Search);
    connect(tickets_, &QCheckBox::clicked, this, &MembersPage::ShowTickets);
    connect(advanced_, &QPushButton::clicked, this, &MembersPage::AdvancedSearch);
    connect(new_, &QPushButton::clicked, this, &MembersPage::NewUser);
    connect(delete_, &QPushButton::clicked, this, &MembersPage::Delete);
    connect(apply_, &QPushButton::clicked, this, &MembersPage::Apply);
    connect(cancel_, &QPushButton::clicked, this, &MembersPage::Cancel);
    connect(prior_, &QPushButton::clicked, this, &MembersPage::Prior);
    connect(next_, &QPushButton::clicked, this, &MembersPage::Next);
    connect(addTime_, &QPushButton::clicked, this, &MembersPage::AddTime);
    connect(collect_, &QPushButton::clicked, this, &MembersPage::Collect);
    connect(info_, &MemberInfo::edited, this, &MembersPage::edited);
    connect(info_, &MemberInfo::nameLeft, this, &MembersPage::nameLeft);
    PictureBox& picture = info_->picture();
    connect(&picture, &PictureBox::selectRequested, this, &MembersPage::SelectPicture);
    connect(&picture.removeAction(), &QAction::triggered, this, &MembersPage::RemovePicture);
    connect(&picture.exportAction(), &QAction::triggered, this, &MembersPage::ExportPicture);
    // Rights are applied before the first display so that the buttons already match the cashier.
    TranslateForm(this);
    applyRights();
}

// Amounts in the form and the history use the hub's currency.
QString MembersPage::money(double amount) const {
    return sessions::FormatMoney(amount, runtime_.hub().Currency());
}

// Denied only for a cashier who is present, is not an admin and lacks the right; no callback or a
// null cashier denies nothing.
bool MembersPage::denied(Right right) const {
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    return cashier && !cashier->Admin() && cashier->Denied(right);
}

// Empty in Insert, because the new row is not stored yet.
QString MembersPage::storedMember() const {
    return state_ != State::Insert && current_ ? current_->UserName : QString();
}

QString MembersPage::currentMember() const {
    // A hidden page has its table closed: no member is current then.
    return isVisible() ? storedMember() : QString();
}

bool MembersPage::historyShown() const {
    return tabs_->isTabVisible(tabs_->indexOf(historyView_));
}

bool MembersPage::visitedShown() const {
    return tabs_->isTabVisible(tabs_->indexOf(visitedView_));
}

// The list is read again on each show and stays on the member who was current.
void MembersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fill(storedMember());
}

// A pending edit is stored, or a new row without a name is dropped, before the models let go of
// their data.
void MembersPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTable();
    history_.close();
    visited_.close();
}

void MembersPage::refresh() {
    UpdateTable();
    fill(storedMember());
}

// ---- rows -------------------------------------------------------------------------------------

int MembersPage::rowOf(const QString& name) const {
    // Exact text match on the first row that has it; -1 when no row does. Search matches by name
    // key instead.
    for (int row = 0; row < names_.rowCount(); ++row)
        if (names_.item(row)->text() == name)
            return row;
    return -1;
}

void MembersPage::select(int row) {
    // Out-of-range rows are ignored, so Prior on the first row and Next on the last do nothing.
    if (row >= 0 && row < names_.rowCount())
        grid_->setCurrentIndex(names_.index(row, 0));
}

// fill sets Browse without storing anything, so callers run UpdateTable first. If the name is
// absent (deleted, or empty), row 0 is selected. With no rows, select does nothing and display
// shows an empty form.
void MembersPage::fill(const QString& name) {
    const QList<desk::Member> rows =
        desk::listMembers(runtime_.database(), runtime_.settingsStore().view().ShowTickets);
    // Guards rowChanged while the rows are cleared, appended and selected.
    filling_ = true;
    names_.removeRows(0, names_.rowCount());
    for (const desk::Member& m : rows) {
        auto* cell = new QStandardItem(m.UserName);
        cell->setEditable(false);
        names_.appendRow(cell);
    }
    const int row = rowOf(name);
    select(row >= 0 ? row : 0);
    filling_ = false;
    records_->setText(QStringLiteral("%1: %2").arg(tx("Records")).arg(rows.size()));
    // Browse is set before display so that applyRights sees it.
    state_ = State::Browse;
    display();
}

void MembersPage::rowChanged(int row) {
    if (filling_)
        return;
    // The name is taken before UpdateTable, because storing or dropping a row refills the list and
    // row numbers can shift. For example, a dropped new row at the end disappears, so fill finds
    // the target again by name.
    const QString target =
        row >= 0 && row < names_.rowCount() ? names_.item(row)->text() : QString();
    if (!UpdateTable())
        fill(target);
    else
        display();
}

void MembersPage::display() {
    const QModelIndex at = grid_->currentIndex();
    const QString name = at.isValid() ? names_.item(at.row())->text() : QString();
    // The member is read from the database again; if the row was deleted elsewhere, the form is
    // blanked like a new row.
    current_ = name.isEmpty() ? std::nullopt : desk::findMember(runtime_.database(), name);
    info_->markNameEditing(false);
    if (!current_) {
        info_->displayNew(desk::Member{});
        history_.close();
        visited_.close();
        applyRights();
        return;
    }
    const bool urlLog = runtime_.settingsStore().view().URLLogActive;
    // The WWW tab exists only while URL logging is active.
    tabs_->setTabVisible(tabs_->indexOf(visitedView_), urlLog);
    if (urlLog)
        visited_.load(runtime_.home(), name);
    else
        visited_.close();
    const QString created =
        current_->CreateDate > 0
            ? QLocale().toString(platform::toQDateTime(current_->CreateDate).date(),
                                 QLocale::ShortFormat)
            : tx("N/A");
    // The running flag comes from the hub's client for that user; no client means not running.
    info_->display(*current_, sessionRunning(runtime_.hub().VornClients().GetFromUser(name)),
                   created);
    history_.load(name);
    historyView_->resizeColumnsToContents();

    // A picture whose stored bytes do not decode is cleared in the database. A failure to clear it
    // is ignored, because the box is empty either way.
    const QByteArray stored = desk::memberPicture(runtime_.database(), name);
    const QImage picture = decodePicture(stored);
    info_->picture().showPicture(picture);
    if (!stored.isEmpty() && picture.isNull()) {
        // What cannot be shown is dropped, so that the box offers a new one.
        try {
            desk::setMemberPicture(runtime_.database(), name, {});
        } catch (const std::exception&) {
        }
    }
    applyRights();
}

// Delete stays enabled in Insert so that it can drop the new row. +/-, Collect and picture
// selection need a stored row. Apply and Cancel work only while something is pending. Non-admins
// whose MemberHistory window is hidden lose the History tab.
void MembersPage::applyRights() {
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    const bool stored = state_ != State::Insert && current_.has_value();
    new_->setEnabled(!denied(Right::AddNewMember));
    delete_->setEnabled(!denied(Right::DeleteMember) && (stored || state_ == State::Insert));
    addTime_->setEnabled(!denied(Right::MemberAddTime) && stored);
    collect_->setEnabled(!denied(Right::Collect) && stored);
    apply_->setEnabled(state_ != State::Browse);
    cancel_->setEnabled(state_ != State::Browse);
    const bool historyHidden =
        cashier && !cashier->Admin() && cashier->Hidden(operators::Window::MemberHistory);
    tabs_->setTabVisible(tabs_->indexOf(historyView_), !historyHidden);
    info_->applyRights(cashier, state_ == State::Insert);
    info_->picture().selectAction().setEnabled(stored);
}

// ---- editing ----------------------------------------------------------------------------------

void MembersPage::edited() {
    // Only the first change from Browse on a stored member switches state. Edits in Insert stay
    // Insert, and edits on a blank form are ignored.
    if (state_ == State::Browse && current_) {
        state_ = State::Edit;
        applyRights();
    }
}

// Names are compared by name key, so names with the same key clash. Any matching row counts,
// except the current member's own row while editing it.
bool MembersPage::nameTaken(const QString& name) const {
    const QList<QSqlRecord> rows = runtime_.database().rows(
        QStringLiteral("Select DUserName from Customers where DNameKey = :K"),
        {{QStringLiteral("K"), db::nameKey(name)}});
    for (const QSqlRecord& row : rows)
        if (state_ == State::Insert || !current_ || row.value(0).toString() != current_->UserName)
            return true;
    return false;
}

void MembersPage::nameLeft() {
    info_->markNameEditing(false);
    if (state_ == State::Browse || info_->typedName().isEmpty())
        return;
    if (nameTaken(info_->typedName())) {
        prompt_.warn(tx("Username already exists"));
        // A clashing name throws the whole entry away: a new row returns to the member selected
        // before it, and an edit goes back to the stored values.
        cancelRow();
    }
}

void MembersPage::post() {
    db::Database& db = runtime_.database();
    // Inside one transaction, addMember and then the extra fields from changes; commit is reached
    // only when both calls return.
    if (state_ == State::Insert) {
        db::Database::Transaction insert(db);
        desk::addMember(db, runtime_.clock(), runtime_.settingsStore().server().DefaultPrepaid,
                        info_->newMember());
        // The row is looked up by the typed name to get its stored UserName.
        if (const auto stored = desk::findMember(db, info_->typedName()))
            desk::applyMemberEdit(db, stored->UserName, info_->changes(*stored, false));
        insert.commit();
        return;
    }
    const desk::MemberEdit edit = info_->changes(*current_);
    // The boxes follow the rights; this holds when a box was changed before they did.
    const desk::EditRights needs = desk::editRights(edit);
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    // With no cashier, every change counts as an admin's.
    const bool admin = !cashier || cashier->Admin();
    if ((needs.admin && !admin) || std::any_of(needs.rights.begin(), needs.rights.end(),
                                               [this](Right right) { return denied(right); }))
        throw desk::MemberError(QStringLiteral("You are not allowed to change this member"));
    desk::applyMemberEdit(db, current_->UserName, edit);
}

void MembersPage::cancelRow() {
    // Browse is set before refilling or redisplaying so that applyRights sees it. An Edit reloads
    // the stored values and discards what was typed.
    const State was = state_;
    state_ = State::Browse;
    if (was == State::Insert)
        fill(beforeInsert_);
    else
        display();
}

// True only in Browse, where nothing changed. Otherwise the state always ends in Browse and the
// result is false, whether the row was stored, failed with a message, or was dropped. A failed
// row's typed values are lost.
bool MembersPage::UpdateTable() {
    if (state_ == State::Browse)
        return true;
    if (state_ == State::Insert && info_->typedName().isEmpty()) {
        state_ = State::Browse; // a new row without a name is not kept
        return false;
    }
    try {
        post();
    } catch (const desk::MemberError& e) {
        // The row is given up, but not without saying why.
        e.message() == AlreadyExists ? prompt_.warn(tx("Username already exists"))
                                     : prompt_.error(lang::Translate(e.message()));
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
    }
    state_ = State::Browse;
    return false;
}

// A pending row is stored first. The blank row is appended under filling_ so rowChanged does not
// treat it as a move, and current_ is reset so storedMember is empty.
void MembersPage::NewUser() {
    if (!UpdateTable())
        fill(storedMember());
    if (denied(Right::AddNewMember))
        return;
    // Where cancelRow returns if the new row is dropped.
    beforeInsert_ = storedMember();
    filling_ = true;
    auto* row = new QStandardItem;
    row->setEditable(false);
    names_.appendRow(row);
    select(names_.rowCount() - 1);
    filling_ = false;
    state_ = State::Insert;
    current_.reset();
    desk::Member defaults;
    defaults.Active = true;
    // Default prepaid makes new members custom-priced; otherwise they are standard-priced.
    defaults.PriceType =
        runtime_.settingsStore().server().DefaultPrepaid ? net::poCustom : net::poStandard;
    info_->displayNew(defaults);
    history_.close();
    visited_.close();
    applyRights();
    info_->userName().setFocus();
    info_->markNameEditing(true);
}

bool MembersPage::Apply() {
    if (state_ == State::Browse) {
        applyRights();
        return true;
    }
    // A name is always required; a password is required only for a new member.
    if (info_->typedName().isEmpty() ||
        (state_ == State::Insert && info_->typedPassword().isEmpty())) {
        prompt_.error(lang::Translate(EmptyNameOrPassword));
        return false;
    }
    // Taken before post, so fill can select the stored row after the form is redisplayed.
    const QString name = info_->typedName();
    try {
        post();
    } catch (const desk::MemberError& e) {
        e.message() == AlreadyExists ? prompt_.warn(tx("Username already exists"))
                                     : prompt_.error(lang::Translate(e.message()));
        // On failure the row is given up, as in UpdateTable.
        cancelRow();
        return false;
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
        cancelRow();
        return false;
    }
    fill(name);
    return true;
}

void MembersPage::Cancel() {
    if (state_ != State::Browse)
        cancelRow();
}

void MembersPage::Delete() {
    if (state_ == State::Insert) {
        cancelRow();
        return;
    }
    if (!current_ || denied(Right::DeleteMember))
        return;
    // The dialog asks before anything is removed.
    const QString question = tx("Are you sure to delete selected record?") + QLatin1Char('\n') +
                             tx("The member's history stays in the transaction records.");
    if (!prompt_.ask(question))
        return;
    const QString name = current_->UserName;
    const int row = rowOf(name);
    // The selection goes to the next row, otherwise the previous one. For example, with a, b, c
    // and c deleted (row 2), row 3 is past the end, so b is chosen.
    const QString neighbour = row + 1 < names_.rowCount() ? names_.item(row + 1)->text()
                              : row > 0                   ? names_.item(row - 1)->text()
                                                          : QString();
    state_ = State::Browse;
    // A failed delete shows its message, and the list is still read again.
    refused([&] { desk::deleteMember(runtime_.database(), name); });
    fill(neighbour);
}

void MembersPage::Prior() {
    // With no current row, currentIndex().row() is -1, so Next selects row 0 and Prior does
    // nothing.
    select(grid_->currentIndex().row() - 1);
}

void MembersPage::Next() {
    select(grid_->currentIndex().row() + 1);
}

// ---- finding ----------------------------------------------------------------------------------

void MembersPage::Search(const QString& text) {
    // An empty or blank search leaves the selection as it is; so does a search with no match.
    const QString key = db::nameKey(text.trimmed());
    if (key.isEmpty())
        return;
    for (int row = 0; row < names_.rowCount(); ++row) {
        // The first row in list order whose key starts with the typed key wins.
        if (db::nameKey(names_.item(row)->text()).startsWith(key)) {
            select(row);
            return;
        }
    }
}

void MembersPage::ShowTickets(bool on) {
    // The setting is saved first, because fill reads it when it lists the members.
    runtime_.settingsStore().SetShowTickets(on);
    UpdateTable();
    fill(storedMember());
}

void MembersPage::AdvancedSearch() {
    AdvancedSearchDialog dialog(this);
    if (!prompt_.exec(dialog))
        return;
    const desk::MemberSearch search = dialog.search();
    // All four fields blank means no search.
    if (search.UserName.trimmed().isEmpty() && search.LastName.trimmed().isEmpty() &&
        search.FirstName.trimmed().isEmpty() && search.Email.trimmed().isEmpty())
        return;
    const QList<desk::Member> found = desk::searchMembers(runtime_.database(), search);
    // Only the first result is used, and only if it is in the list (for example a ticket while
    // tickets are hidden); otherwise "Record not found!".
    const int row = found.isEmpty() ? -1 : rowOf(found.first().UserName);
    if (row < 0) {
        prompt_.inform(tx("Record not found!"));
        return;
    }
    select(row);
}

// ---- time and money ---------------------------------------------------------------------------

bool MembersPage::refused(const std::function<void()>& operation) {
    try {
        operation();
        return false;
    } catch (const desk::MemberError& e) {
        prompt_.error(lang::Translate(e.message()));
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
    }
    return true;
}

void MembersPage::AddTime() {
    if (!UpdateTable())
        fill(storedMember());
    if (!current_ || current_->UserName.isEmpty() || denied(Right::MemberAddTime))
        return;
    const settings::ServerSettings& server = runtime_.settingsStore().server();
    const desk::AddTimeForm form = desk::memberAddTimeForm(
        *current_, server.HourPrice, desk::dayPercent(runtime_), server.RoundBy);
    AddTimeDialog dialog(form, runtime_.tariffs().Prepaids(), current_->UserName, prompt_.error,
                         this);
    if (!prompt_.exec(dialog))
        return;
    // A package brings its minutes with the bonus and its cost as both price and payment.
    const desk::TimeAnswer& answer = dialog.answer();
    refused([&] {
        // Minutes are cut to whole minutes by the int conversion.
        desk::AddMemberTime(runtime_, current_->UserName, int(answer.minutes), answer.total,
                            answer.amount);
    });
    // The member is read again so the form shows the new balance.
    display();
}

void MembersPage::Collect() {
    if (!UpdateTable())
        fill(storedMember());
    if (!current_ || denied(Right::Collect))
        return;
    // The dialog starts from the member's current debt.
    CollectDialog dialog(current_->UserName, current_->Debt, this);
    if (!prompt_.exec(dialog))
        return;
    refused([&] {
        desk::CollectDebt(runtime_.database(), runtime_.journal(), current_->UserName,
                          dialog.amount());
    });
    display();
}

// ---- pictures ---------------------------------------------------------------------------------

void MembersPage::SelectPicture() {
    // A picture needs a stored member, not a new row.
    if (state_ == State::Insert || !current_)
        return;
    const QString file = prompt_.openFile(tx("Select Picture"), PictureFilter);
    const QByteArray jpeg = file.isEmpty() ? QByteArray() : pictureForBox(file);
    if (jpeg.isEmpty())
        return; // no choice, or no picture of the kinds taken
    // The box changes only after the picture is stored.
    if (!refused([&] { desk::setMemberPicture(runtime_.database(), current_->UserName, jpeg); }))
        info_->picture().showPicture(decodePicture(jpeg));
}

// Storage errors are swallowed here.
void MembersPage::RemovePicture() {
    if (!current_)
        return;
    try {
        desk::setMemberPicture(runtime_.database(), current_->UserName, {});
    } catch (const std::exception&) {
        // Nothing to undo: the box shows no picture either way.
    }
    info_->picture().showPicture({});
}

void MembersPage::ExportPicture() {
    if (!current_)
        return;
    const QString name = current_->UserName;
    QString proposed = name + QStringLiteral(".jpg");
    // The slash is replaced so a name cannot turn the proposed file into a subfolder of the home
    // root.
    proposed.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString file = prompt_.saveFile(tx("Export Picture"), QStringLiteral("JPEG File (*.jpg)"),
                                          QDir(runtime_.home().root()).filePath(proposed));
    // The operator may have moved on while the dialog was open.
    if (file.isEmpty() || storedMember() != name)
        return;
    QFile out(file);
    // The stored bytes are written unchanged; an open or write failure shows the file's error.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(desk::memberPicture(runtime_.database(), name)) < 0)
        prompt_.error(out.errorString());
}

} // namespace lanora::ui
