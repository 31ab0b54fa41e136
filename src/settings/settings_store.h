#pragma once

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/autostart.h"
#include "settings/server_settings.h"
#include "settings/setting_rules.h"
#include "settings/setting_table.h"
#include "settings/view_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lanora::settings {

// Why loading stopped: the setting whose stored value could not be read, and a message that
// names it (never the value).
struct SettingsError {
    QString setting;
    QString message;
};

// What a change of a setting means beyond the store; the hub sets these. Any may be empty.
struct SettingsHooks {
    std::function<void()> activate;                             // end of every save
    std::function<void(const QString& group)> multicastChanged; // trimmed group address
    std::function<void(const QString& adapter)> adapterChanged; // only when not empty
    std::function<void(double price)> hourPriceChanged;         // running anonymous sessions
    std::function<void(double price)> gamePriceChanged;         // running game sessions
    std::function<void()> clientCredentialsChanged;             // send them to the PCs again
    // Stops the spooler watcher and, when on, starts it on the printer; true when it runs.
    std::function<bool(bool on, const QString& printer)> printMonitor;
    std::function<void(const QString& theme)> clientStyleChanged; // the PCs' lock screen
    std::function<void()> terminateChanged; // the PCs' rule for programs left open at logout
    std::function<void(const QString& name)> changed; // a value changed outside a save
    std::function<void()> applied;                    // the options were applied
    // How many PCs the running server lists: while there are any, the key stays.
    std::function<int()> listedPcs;
    // The main window's own, bound while it is open.
    std::function<void()> quickTimesChanged; // the b1..b9 minutes
    std::function<void()> trayIconChanged;   // TrayIcon
    std::function<void()> clockChanged;      // ShowClock
};

// The settings an operator edits as one draft: the options dialog's working copy.
struct SettingsDraft {
    ServerSettings server;
    ViewSettings view;
};

// A value one of the paths that change settings refused, and why.
struct SettingRefused {
    QString setting;
    Refusal why;
};

// Loads and saves the server's and the main window's settings in the registry, keeps the
// data files beside them (bad words, dialog font) and the autostart entry.
class SettingsStore {
public:
    SettingsStore(platform::Registry& registry, platform::HomeFolder home,
                  const platform::Clock& clock);

    // Where the autostart entry goes and what it starts; by default the user's autostart
    // folder and this executable with its home folder.
    void setAutostart(Autostart autostart) { autostart_ = std::move(autostart); }
    const Autostart& autostart() const { return autostart_; }
    void setHooks(SettingsHooks hooks) { hooks_ = std::move(hooks); }
    // The hooks in place, for an owner that binds only its own (the main window).
    SettingsHooks& hooks() { return hooks_; }

    ServerSettings& server() { return server_; }
    const ServerSettings& server() const { return server_; }
    ViewSettings& view() { return view_; }
    const ViewSettings& view() const { return view_; }

    // The server settings and the filter record. A new installation gets its identifier,
    // and then everything is saved at once. A value stored with another type keeps its
    // default and is reported; the first such value of this load is returned, all of them
    // stay in loadErrors().
    std::optional<SettingsError> LoadSettings();
    // Writes the server settings and the autostart entry, then activates the server in any
    // case; false when the settings could not be written.
    bool SaveSettings();
    std::optional<SettingsError> LoadViewSettings();
    bool SaveViewSettings();
    const QList<SettingsError>& loadErrors() const { return loadErrors_; }

    // Setters with effects beyond the value.
    void SetRStartTime(platform::TDateTime value);
    void SetMulticastIP(const QString& value);
    void SetMacAddress(const QString& value);
    void SetHourPrice(double value);
    void SetGamePrice(double value);
    void SetClientUsername(const QString& value);
    void SetClientPassword(const QString& value);
    void SetPrintMonitor(bool value);

    // Values written at once by their own setters; false when the write failed.
    bool SetCompany(const QString& value);
    bool SetBadList(QStringList words, const QString& message, bool showMessage, bool autoClose);
    bool SetFilterData(const TFilterData& value);
    bool SetSteInterval(qint32 milliseconds);
    bool SetShowTickets(bool value);
    bool SetClientVer(const TDownloadInfo& value);
    bool SetAutoDelete(bool value);

    // Read when the hub is created, before LoadSettings.
    std::optional<SettingsError> LoadSteInterval();
    void LoadBadList();
    bool ReadAutoDelete();

    // What the options dialog's OK does. Every value that differs between was and now is
    // checked by the same rules as setByName, then (all of them or none) applied with its
    // effect, each effect once after all values are in, and both tables are saved. Values
    // the operator did not change stay as the server has them now.
    std::optional<SettingRefused> applyChanges(const SettingsDraft& was, const SettingsDraft& now);
    // The view's sort column, kept until the next save.
    void SetColumnToSort(qint32 column);

    // Every named value by its registry name (case does not matter), for the command line
    // and the control channel. Setting stores the value at once. Passwords read as a mask.
    bool setByName(const QString& name, const QString& text, QString* error);
    std::optional<QString> getByName(const QString& name) const;
    // The key once the PCs have learned it: the one path that changes it while PCs are
    // listed. Checked and stored as by name; false with the reason otherwise.
    bool SetKey(const QString& key, QString* error);
    static QStringList names();

private:
    void runEffect(Effect effect, bool changed);
    // A change the running server cannot take now, however good the value.
    std::optional<Refusal> refuseNow(const QString& name) const;
    template <class S> bool readKeepingDefault(const Setting<S>& s, S& values);
    template <class S>
    void applyTable(const QVector<Setting<S>>& table, const S& was, const S& now, S& live,
                    QList<Effect>& effects);
    template <class S>
    bool setInTable(const Setting<S>& s, S& values, const QString& text, QString* error,
                    bool refuseNowToo = true);
    void checkClientVer();

    platform::Registry& registry_;
    platform::HomeFolder home_;
    const platform::Clock& clock_;
    Autostart autostart_;
    SettingsHooks hooks_;
    ServerSettings server_;
    ViewSettings view_;
    QList<SettingsError> loadErrors_;
};

} // namespace lanora::settings
