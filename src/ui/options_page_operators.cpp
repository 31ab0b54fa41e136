/*
 * Builds the "Operators" options page as three tabs, each a widget that reads and writes the
 * operator store behind c_.runtime.cashiers() directly. OperatorsTab lists the accounts and edits
 * the selected one in a form below the list. AdministratorTab edits the administrator account, and
 * LevelsTab lists the levels and opens LevelEditor to add or change them. No tab loads itself on
 * construction: the page's load callback calls refresh() on all three, and each action that
 * changes the store ends with a refresh of its own tab.
 */
#include "ui/options_page_operators.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/operator_texts.h"
#include "ui/options_level_editor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using operators::EditOutcome;
namespace texts = operators::texts;

using lang::tx;

// Both helpers give the widget a fixed object name. lineEdit also adds the box as a form row under
// the translated caption and masks the input when secret is true.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(tx(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* lineEdit(QFormLayout* form, QWidget* parent, const char* name, const char* caption,
                    bool secret = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    form->addRow(tx(caption), edit);
    return edit;
}

// The list of accounts and the tab "Information" of the selected one.
class OperatorsTab : public QWidget {
public:
    OperatorsTab(OptionsContext& c, QWidget* parent) : QWidget(parent), c_(c) {
        auto* layout = new QVBoxLayout(this);
        count_ = new QLabel(this);
        count_->setObjectName(QStringLiteral("OperatorCount"));
        list_ = new QTreeWidget(this);
        list_->setObjectName(QStringLiteral("lstOps"));
        list_->setHeaderLabels(
            {tx("Username"), tx("Last Name"), tx("First Name"), tx("Email"), tx("Operator Level")});
        list_->setRootIsDecorated(false);
        auto* buttons = new QHBoxLayout;
        auto* add = button(this, "AddOperator", "Add");
        auto* remove = button(this, "RemoveOperator", "Remove");
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        layout->addWidget(count_);
        layout->addWidget(list_);
        layout->addLayout(buttons);

        // The edit form sits in its own tab widget below the list and the account buttons. Both
        // secret boxes show "(unchanged)" while empty, since showAccount never fills them.
        auto* info = new QTabWidget(this);
        auto* page = new QWidget(info);
        auto* form = new QFormLayout(page);
        username_ = lineEdit(form, page, "InfoUsername", "Username");
        password_ = lineEdit(form, page, "InfoPassword", "Password", true);
        password_->setPlaceholderText(tx("(unchanged)"));
        first_ = lineEdit(form, page, "InfoFirstName", "First Name");
        last_ = lineEdit(form, page, "InfoLastName", "Last Name");
        hint_ = lineEdit(form, page, "InfoHintQuestion", "Hint Question");
        answer_ = lineEdit(form, page, "InfoHintAnswer", "Hint Answer", true);
        answer_->setPlaceholderText(tx("(unchanged)"));
        email_ = lineEdit(form, page, "InfoEmail", "Email");
        level_ = new QComboBox(page);
        level_->setObjectName(QStringLiteral("InfoLevel"));
        form->addRow(tx("Operator Level"), level_);
        auto* row = new QHBoxLayout;
        apply_ = button(page, "ApplyOperator", "Apply Changes");
        auto* cancel = button(page, "CancelOperator", "Cancel");
        row->addWidget(apply_);
        row->addWidget(cancel);
        form->addRow(row);
        info->addTab(page, tx("Information"));
        layout->addWidget(info);

        connect(add, &QPushButton::clicked, this, [this] { addOperator(); });
        connect(remove, &QPushButton::clicked, this, [this] { removeOperator(); });
        connect(apply_, &QPushButton::clicked, this, [this] { applyChanges(); });
        // Cancel reloads the form from the store and drops the edits, but only while a list row is
        // selected. The account it reloads is the one the user name box currently names.
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (list_->currentItem())
                showAccount(username_->text());
        });
        // Selecting a row fills the form with that account. Losing the selection passes an empty
        // name, which clears the form.
        connect(list_, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item) { showAccount(item ? item->text(0) : QString()); });
        // Apply is enabled by the first user edit of any box or level choice. setText does not
        // emit textEdited, so showAccount filling the form leaves Apply disabled.
        for (QLineEdit* e : {username_, password_, first_, last_, hint_, answer_, email_})
            connect(e, &QLineEdit::textEdited, this, [this] { apply_->setEnabled(true); });
        connect(level_, &QComboBox::activated, this, [this] { apply_->setEnabled(true); });
    }

    void refresh() {
        operators::CashierStore& store = c_.runtime.cashiers();
        // Blocking the list's signals keeps clear() and the new rows from firing
        // currentItemChanged once per change. The form is instead cleared once by showAccount({})
        // at the end.
        const QSignalBlocker block(list_);
        list_->clear();
        // Names for which GetCashier returns nothing are skipped, so the list can hold fewer rows
        // than GetCashierList has names.
        for (const QString& name : store.GetCashierList())
            if (const auto cashier = store.GetCashier(name))
                new QTreeWidgetItem(list_,
                                    {cashier->Username(), cashier->LastName(), cashier->FirstName(),
                                     cashier->Email(), cashier->Level()});
        count_->setText(
            QStringLiteral("%1: %2").arg(tx("Operators")).arg(store.CashierCount() - 1));
        showAccount({});
    }

private:
    void showAccount(const QString& name) {
        operators::CashierStore& store = c_.runtime.cashiers();
        // An empty name skips the lookup and clears every box, and so does a name the store does
        // not find.
        const auto cashier = name.isEmpty() ? nullptr : store.GetCashier(name);
        username_->setText(cashier ? cashier->Username() : QString());
        first_->setText(cashier ? cashier->FirstName() : QString());
        last_->setText(cashier ? cashier->LastName() : QString());
        hint_->setText(cashier ? cashier->HintQuestion() : QString());
        email_->setText(cashier ? cashier->Email() : QString());
        // Secrets are kept only as hashes: the boxes stay empty and an empty box keeps them.
        password_->clear();
        answer_->clear();
        // The level box is emptied and refilled only for a found account, so a cleared form offers
        // no level. If the account's level is not among OpLevels, findText gives -1 and the box
        // shows no selection.
        level_->clear();
        if (cashier) {
            level_->addItems(store.OpLevels());
            level_->setCurrentIndex(level_->findText(cashier->Level()));
        }
        apply_->setEnabled(false);
    }

    // Runs the add dialog and, only when it is accepted, copies every field into a TCashier and
    // hands it to AddOperator. Only the Duplicate outcome is reported, and the list is refreshed
    // after every accepted dialog.
    void addOperator() {
        operators::CashierStore& store = c_.runtime.cashiers();
        OperatorEditor editor(store.OpLevels(), this);
        if (!c_.prompts.exec(editor))
            return;
        operators::TCashier typed(store);
        typed.setUsername(editor.field("Username"));
        typed.setPassword(editor.field("Password"));
        typed.setLastName(editor.field("LastName"));
        typed.setFirstName(editor.field("FirstName"));
        typed.setEmail(editor.field("Email"));
        typed.setLevel(editor.field("Level"));
        typed.setHintQuestion(editor.field("HintQuestion"));
        typed.setHintAnswer(editor.field("HintAnswer"));
        if (store.AddOperator(typed) == EditOutcome::Duplicate)
            c_.prompts.error(tx(texts::UsernameExists));
        refresh();
    }

    // Deletes the selected account after a confirmation that names it. With no selection, or a
    // declined confirmation, nothing happens.
    void removeOperator() {
        const QTreeWidgetItem* item = list_->currentItem();
        if (!item)
            return;
        const QString name = item->text(0);
        if (!c_.prompts.confirm(name + QLatin1Char('\n') +
                                tx("This Operator will be deleted. Are you sure?")))
            return;
        c_.runtime.cashiers().RemoveCashier(name);
        c_.prompts.information(tx("Operator deleted!"));
        refresh();
    }

    // The account is the one the user name box names. A name other than the selected
    // account's makes a new account beside it, which needs a name of its own and a password:
    // without one nobody could ever log in to it.
    void applyChanges() {
        // Apply is disabled up front, so after a refused apply it stays off until the next edit.
        apply_->setEnabled(false);
        operators::CashierStore& store = c_.runtime.cashiers();
        // An account without a name could never log in nor be selected again.
        if (username_->text().trimmed().isEmpty()) {
            c_.prompts.error(tx(texts::FillAllFields));
            return;
        }
        // With no row selected, selected is empty, so any non-empty name takes the new-account
        // path: the name must be unused and must come with a password.
        const QString selected = list_->currentItem() ? list_->currentItem()->text(0) : QString();
        if (username_->text() != selected) {
            if (store.CashierExists(username_->text())) {
                c_.prompts.error(tx(texts::UsernameExists));
                return;
            }
            if (password_->text().trimmed().isEmpty()) {
                c_.prompts.error(tx(texts::NewAccountPassword));
                return;
            }
        }
        // The TCashier is built on the store and filled from every box. Save writes it, and
        // refresh then reloads the list and clears the form.
        operators::TCashier typed(store);
        typed.setUsername(username_->text());
        typed.setPassword(password_->text());
        typed.setFirstName(first_->text());
        typed.setLastName(last_->text());
        typed.setHintQuestion(hint_->text());
        typed.setHintAnswer(answer_->text());
        typed.setEmail(email_->text());
        typed.setLevel(level_->currentText());
        typed.Save();
        refresh();
    }

    OptionsContext& c_;
    QLabel* count_;
    QTreeWidget* list_;
    QLineEdit *username_, *password_, *first_, *last_, *hint_, *answer_, *email_;
    QComboBox* level_;
    QPushButton* apply_;
};

class AdministratorTab : public QWidget {
public:
    // refresh records the administrator's user name in oldName_. That name later selects whose
    // current password is checked and is passed to SaveAdmin.
    AdministratorTab(OptionsContext& c, QWidget* parent) : QWidget(parent), c_(c) {
        auto* form = new QFormLayout(this);
        user_ = lineEdit(form, this, "AdminUsername", "Admin Username");
        password_ = lineEdit(form, this, "AdminPassword", "Admin Password", true);
        again_ = lineEdit(form, this, "AdminPassword2", "Re-enter Password", true);
        hint_ = lineEdit(form, this, "AdminHintQuestion", "Hint Question");
        answer_ = lineEdit(form, this, "AdminHintAnswer", "Hint Answer", true);
        auto* apply = button(this, "ApplyAdmin", "Apply");
        form->addRow(apply);
        connect(apply, &QPushButton::clicked, this, [this] { applyAdmin(); });
    }

    void refresh() {
        // Every box is cleared first, so the password boxes always start empty, and only the name
        // and the hint are reloaded from GetAdmin. Without an administrator, oldName_ becomes
        // empty.
        for (QLineEdit* e : {user_, password_, again_, hint_, answer_})
            e->clear();
        const auto admin = c_.runtime.cashiers().GetAdmin();
        oldName_ = admin ? admin->Username() : QString();
        user_->setText(oldName_);
        hint_->setText(admin ? admin->HintQuestion() : QString());
    }

private:
    void applyAdmin() {
        operators::CashierStore& store = c_.runtime.cashiers();
        const QString user = user_->text().trimmed();
        const QString password = password_->text().trimmed();
        // The checks run in this order: the three required boxes are filled, the current password
        // is right, the two new entries match, and the name is free. Entries of blanks only count
        // as empty because the texts are trimmed.
        if (user.isEmpty() || password.isEmpty() || again_->text().trimmed().isEmpty()) {
            c_.prompts.error(tx(texts::FillAllFields));
            return;
        }
        // The current password is asked for whenever there is one; a wrong or cancelled
        // answer changes nothing and says nothing.
        if (store.hasUsablePassword(oldName_)) {
            QString current;
            if (!c_.prompts.password(tx("Please enter your current password."), &current) ||
                !store.CheckPassword(oldName_, current))
                return;
        }
        // Both entries are compared after trimming, so " abc" and "abc" match.
        if (password != again_->text().trimmed()) {
            c_.prompts.error(tx("Passwords do not match."));
            return;
        }
        // Another operator's name would make two accounts one.
        if (user_->text() != oldName_ && store.CashierExists(user_->text())) {
            c_.prompts.error(tx(texts::UsernameExists));
            return;
        }
        operators::TCashier admin(store);
        admin.setUsername(user_->text());
        admin.setPassword(password_->text());
        admin.setHintQuestion(hint_->text());
        admin.setHintAnswer(answer_->text());
        // oldName_ still holds the name from the last refresh at this point; the refresh below
        // reads the saved administrator back and replaces it.
        admin.SaveAdmin(oldName_);
        // The administrator at the desk keeps running it under the new name.
        if (c_.runtime.operatorName() == oldName_)
            c_.runtime.setOperatorName(user_->text());
        c_.prompts.information(tx("Administrator information has been changed."));
        refresh();
    }

    OptionsContext& c_;
    QLineEdit *user_, *password_, *again_, *hint_, *answer_;
    QString oldName_;
};

// Lists the stored level names. Adding or changing a level goes through LevelEditor and then
// report, which shows the store's outcome and refreshes the list.
class LevelsTab : public QWidget {
public:
    LevelsTab(OptionsContext& c, QWidget* parent) : QWidget(parent), c_(c) {
        auto* layout = new QVBoxLayout(this);
        count_ = new QLabel(this);
        count_->setObjectName(QStringLiteral("LevelCount"));
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("Levels"));
        auto* buttons = new QHBoxLayout;
        auto* add = button(this, "AddLevel", "Add");
        auto* edit = button(this, "EditLevel", "Edit");
        auto* remove = button(this, "DeleteLevel", "Delete");
        for (QPushButton* b : {add, edit, remove})
            buttons->addWidget(b);
        buttons->addStretch();
        layout->addWidget(count_);
        layout->addWidget(list_);
        layout->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this] { addLevel(); });
        connect(edit, &QPushButton::clicked, this, [this] { editLevel(); });
        connect(remove, &QPushButton::clicked, this, [this] { deleteLevel(); });
    }

    void refresh() {
        list_->clear();
        list_->addItems(c_.runtime.cashiers().OpLevels());
        count_->setText(QStringLiteral("%1: %2").arg(tx("Count")).arg(list_->count()));
    }

private:
    // Only Incomplete and Duplicate produce a message; any other outcome passes silently. The list
    // is refreshed either way.
    void report(EditOutcome outcome) {
        if (outcome == EditOutcome::Incomplete)
            c_.prompts.error(tx(texts::FillAllFields));
        else if (outcome == EditOutcome::Duplicate)
            c_.prompts.error(tx(texts::RecordExists));
        refresh();
    }

    void addLevel() {
        LevelEditor editor(this);
        if (c_.prompts.exec(editor))
            report(c_.runtime.cashiers().AddNewLevel(editor.levelName(), editor.windows(),
                                                     editor.restrictions()));
    }

    void editLevel() {
        if (!list_->currentItem())
            return;
        const QString old = list_->currentItem()->text();
        qint64 restrictions = 0, windows = 0;
        // OpValues writes the level's two masks into the references, which start at 0.
        c_.runtime.cashiers().OpValues(old, restrictions, windows);
        LevelEditor editor(this);
        editor.setLevel(old, restrictions, windows);
        if (c_.prompts.exec(editor))
            report(c_.runtime.cashiers().ChangeLevel(old, editor.levelName(), editor.windows(),
                                                     editor.restrictions()));
    }

    void deleteLevel() {
        // Because of the short-circuit, the confirmation is asked only when a level is selected.
        if (!list_->currentItem() ||
            !c_.prompts.confirm(tx("Are you sure to delete selected record?")))
            return;
        c_.runtime.cashiers().DeleteLevel(list_->currentItem()->text());
        refresh();
    }

    OptionsContext& c_;
    QLabel* count_;
    QListWidget* list_;
};

} // namespace

// The tabs are built once, and the load callback refreshes all three each time the page loads. The
// parent title is left empty and no check or store callback is given, because the tabs write to
// the store as their buttons are pressed.
OptionsPage operatorsPage(OptionsContext& c) {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(tx("Operators"));
    auto* ops = new OperatorsTab(c, tabs);
    auto* admin = new AdministratorTab(c, tabs);
    auto* levels = new LevelsTab(c, tabs);
    tabs->addTab(ops, tx("Operators"));
    tabs->addTab(admin, tx("Administrator"));
    tabs->addTab(levels, tx("Operator Levels"));
    OptionsPage page{tx("Operators"), {}, tabs};
    page.load = [ops, admin, levels] {
        ops->refresh();
        admin->refresh();
        levels->refresh();
    };
    return page;
}

} // namespace lanora::ui
