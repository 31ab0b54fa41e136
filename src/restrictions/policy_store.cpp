/*
 * Writes a restriction record into the registry under a base path and reads it back. Each of the
 * three flag groups goes through its policy table, where an entry's position matches the flag's
 * index and its style says how the flag is stored. The drive masks and the run-only switch are
 * values under the explorer key, and the app list lives in its own key. apply and dropRunOnlyList
 * run inside a Registry::Batch and commit it only when every write succeeded. runOnlyList and
 * setAppList build the run-only list, adding the program's own file name so the list never shuts
 * it out.
 */
#include "restrictions/policy_store.h"

#include "restrictions/policy_table.h"

#include <span>

namespace lanora::restrictions {

using net::TRestrictionRecord;
using platform::Registry;
using platform::RegistryTypeError;

namespace {

const QString ClientProgram = QStringLiteral("orvclient.exe");
const QString ClientGuard = QStringLiteral("_orvguard.exe");

// The DWORD written for a flag that is on; a flag that is off is written as 0.
quint32 storedValue(WriteStyle style) {
    switch (style) {
    case WriteStyle::DWordTwo:
        return 2;
    case WriteStyle::ZoneDownload:
        return 3;
    default:
        return 1;
    }
}

// A value that is missing or of another type reads as absent: the flag stays clear.
std::optional<quint32> dword(const Registry& r, RegRoot root, const QString& key,
                             const QString& name) {
    try {
        return r.readDWord(root, key, name);
    } catch (const RegistryTypeError&) {
        return std::nullopt;
    }
}

// Windows and Unix separators alike: list entries may come from either.
QString fileNameOf(const QString& entry) {
    const QString name = net::appNameKey(entry);
    // The last separator of either kind splits the name. With none, lastIndexOf gives -1 and
    // mid(0) keeps the whole name.
    return name.mid(std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
}

} // namespace

PolicyStore::PolicyStore(Registry& registry, QString base)
    : registry_(registry), base_(std::move(base)) {}

QString PolicyStore::path(QLatin1StringView key) const {
    return base_ + u'\\' + key;
}

bool PolicyStore::apply(const TRestrictionRecord& set) {
    Registry::Batch batch(registry_);
    bool ok = true;
    // `flags` is indexed by table position and must be at least as long as the table.
    const auto writeGroup = [&](std::span<const PolicyEntry> table, std::span<const quint8> flags) {
        for (size_t i = 0; i < table.size(); ++i) {
            const PolicyEntry& e = table[i];
            const bool on = flags[i] != 0;
            const QString key = path(QLatin1StringView(e.key));
            // Inverted storage: a flag that is on deletes the key and a flag that is off creates
            // it, and read() treats a missing key as on.
            if (e.style == WriteStyle::NameSpaceKey) {
                if (on && registry_.keyExists(e.root, key))
                    ok = registry_.deleteKey(e.root, key) && ok;
                else if (!on)
                    ok = registry_.createKey(e.root, key) && ok;
            } else {
                // The call comes before `&& ok`, so each later write is still tried after a
                // failure.
                ok = registry_.writeDWord(e.root, key, QString::fromLatin1(e.value),
                                          on ? storedValue(e.style) : 0) &&
                     ok;
            }
        }
    };
    const QString explorer = path(ExplorerPolicyKey);
    const QString runList = path(RunListKey);
    const auto user = RegRoot::CurrentUser;

    writeGroup(GeneralPolicies, set.General);
    ok = registry_.writeDWord(user, explorer, DefaultButtonsValue, 1) && ok;
    ok = registry_.writeDWord(user, explorer, RestrictRunValue, set.AppRestrictions ? 1 : 0) && ok;
    // The list key is rebuilt from scratch, so entries from a longer earlier list do not linger;
    // values are named 0, 1, 2 and so on.
    if (registry_.keyExists(user, runList))
        ok = registry_.deleteKey(user, runList) && ok;
    ok = registry_.createKey(user, runList) && ok;
    for (qsizetype i = 0; i < set.Apps.size(); ++i)
        ok = registry_.writeString(user, runList, QString::number(i), set.Apps[i].text()) && ok;

    writeGroup(InternetExplorerPolicies, set.InternetExplorer);
    writeGroup(ControlPanelPolicies, set.ControlPanel);

    // Only the low half of each mask is a policy value; the "ALL" bit lies within it.
    ok = registry_.writeDWord(user, explorer, HiddenDrivesValue, quint32(set.HiddenDrives)) && ok;
    ok = registry_.writeDWord(user, explorer, PreventedDrivesValue, quint32(set.PreventedDrives)) &&
         ok;
    // commit is reached only when every write succeeded.
    return ok && batch.commit();
}

TRestrictionRecord PolicyStore::read() const {
    TRestrictionRecord set;
    const auto readGroup = [&](std::span<const PolicyEntry> table, std::span<quint8> flags) {
        for (size_t i = 0; i < table.size(); ++i) {
            const PolicyEntry& e = table[i];
            const QString key = path(QLatin1StringView(e.key));
            if (e.style == WriteStyle::NameSpaceKey) {
                // A missing key reads as the flag set.
                flags[i] = !registry_.keyExists(e.root, key);
            } else {
                const auto v = dword(registry_, e.root, key, QString::fromLatin1(e.value));
                // The zone value has other meanings than 0 and 3: only 3 is the flag.
                flags[i] = e.style == WriteStyle::ZoneDownload ? v == 3u : v.value_or(0) != 0;
            }
        }
    };
    readGroup(GeneralPolicies, set.General);
    readGroup(InternetExplorerPolicies, set.InternetExplorer);
    readGroup(ControlPanelPolicies, set.ControlPanel);

    const auto user = RegRoot::CurrentUser;
    const QString explorer = path(ExplorerPolicyKey);
    set.HiddenDrives = dword(registry_, user, explorer, QString(HiddenDrivesValue)).value_or(0);
    set.PreventedDrives =
        dword(registry_, user, explorer, QString(PreventedDrivesValue)).value_or(0);
    set.AppRestrictions =
        dword(registry_, user, explorer, QString(RestrictRunValue)).value_or(0) != 0;
    const QString runList = path(RunListKey);
    // A value of another type is skipped, and the rest are still read.
    for (const QString& name : registry_.valueNames(user, runList)) {
        try {
            if (const auto app = registry_.readString(user, runList, name))
                set.Apps.append(net::TAppName::fromText(*app));
        } catch (const RegistryTypeError&) {
        }
    }
    return set;
}

bool PolicyStore::dropRunOnlyList() {
    Registry::Batch batch(registry_);
    const auto user = RegRoot::CurrentUser;
    const QString explorer = path(ExplorerPolicyKey), runList = path(RunListKey);
    bool ok = true;
    if (registry_.keyExists(user, runList))
        ok = registry_.deleteKey(user, runList);
    // The value is set to 0 only when it exists; it is never created here.
    if (registry_.valueExists(user, explorer, RestrictRunValue))
        ok = registry_.writeDWord(user, explorer, RestrictRunValue, 0) && ok;
    return ok && batch.commit();
}

QStringList runOnlyList(const QStringList& apps, const QString& ownFileName) {
    QStringList list;
    for (const QString& app : apps)
        if (const QString name = fileNameOf(app); !name.isEmpty())
            list.append(name);
    // When no name is left, the empty list is returned without adding the program's own name.
    if (list.isEmpty())
        return list;
    const QString own = fileNameOf(ownFileName);
    if (!own.isEmpty() && !list.contains(own))
        list.append(own);
    // The client program also brings its guard into the list.
    if (own == ClientProgram && !list.contains(ClientGuard))
        list.append(ClientGuard);
    return list;
}

void setAppList(TRestrictionRecord& set, const QStringList& apps, const QString& ownFileName) {
    set.Apps.clear();
    for (const QString& name : runOnlyList(apps, ownFileName))
        set.Apps.append(net::TAppName::fromText(name));
    // With no apps left the run-only switch is cleared, so the record never asks for a restriction
    // with an empty list.
    if (set.Apps.isEmpty())
        set.AppRestrictions = false;
}

} // namespace lanora::restrictions
