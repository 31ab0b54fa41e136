/*
 * Keeps the live server and main-window settings, moves them between memory and the registry
 * through the setting tables, and runs the side effects a change carries. Values reach memory by
 * LoadSettings and LoadViewSettings, by the single setters, by setByName from text, or by
 * applyChanges from the options dialog's draft, and these paths hand the effect to runEffect,
 * which calls the hooks bound in hooks_. Load errors pile up in loadErrors_, and each load returns
 * only the first of its own. Some setters write their one value to the registry at once; others
 * change memory only and wait for SaveSettings or SaveViewSettings.
 */
#include "settings/settings_store.h"

#include "settings/data_files.h"
#include "settings/server_id.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace lanora::settings {

using platform::RegRoot;

namespace {

// The system's short date format, then " - " and a 24-hour time with seconds.
QString defaultTimeFormat() {
    return QStringLiteral("%1 - %2").arg(QLocale::system().dateFormat(QLocale::ShortFormat),
                                         QStringLiteral("hh:mm:ss"));
}

// The system's currency layout as the four format numbers: symbol before or after the
// amount, without or with a space.
qint32 systemCurrencyFormat() {
    const QLocale locale = QLocale::system();
    const QString symbol = locale.currencySymbol();
    const QString shown = locale.toCurrencyString(1.0);
    // The symbol counts as after the amount when the formatted amount does not start with it.
    // Example: "1,00 €" is after, the character before the symbol is a space, so the result is 1 +
    // 2 = 3; "$1.00" gives 0.
    const bool after = !symbol.isEmpty() && !shown.startsWith(symbol);
    const int at = shown.indexOf(symbol);
    bool spaced = false;
    if (at >= 0) {
        // The character checked is the one just before a trailing symbol or just after a leading
        // one, and it must lie inside the string.
        const int next = after ? at - 1 : at + int(symbol.size());
        spaced = next >= 0 && next < shown.size() && shown.at(next).isSpace();
    }
    return (after ? 1 : 0) + (spaced ? 2 : 0);
}

QString runningExecutable() {
    // /proc/self/exe is the kernel's link to the running program, so its target is this
    // executable's path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

// The autostart entry starts this executable with --home and the home root, so the started copy
// uses the same home folder. The view defaults taken from the system locale stay until a load
// overwrites them.
SettingsStore::SettingsStore(platform::Registry& registry, platform::HomeFolder home,
                             const platform::Clock& clock)
    : registry_(registry), home_(std::move(home)), clock_(clock),
      autostart_(Autostart::defaultFolder(), runningExecutable(),
                 {QStringLiteral("--home"), home_.root()}) {
    view_.TimeFormat = defaultTimeFormat();
    view_.Currency = QLocale::system().currencySymbol();
    view_.CurrencyFormat = systemCurrencyFormat();
    // The same default form that LoadViewSettings restores when the stored path is blank.
    view_.BackupFile = home_.file(QStringLiteral("backupdb")) + QLatin1Char('/');
}

// changed says whether the value really moved. StartTime, Multicast, Adapter, HourPrice, GamePrice
// and PrintMonitor act whatever it is; the other hooks are called only on a real change. An
// unbound hook makes its effect do nothing beyond the store.
void SettingsStore::runEffect(Effect effect, bool changed) {
    switch (effect) {
    case Effect::None:
        break;
    case Effect::StartTime:
        // The business day ends one second before the next one starts; a day that starts at
        // midnight ends at 23:59:59, not one second before the epoch.
        server_.REndTime = server_.RStartTime - platform::OneSecond;
        // Times are fractions of a day: a start of 08:00 (1/3) ends at 07:59:59 without this
        // correction.
        if (server_.REndTime < 0)
            server_.REndTime += 1.0;
        break;
    case Effect::Multicast:
        if (hooks_.multicastChanged)
            hooks_.multicastChanged(server_.MulticastIP);
        break;
    case Effect::Adapter:
        if (!server_.MacAddress.isEmpty() && hooks_.adapterChanged)
            hooks_.adapterChanged(server_.MacAddress);
        break;
    case Effect::HourPrice:
        if (hooks_.hourPriceChanged)
            hooks_.hourPriceChanged(server_.HourPrice);
        break;
    case Effect::GamePrice:
        if (hooks_.gamePriceChanged)
            hooks_.gamePriceChanged(server_.GamePrice);
        break;
    case Effect::Credentials:
        if (changed && hooks_.clientCredentialsChanged)
            hooks_.clientCredentialsChanged();
        break;
    case Effect::PrintMonitor:
        // Without a watcher (no hub yet) the wish is kept as it is.
        if (hooks_.printMonitor)
            server_.PrintMonitor =
                hooks_.printMonitor(server_.PrintMonitor, server_.PrinterInfo.Name);
        break;
    case Effect::ClientStyle:
        if (changed && hooks_.clientStyleChanged)
            hooks_.clientStyleChanged(view_.ClientTheme);
        break;
    case Effect::Terminate:
        if (changed && hooks_.terminateChanged)
            hooks_.terminateChanged();
        break;
    case Effect::QuickTimes:
        if (changed && hooks_.quickTimesChanged)
            hooks_.quickTimesChanged();
        break;
    case Effect::TrayIcon:
        if (changed && hooks_.trayIconChanged)
            hooks_.trayIconChanged();
        break;
    case Effect::Clock:
        if (changed && hooks_.clockChanged)
            hooks_.clockChanged();
        break;
    }
}

std::optional<Refusal> SettingsStore::refuseNow(const QString& name) const {
    // Only the key can be refused this way, and only while the hub has bound listedPcs;
    // refuseKeyChange decides from the number of PCs it reports. The exact match is enough because
    // callers pass names from the tables.
    if (name == QLatin1String("Key") && hooks_.listedPcs)
        return refuseKeyChange(hooks_.listedPcs());
    return std::nullopt;
}

template <class S>
void SettingsStore::applyTable(const QVector<Setting<S>>& table, const S& was, const S& now,
                               S& live, QList<Effect>& effects) {
    // Only fields whose value differs between was and now are copied into live, so a value the
    // server changed while the draft was open, and which the operator left alone, keeps the
    // server's version. Unsaved and derived values are never copied; each distinct effect is
    // collected once, in table order.
    for (const Setting<S>& s : table) {
        if (!(s.flags & Save) || (s.flags & Derived))
            continue;
        // const_cast only because field() takes a non-const S; the value is read, not written.
        const FieldValue value = valueOf(s.field(const_cast<S&>(now)));
        if (value == valueOf(s.field(const_cast<S&>(was))))
            continue;
        assign(s.field(live), value);
        if (s.effect != Effect::None && !effects.contains(s.effect))
            effects.append(s.effect);
    }
}

std::optional<SettingRefused> SettingsStore::applyChanges(const SettingsDraft& was,
                                                          const SettingsDraft& now) {
    // First pass: each changed value in either table is checked by its own rules and by refuseNow;
    // the first refusal returns before any value reaches the live settings, which makes the apply
    // all or none.
    auto refusedIn = [this](const auto& table, const auto& w,
                            const auto& n) -> std::optional<SettingRefused> {
        for (const auto& s : table) {
            using S = std::decay_t<decltype(n)>;
            if (valueOf(s.field(const_cast<S&>(n))) == valueOf(s.field(const_cast<S&>(w))))
                continue;
            if (const auto r = checkSetting(s, n))
                return SettingRefused{s.name, *r};
            if (const auto r = refuseNow(s.name))
                return SettingRefused{s.name, *r};
        }
        return std::nullopt;
    };
    if (auto r = refusedIn(serverTable(), was.server, now.server))
        return r;
    if (auto r = refusedIn(viewTable(), was.view, now.view))
        return r;

    // The printer before its watcher, the client's user name and password together: every
    // effect runs once, after all values are in.
    QList<Effect> effects;
    applyTable(serverTable(), was.server, now.server, server_, effects);
    applyTable(viewTable(), was.view, now.view, view_, effects);
    if (now.server.PrinterInfo.Name != was.server.PrinterInfo.Name &&
        !effects.contains(Effect::PrintMonitor))
        effects.append(Effect::PrintMonitor); // the watcher follows the printer it watches
    if (effects.removeOne(Effect::PrintMonitor))
        effects.append(Effect::PrintMonitor);
    // Each collected effect came from a value that differs, so changed is always true here.
    for (const Effect e : effects)
        runEffect(e, true);

    // Taken from the draft whether or not they changed; AutoRun reaches the autostart entry in
    // SaveSettings below.
    server_.AutoRun = now.server.AutoRun;
    server_.CompressData = now.server.CompressData;
    // Company, the bad-word list with its three message values, and the interval go through their
    // own setters, which write at once; a change to any of the four bad-list values rewrites all
    // four.
    if (now.server.Company != was.server.Company)
        SetCompany(now.server.Company);
    const ServerSettings &n = now.server, &w = was.server;
    if (n.BadList != w.BadList || n.AutoMsg != w.AutoMsg || n.ShowCloseMsg != w.ShowCloseMsg ||
        n.AutoClose != w.AutoClose)
        SetBadList(n.BadList, n.AutoMsg, n.ShowCloseMsg, n.AutoClose);
    if (n.SteInterval != w.SteInterval)
        SetSteInterval(n.SteInterval);

    // Both tables are saved whole, untouched values included, and applied runs only after the
    // saves.
    SaveSettings();
    SaveViewSettings();
    if (hooks_.applied)
        hooks_.applied();
    return std::nullopt;
}

void SettingsStore::SetColumnToSort(qint32 column) {
    // No registry write happens here; only the changed hook learns of it.
    server_.ColumnToSort = column;
    if (hooks_.changed)
        hooks_.changed(QStringLiteral("ColumnToSort"));
}

std::optional<SettingsError> SettingsStore::LoadSettings() {
    // AutoRun starts from whether the autostart entry exists, not from the settings key.
    server_.AutoRun = autostart_.exists();
    // Entries already in loadErrors_ belong to earlier loads; only those past this count are
    // returned.
    const qsizetype errorsBefore = loadErrors_.size();
    // Without the key every value keeps its default, and a new identifier is still made below.
    if (registry_.keyExists(RegRoot::LocalMachine, SettingsKey)) {
        // The watcher needs the printer, which is stored after the switch: start it last.
        bool printMonitorRead = false;
        for (const Setting<ServerSettings>& s : serverTable()) {
            if (!(s.flags & Load))
                continue;
            // Kept so runEffect can tell whether the stored value differs from the one in memory.
            const FieldValue before = valueOf(s.field(server_));
            // An absent value, or one stored with another type, keeps its default and runs no
            // effect.
            if (!readKeepingDefault(s, server_))
                continue;
            if (s.effect == Effect::PrintMonitor)
                printMonitorRead = true;
            else if (s.effect != Effect::Terminate) // the PCs learn it at their login
                runEffect(s.effect, valueOf(s.field(server_)) != before);
        }
        if (printMonitorRead)
            runEffect(Effect::PrintMonitor, true);
    }
    // An empty identifier marks a new installation: it gets one from the clock, and the whole
    // table is saved after the filter record is read, so the identifier is stored.
    const bool newInstallation = server_.UniqueServerID.isEmpty();
    if (newInstallation)
        server_.UniqueServerID = NewServerID(clock_);

    // The filter record is cleared, then read by its own name whatever its flags and whether the
    // key exists, so a missing record leaves it empty rather than holding an earlier value.
    server_.FilterData = {};
    readKeepingDefault(*findSetting(serverTable(), QStringLiteral("FWall")), server_);
    if (newInstallation)
        SaveSettings();
    if (loadErrors_.size() > errorsBefore)
        return loadErrors_.at(errorsBefore);
    return std::nullopt;
}

// Turns a stored value of the wrong type into a recorded SettingsError and a false return, so one
// bad value does not stop a load; true only when a value was read.
template <class S> bool SettingsStore::readKeepingDefault(const Setting<S>& s, S& values) {
    try {
        return readSetting(registry_, s, values);
    } catch (const StoredValueError& e) {
        loadErrors_.append(SettingsError{e.setting, e.message});
        return false;
    }
}

bool SettingsStore::SaveSettings() {
    bool written = false;
    {
        // All writes go through one registry batch; the loop stops at the first failed write and
        // commit runs only when every write succeeded.
        platform::Registry::Batch batch(registry_);
        written = registry_.createKey(RegRoot::LocalMachine, SettingsKey);
        for (const Setting<ServerSettings>& s : serverTable()) {
            if (!written)
                break;
            if (s.flags & Save)
                written = writeSetting(registry_, s, server_);
        }
        written = written && batch.commit();
    }
    // The autostart entry and the activate hook follow even when the registry writes failed.
    autostart_.apply(server_.AutoRun); // no message either way
    if (hooks_.activate)
        hooks_.activate();
    return written;
}

std::optional<SettingsError> SettingsStore::LoadViewSettings() {
    const qsizetype errorsBefore = loadErrors_.size();
    // Cleared first, so a download that is no longer stored is not kept from before.
    view_.ClientVer = {};
    if (registry_.keyExists(RegRoot::LocalMachine, SettingsKey)) {
        for (const Setting<ViewSettings>& s : viewTable()) {
            // Per-user values are not read here.
            if (!(s.flags & Load) || (s.flags & PerUser))
                continue;
            // LMenu is read only while LeftPanel is on, as view_ holds it at this point of the
            // loop.
            if (s.name == QLatin1String("LMenu") && !view_.LeftPanel)
                continue;
            readKeepingDefault(s, view_);
        }
        checkClientVer();
    }
    if (view_.TimeFormat.isEmpty())
        view_.TimeFormat = defaultTimeFormat();

    // NoUpdate is read by name whatever its flags and even without the settings key.
    readKeepingDefault(*findSetting(viewTable(), QStringLiteral("NoUpdate")), view_);

    // A blank or whitespace-only backup path falls back to backupdb in the home folder, which
    // mkpath then creates with any missing parents.
    view_.BackupFile = view_.BackupFile.trimmed();
    if (view_.BackupFile.isEmpty())
        view_.BackupFile = home_.file(QStringLiteral("backupdb")) + QLatin1Char('/');
    QDir().mkpath(view_.BackupFile);
    if (loadErrors_.size() > errorsBefore)
        return loadErrors_.at(errorsBefore);
    return std::nullopt;
}

// A downloaded client package is looked for by its file name in the home folder: a missing
// file forgets the download, a file of another size is not trusted.
void SettingsStore::checkClientVer() {
    if (view_.ClientVer.sFile.isEmpty())
        return;
    QString name = view_.ClientVer.sFile;
    // Only the last path part is kept, cut at the last backslash or slash: "dl\client.zip" gives
    // "client.zip"; with neither, lastIndexOf gives -1 and the whole name stays.
    name = name.mid(
        int(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')))) + 1);
    const QFileInfo file(home_.root() + QLatin1Char('/') + name);
    // An empty name or ".." is handled as a missing file. A missing file deletes the stored value;
    // a size mismatch clears the download in memory only.
    if (name.isEmpty() || name == QLatin1String("..") || !file.isFile())
        registry_.deleteValue(RegRoot::LocalMachine, SettingsKey, QStringLiteral("ClientVer"));
    else if (file.size() != qint64(view_.ClientVer.sSize))
        view_.ClientVer = {};
}

bool SettingsStore::SaveViewSettings() {
    // Stops at the first failed write and returns false before commit.
    platform::Registry::Batch batch(registry_);
    if (!registry_.createKey(RegRoot::LocalMachine, SettingsKey))
        return false;
    for (const Setting<ViewSettings>& s : viewTable())
        if ((s.flags & Save) && !writeSetting(registry_, s, view_))
            return false;
    return batch.commit();
}

// This setter and the seven after it change memory and run their effect; none of them writes to
// the registry.
void SettingsStore::SetRStartTime(platform::TDateTime value) {
    server_.RStartTime = value;
    runEffect(Effect::StartTime, true);
}

void SettingsStore::SetMulticastIP(const QString& value) {
    server_.MulticastIP = value.trimmed();
    runEffect(Effect::Multicast, true);
}

void SettingsStore::SetMacAddress(const QString& value) {
    server_.MacAddress = value;
    runEffect(Effect::Adapter, true);
}

void SettingsStore::SetHourPrice(double value) {
    server_.HourPrice = value;
    runEffect(Effect::HourPrice, true);
}

void SettingsStore::SetGamePrice(double value) {
    server_.GamePrice = value;
    runEffect(Effect::GamePrice, true);
}

void SettingsStore::SetClientUsername(const QString& value) {
    // Equal values return early, so the credentials go to the PCs again only on a real change.
    if (value == server_.ClientUsername)
        return;
    server_.ClientUsername = value;
    runEffect(Effect::Credentials, true);
}

void SettingsStore::SetClientPassword(const QString& value) {
    if (value == server_.ClientPassword)
        return;
    server_.ClientPassword = value;
    runEffect(Effect::Credentials, true);
}

void SettingsStore::SetPrintMonitor(bool value) {
    server_.PrintMonitor = value;
    runEffect(Effect::PrintMonitor, true);
}

bool SettingsStore::SetCompany(const QString& value) {
    // An unchanged name returns true without a write; otherwise memory changes first and the
    // result is that of the single registry write.
    if (value == server_.Company)
        return true;
    server_.Company = value;
    return registry_.writeString(RegRoot::LocalMachine, SettingsKey, QStringLiteral("Company"),
                                 value);
}

bool SettingsStore::SetBadList(QStringList words, const QString& message, bool showMessage,
                               bool autoClose) {
    // Words are sorted before they are kept and written to the data file in the home folder; the
    // three message values go to the registry in one batch.
    sortBadWords(words);
    server_.BadList = words;
    bool ok = writeBadWords(home_, server_.BadList);
    {
        platform::Registry::Batch batch(registry_);
        const bool written = registry_.writeDWord(RegRoot::LocalMachine, SettingsKey,
                                                  QStringLiteral("AutoClose"), autoClose) &&
                             registry_.writeDWord(RegRoot::LocalMachine, SettingsKey,
                                                  QStringLiteral("ShowCloseMsg"), showMessage) &&
                             registry_.writeString(RegRoot::LocalMachine, SettingsKey,
                                                   QStringLiteral("AutoMsg"), message) &&
                             batch.commit();
        // ok is false when either the file or the registry write failed.
        ok = ok && written;
    }
    // Memory takes the new values even when a write failed.
    server_.AutoClose = autoClose;
    server_.ShowCloseMsg = showMessage;
    server_.AutoMsg = message;
    return ok;
}

bool SettingsStore::SetFilterData(const TFilterData& value) {
    server_.FilterData = value;
    // This setter and the ones below look their setting up by name and write that one value alone.
    return writeSetting(registry_, *findSetting(serverTable(), QStringLiteral("FWall")), server_);
}

bool SettingsStore::SetSteInterval(qint32 milliseconds) {
    // An unchanged interval returns true with no write.
    if (milliseconds == server_.SteInterval)
        return true;
    server_.SteInterval = milliseconds;
    return writeSetting(registry_, *findSetting(serverTable(), QStringLiteral("MRInterval")),
                        server_);
}

bool SettingsStore::SetShowTickets(bool value) {
    view_.ShowTickets = value;
    return writeSetting(registry_, *findSetting(viewTable(), QStringLiteral("ShowTickets")), view_);
}

bool SettingsStore::SetClientVer(const TDownloadInfo& value) {
    view_.ClientVer = value;
    return writeSetting(registry_, *findSetting(viewTable(), QStringLiteral("ClientVer")), view_);
}

bool SettingsStore::SetAutoDelete(bool value) {
    view_.AutoDelete = value;
    return writeSetting(registry_, *findSetting(viewTable(), QStringLiteral("AutoDelete")), view_);
}

std::optional<SettingsError> SettingsStore::LoadSteInterval() {
    const qsizetype errorsBefore = loadErrors_.size();
    // Reads only the interval, and reports its error the way a full load does.
    readKeepingDefault(*findSetting(serverTable(), QStringLiteral("MRInterval")), server_);
    if (loadErrors_.size() > errorsBefore)
        return loadErrors_.at(errorsBefore);
    return std::nullopt;
}

void SettingsStore::LoadBadList() {
    // When the data file cannot be read, the list in memory stays as it is.
    if (auto words = readBadWords(home_)) {
        sortBadWords(*words);
        server_.BadList = *words;
    }
}

bool SettingsStore::ReadAutoDelete() {
    try {
        readSetting(registry_, *findSetting(viewTable(), QStringLiteral("AutoDelete")), view_);
    } catch (const StoredValueError&) {
        // Another type under that name: the queue keeps its entries, as by default.
        view_.AutoDelete = false;
    }
    // Returns the value in memory, which stays as it was when nothing is stored under the name.
    return view_.AutoDelete;
}

template <class S>
bool SettingsStore::setInTable(const Setting<S>& s, S& values, const QString& text, QString* error,
                               bool refuseNowToo) {
    // Both callers always pass a valid error string.
    if (s.flags & Derived) {
        *error = QStringLiteral("%1 follows another setting and cannot be set").arg(s.name);
        return false;
    }
    // Parsing works on a copy, so a parse failure leaves values untouched.
    S parsed = values;
    if (!parseSetting(s, text, parsed, error))
        return false;
    const FieldValue before = valueOf(s.field(values));
    const FieldValue after = valueOf(s.field(parsed));
    // refuseNow is asked only for a real change; SetKey turns it off.
    if (before != after && refuseNowToo) {
        if (const auto r = refuseNow(s.name)) {
            *error = QStringLiteral("%1: %2").arg(s.name, r->text());
            return false;
        }
    }
    // The registry is written before memory changes: a failed write leaves the live value as it
    // was.
    if (!writeSetting(registry_, s, parsed)) {
        *error = QStringLiteral("%1 could not be stored: %2").arg(s.name, registry_.lastError());
        return false;
    }
    assign(s.field(values), after);
    // The effect learns whether the value moved, while the changed hook is called even for an
    // unchanged value.
    runEffect(s.effect, before != after);
    if (hooks_.changed)
        hooks_.changed(s.name);
    return true;
}

bool SettingsStore::setByName(const QString& name, const QString& text, QString* error) {
    QString ignored;
    // A null error is bound to a local string, so setInTable can always write the reason.
    QString& why = error ? *error : ignored;
    // The server table is searched first, so its match wins.
    if (const auto* s = findSetting(serverTable(), name))
        return setInTable(*s, server_, text, &why);
    if (const auto* s = findSetting(viewTable(), name))
        return setInTable(*s, view_, text, &why);
    why = QStringLiteral("unknown setting \"%1\"").arg(name);
    return false;
}

bool SettingsStore::SetKey(const QString& key, QString* error) {
    QString ignored;
    // refuseNowToo is false, so listed PCs do not block this change; the setting's parse rules
    // still apply.
    return setInTable(*findSetting(serverTable(), QStringLiteral("Key")), server_, key,
                      error ? error : &ignored, false);
}

std::optional<QString> SettingsStore::getByName(const QString& name) const {
    // Server values always come from memory.
    if (const auto* s = findSetting(serverTable(), name))
        return formatSetting(*s, server_);
    if (const auto* s = findSetting(viewTable(), name)) {
        if (!(s->flags & Unheld))
            return formatSetting(*s, view_);
        // A view value nobody holds is read fresh into a copy: when none is stored the copy keeps
        // the memory value, and a wrongly typed one falls back to memory too.
        ViewSettings fresh = view_;
        try {
            readSetting(registry_, *s, fresh);
        } catch (const StoredValueError&) {
            return formatSetting(*s, view_);
        }
        return formatSetting(*s, fresh);
    }
    return std::nullopt;
}

QStringList SettingsStore::names() {
    // Server names first, then view names, each in table order.
    QStringList out;
    for (const auto& s : serverTable())
        out << s.name;
    for (const auto& s : viewTable())
        out << s.name;
    return out;
}

} // namespace lanora::settings
