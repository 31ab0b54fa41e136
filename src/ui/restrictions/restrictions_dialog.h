#pragma once

#include "net/restriction_record.h"
#include "server/remote_control.h"
#include "ui/restrictions/restrictions_prompt.h"

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;

namespace lanora::ui {

class RestrictionsEditor;

// Hands a set to the PC the dialog was opened for or, with `all`, to every PC.
using SendRestrictions =
    std::function<server::RemoteResult(const net::TRestrictionRecord& set, bool all)>;

// "Restrictions": a PC's current restriction set, as it reported it, to edit and send back to
// that PC or to all of them. The program list is not shown here and goes back as it came.
class RestrictionsDialog : public QDialog {
    Q_OBJECT
public:
    RestrictionsDialog(const QString& host, const net::TRestrictionRecord& set,
                       SendRestrictions send, RestrictionsPrompt prompt, QWidget* parent = nullptr);

    // "Apply to selected" / "Apply to all": asks whether the PCs restart afterwards, sends,
    // shows a refusal and closes.
    void apply(bool all);
    void setPrompt(RestrictionsPrompt prompt);

    const QString& host() const { return host_; }
    RestrictionsEditor& editor() const { return *editor_; }
    QPushButton& applySelected() const { return *applySelected_; }
    QPushButton& applyAll() const { return *applyAll_; }

private:
    QString host_;
    SendRestrictions send_;
    RestrictionsPrompt prompt_;
    RestrictionsEditor* editor_;
    QPushButton* applySelected_;
    QPushButton* applyAll_;
};

} // namespace lanora::ui
