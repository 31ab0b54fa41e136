/*
 * Edits this machine's stored restriction set and applies it. The constructor reads the policy
 * store into a RestrictionsEditor, ties shared policies, greys out flags the desktop has no
 * counterpart for, and wires Clear, OK and Cancel. On OK, apply turns the editor's record and
 * program names into one set, stores it first and then hands it to the desktop.
 */
#include "ui/restrictions/server_restrictions_dialog.h"

#include "lang/translation_table.h"
#include "restrictions/policy_store.h"
#include "ui/restrictions/restrictions_editor.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

// This relies on prompt_ being declared before editor_: the parameter is copied into prompt_
// before the editor's initializer moves it away.
ServerRestrictionsDialog::ServerRestrictionsDialog(platform::Registry& registry,
                                                   DesktopEffect desktop, RestrictionsPrompt prompt,
                                                   QWidget* parent)
    : QDialog(parent), registry_(registry), desktop_(std::move(desktop)), prompt_(prompt),
      editor_(new RestrictionsEditor(std::move(prompt), this)) {
    setWindowTitle(tx("Server Restrictions"));
    editor_->load(restrictions::PolicyStore(registry_).read());
    editor_->tieSharedPolicies();
    editor_->markNoEffect(desktop_.has);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* clear = buttons->addButton(tx("Clear"), QDialogButtonBox::ResetRole);
    clear->setToolTip(tx("Uncheck every restriction and drive"));
    buttons->addButton(tx("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tx("Cancel"), QDialogButtonBox::RejectRole);
    connect(clear, &QPushButton::clicked, editor_, &RestrictionsEditor::clearFlags);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerRestrictionsDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    addFileMenu(*layout, *this, *editor_);
    layout->addWidget(editor_, 1);
    layout->addWidget(buttons);
    resize(600, 560);
}

bool ServerRestrictionsDialog::apply() {
    net::TRestrictionRecord set = editor_->record();
    restrictions::setAppList(set, editor_->appNames(), ServerFileName);
    // A failed store returns before the desktop is touched, so the desktop never receives a set
    // the store does not hold. Returning false without accept() keeps the dialog open.
    if (!restrictions::PolicyStore(registry_).apply(set)) {
        prompt_.error(tx("The restrictions could not be stored."));
        return false;
    }
    // An empty apply callback counts as success.
    if (desktop_.apply && !desktop_.apply(set)) {
        prompt_.error(tx("The restrictions were stored but the desktop did not take them."));
        return false;
    }
    accept();
    return true;
}

} // namespace lanora::ui
