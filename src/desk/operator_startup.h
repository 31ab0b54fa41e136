#pragma once

#include "db/database.h"
#include "lang/localisation.h"
#include "operators/cashier_store.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "settings/settings_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lanora::desk {

// How many failed logins in a row end the program (or, when changing the operator, shut the
// server down).
inline constexpr int LoginTries = 3;

// Asks for a login up to three times. The successful login; nothing after three failures
// (a cancelled dialog is a failure).
std::optional<operators::LoginResult>
askLoginThreeTimes(const std::function<operators::LoginResult()>& ask);

// What the program entry learns before the server starts: the language, whether an operator
// must log in (`DRDWay`), and the operator accounts to check the login against. Opened on
// the home folder and closed again before the server opens the same files.
class StartupDesk {
public:
    StartupDesk(const platform::HomeFolder& home, QStringList settingAssignments);
    ~StartupDesk();

    // False with error() set when the registry, a setting or the database is not usable.
    bool open();
    const QString& error() const { return error_; }

    bool loginRequired() const { return settings_->view().DRDWay; }
    operators::CashierStore& cashiers() { return *cashiers_; }
    lang::Localisation& localisation() { return *localisation_; }

private:
    platform::HomeFolder home_;
    QStringList assignments_;
    platform::SystemClock clock_;
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<lang::Localisation> localisation_;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<operators::CashierStore> cashiers_;
    QString error_;
};

// The start-up login as the operator sees it. Without login the administrator runs the
// desk. With login a first start asks for the administrator's password, then the login
// dialog is shown until it succeeds or has failed three times ("Invalid Username or
// Password"). Nothing when the program must end.
struct StartupLoginSteps {
    std::function<bool()> ensureAdminPassword;
    std::function<operators::LoginResult()> askLogin;
    std::function<void(const QString& text)> error;
};
std::optional<operators::LoginResult> startupLogin(bool loginRequired,
                                                   const StartupLoginSteps& steps);

} // namespace lanora::desk
