/*
 * Shows one PC's restriction set in a RestrictionsEditor with the program page hidden, and sends
 * the edited set back through the caller's SendRestrictions function. Either apply button reads
 * the editor's record, asks the prompt whether to reboot, sends to this host or to every PC,
 * reports a refusal and then closes the dialog.
 */
#include "ui/restrictions/restrictions_dialog.h"

#include "lang/translation_table.h"
#include "ui/restrictions/restrictions_editor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

// prompt_ is declared before editor_, so it copies prompt before the editor's initializer moves
// it; reordering those members would leave prompt_ holding a moved-from prompt.
RestrictionsDialog::RestrictionsDialog(const QString& host, const net::TRestrictionRecord& set,
                                       SendRestrictions send, RestrictionsPrompt prompt,
                                       QWidget* parent)
    : QDialog(parent), host_(host), send_(std::move(send)), prompt_(prompt),
      editor_(new RestrictionsEditor(std::move(prompt), this)),
      applySelected_(new QPushButton(tx("Apply to selected"), this)),
      applyAll_(new QPushButton(tx("Apply to all"), this)) {
    setWindowTitle(tx("Restrictions") + QStringLiteral(" (") + host + u')');
    // Hidden, the program list keeps what load() put in it, so record() sends it back unchanged.
    editor_->showApplicationPage(false);
    editor_->load(set);

    auto* clear = new QPushButton(tx("Clear"), this);
    clear->setToolTip(tx("Uncheck every restriction and drive"));
    auto* close = new QPushButton(tx("Close"), this);
    applySelected_->setToolTip(tx("Send these restrictions to %1").arg(host));
    applyAll_->setToolTip(tx("Send these restrictions to every PC"));
    connect(clear, &QPushButton::clicked, editor_, &RestrictionsEditor::clearFlags);
    connect(applySelected_, &QPushButton::clicked, this, [this] { apply(false); });
    connect(applyAll_, &QPushButton::clicked, this, [this] { apply(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(applySelected_);
    buttons->addWidget(applyAll_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    addFileMenu(*layout, *this, *editor_);
    layout->addWidget(editor_, 1);
    layout->addLayout(buttons);
    resize(600, 540);
}

// The editor takes its copy first; moving into prompt_ before that would hand the editor a
// moved-from prompt.
void RestrictionsDialog::setPrompt(RestrictionsPrompt prompt) {
    editor_->setPrompt(prompt);
    prompt_ = std::move(prompt);
}

void RestrictionsDialog::apply(bool all) {
    const QString question = tx("Reboot Client") + u'?';
    net::TRestrictionRecord set = editor_->record();
    // The reboot flag is not on the editor's pages; for one PC the question carries the host, as
    // in "host: Reboot Client?".
    set.Reboot = prompt_.ask(all ? question : host_ + QStringLiteral(": ") + question);
    const server::RemoteResult result = send_(set, all);
    if (!result.refusal.isEmpty())
        prompt_.error(lang::Translate(result.refusal));
    // The dialog closes after sending whether or not the PC refused, once the refusal has been
    // shown.
    accept();
}

} // namespace lanora::ui
