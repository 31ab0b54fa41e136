#pragma once

#include "desk/key_change.h"
#include "ui/operator_prompts.h"

#include <QDialog>

class QLineEdit;
class QWidget;

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// "Admin Information" (user, password, the password again) or, for a key change, "Server /
// Client Password" (user, password, the new key, the key again). Every secret is masked.
class ClientAdminDialog : public QDialog {
    Q_OBJECT
public:
    ClientAdminDialog(bool keyChange, QWidget* parent = nullptr);

    void setPrompts(OperatorPrompts prompts) { prompts_ = std::move(prompts); }
    QLineEdit& user() { return *user_; }
    QLineEdit& password() { return *password_; }
    QLineEdit* key() { return key_; } // none for the administrator information
    QLineEdit& repeat() { return *repeat_; }
    desk::ClientAdminForm form() const;
    // "OK": closes when the form can go out, else says why and stays open.
    void apply();

private:
    bool keyChange_;
    OperatorPrompts prompts_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* key_ = nullptr;
    QLineEdit* repeat_;
};

// What the dialogs send once the operator confirmed the form: the account to every listed
// PC, or the start of the key change whose end the prompts tell (`context` ends the wait
// for it when it goes).
void sendAdminInformation(desk::ServerRuntime& runtime, const desk::ClientAdminForm& form,
                          const OperatorPrompts& prompts);
void startKeyChange(desk::ServerRuntime& runtime, const desk::ClientAdminForm& form,
                    const OperatorPrompts& prompts, QObject* context);

// "Change Admin Information": the dialog, then the account goes to every listed PC; the
// operator is told when no PC was reached.
void changeAdminInformation(desk::ServerRuntime& runtime, QWidget* parent);

// "Change Server/Client Password": the dialog, then the key change. The window stays usable
// while the PCs learn the key; its end (how many PCs took it, which did not answer) is shown
// when it comes.
void changeServerClientPassword(desk::ServerRuntime& runtime, QWidget* parent);

// What the operator is told at the end of a key change.
void showKeyChangeOutcome(const desk::KeyChangeOutcome& outcome, const OperatorPrompts& prompts);

} // namespace lanora::ui
