#pragma once

#include "net/restriction_record.h"
#include "restrictions/desktop_lockdown.h"
#include "ui/restrictions/restrictions_prompt.h"

#include <QDialog>
#include <QString>

#include <functional>

namespace lanora::platform {
class Registry;
}

namespace lanora::ui {

class RestrictionsEditor;

// What this machine's desktop makes of a restriction set.
struct DesktopEffect {
    // Whether a flag has a counterpart here; the others are only stored.
    std::function<bool(restrictions::FlagGroup group, int index)> has;
    // Applies the counterparts; true when done or when there is nothing to apply them to.
    std::function<bool(const net::TRestrictionRecord& set)> apply;
};

// The program file name a run-only list of this machine always keeps.
inline const QString ServerFileName = QStringLiteral("lanora-server");

// "Server Restrictions": the set this machine keeps in its policy store, to edit and apply.
// For administrators only; the caller decides who may open it.
class ServerRestrictionsDialog : public QDialog {
    Q_OBJECT
public:
    ServerRestrictionsDialog(platform::Registry& registry, DesktopEffect desktop,
                             RestrictionsPrompt prompt, QWidget* parent = nullptr);

    // OK: stores the set with its program list as applied, lets the desktop follow and closes;
    // on a failure the operator is told and the dialog stays open.
    bool apply();

    RestrictionsEditor& editor() const { return *editor_; }

private:
    platform::Registry& registry_;
    DesktopEffect desktop_;
    RestrictionsPrompt prompt_;
    RestrictionsEditor* editor_;
};

} // namespace lanora::ui
