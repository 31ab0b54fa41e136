/*
 * Runs the start-up checks that come before the server: it opens the home folder, registry,
 * localisation, settings and the operator accounts, then runs the login steps. StartupDesk::open
 * must succeed before loginRequired, cashiers or localisation are used, since those dereference
 * members that open creates. startupLogin takes its three steps as callbacks, so the dialogs stay
 * outside this code. The destructor closes the database again, so the server can open the same
 * files afterwards.
 */
#include "desk/operator_startup.h"

#include "db/db_error.h"
#include "desk/setting_assignments.h"
#include "lang/translation_table.h"
#include "operators/operator_texts.h"

namespace lanora::desk {

// Calls ask up to LoginTries times and stops at the first result whose CanRun is set. Any result
// without CanRun counts as one failed try.
std::optional<operators::LoginResult>
askLoginThreeTimes(const std::function<operators::LoginResult()>& ask) {
    for (int failed = 0; failed < LoginTries; ++failed) {
        const operators::LoginResult result = ask();
        if (result.CanRun)
            return result;
    }
    return std::nullopt;
}

std::optional<operators::LoginResult> startupLogin(bool loginRequired,
                                                   const StartupLoginSteps& steps) {
    if (!loginRequired) {
        operators::LoginResult result;
        result.CanRun = true; // the window installs the administrator
        return result;
    }
    // A false result from the admin password step ends start-up without showing any login dialog.
    if (!steps.ensureAdminPassword())
        return std::nullopt;
    auto result = askLoginThreeTimes(steps.askLogin);
    // The error text is shown only once, after every try has failed.
    if (!result)
        steps.error(lang::Translate(QLatin1String(operators::texts::InvalidLogin)));
    return result;
}

StartupDesk::StartupDesk(const platform::HomeFolder& home, QStringList settingAssignments)
    : home_(home), assignments_(std::move(settingAssignments)) {}

StartupDesk::~StartupDesk() {
    // The cashier store was built on *database_, so it is destroyed before the explicit close.
    // Member destruction alone would run only after the destructor body has already closed the
    // database.
    cashiers_.reset();
    if (database_)
        database_->close();
}

bool StartupDesk::open() {
    // Each step below needs the one before it: the registry file lives in the home folder, and
    // localisation and settings read the registry. On any failure, error_ is set and the members
    // created so far are kept.
    if (!home_.ensureExists()) {
        error_ = QStringLiteral("Cannot create the home folder %1").arg(home_.root());
        return false;
    }
    registry_ = std::make_unique<platform::Registry>(home_.file(platform::files::Registry));
    if (!registry_->isOpen()) {
        error_ = QStringLiteral("Cannot open the registry: %1").arg(registry_->lastError());
        return false;
    }
    localisation_ = std::make_unique<lang::Localisation>(home_, lang::translationTable());
    localisation_->initialise(*registry_, settings::SettingsKey);

    // The command line's values count already for the login question.
    settings_ = std::make_unique<settings::SettingsStore>(*registry_, home_, clock_);
    if (const auto refused = applySettingAssignments(assignments_, *settings_, *localisation_)) {
        error_ = *refused;
        return false;
    }
    // A value stored with another type keeps its default; the server reports it at its start.
    settings_->LoadViewSettings();

    // The database is opened only after the settings have been applied, so a refused assignment
    // never touches it.
    database_ = std::make_unique<db::Database>(home_.file(platform::files::Database));
    try {
        database_->open();
        cashiers_ = std::make_unique<operators::CashierStore>(*database_);
        cashiers_->EnsureAdmin();
    } catch (const db::DbError& e) {
        error_ = QStringLiteral("Cannot open the database: %1").arg(e.message);
        return false;
    }
    return true;
}

} // namespace lanora::desk
