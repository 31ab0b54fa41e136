#pragma once

#include "sessions/tariffs.h"
#include "settings/server_settings.h"
#include "settings/timer_definitions.h"
#include "settings/view_settings.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

// What the dialog edits, copied from the running server when it opens. Pages write only
// here; OK hands the differences to the server, Cancel drops them.
struct OptionsDraft {
    settings::ServerSettings server;
    settings::ViewSettings view;
    QList<sessions::TPrepaid> prepaids;
    QList<sessions::TPrepaid> postpaids;
    QList<sessions::CustomTariff> custom;
    QList<settings::TimerDefinition> timers;
    std::array<qint32, 7> byDay{};   // Qt's weekdays, Monday first
    std::array<qint32, 24> byHour{}; // hour of the day
    QString language;                // data file of the chosen language
    QStringList syncComputers;       // the computers the Sync page's choice names
};

// The dialog's questions and messages. The defaults are message boxes; tests answer them.
struct OptionsPrompts {
    std::function<void(const QString&)> error;
    std::function<void(const QString&)> information;
    std::function<bool(const QString&)> confirm;
    // The password question of the administrator tab; false when cancelled.
    std::function<bool(const QString& prompt, QString* answer)> password;
    // Shows a sub-dialog modally; true when it was accepted.
    std::function<bool(QDialog&)> exec;

    static OptionsPrompts boxes(QWidget* parent);
};

struct OptionsContext {
    desk::ServerRuntime& runtime;
    OptionsDraft& draft;
    OptionsPrompts& prompts;
};

// One page of the tree: its widget and how it shows, checks and keeps its values. Pages
// whose changes go to the database at once (operators) have nothing to check or keep.
struct OptionsPage {
    QString title;
    QString parentTitle; // empty for a top-level page
    QWidget* widget = nullptr;
    std::function<void()> load = [] {};
    std::function<bool()> check = [] { return true; };
    std::function<void()> store = [] {};
};

} // namespace lanora::ui
