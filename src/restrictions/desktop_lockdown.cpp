#include "restrictions/desktop_lockdown.h"

#include "restrictions/policy_table.h"

// GLib's headers use names that Qt's keywords would replace; the project builds with
// QT_NO_KEYWORDS (Q_EMIT, Q_SIGNALS), so they can sit beside Qt's. Only this file sees them.
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace lanora::restrictions {

using net::TRestrictionRecord;

namespace {

constexpr const char* SchemaId = "org.gnome.desktop.lockdown";

// The 0-based flag of the group that stands for the policy value, or -1.
constexpr int flagIndex(FlagGroup group, std::string_view value) {
    const std::span<const PolicyEntry> table = policiesOf(group);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::string_view(table[i].value) == value)
            return int(i);
    return -1;
}

struct LockdownKey {
    FlagGroup group;
    int flag;        // in record order
    const char* key; // in the lockdown schema
};

constexpr LockdownKey lockdown(FlagGroup group, std::string_view value, const char* key) {
    return {group, flagIndex(group, value), key};
}

// The one mapping from flags to the desktop: a policy that forbids something the Linux
// desktop can forbid too. Every other flag has no counterpart here.
constexpr std::array<LockdownKey, 4> LockdownKeys{{
    lockdown(FlagGroup::General, "NoRun", "disable-command-line"),
    lockdown(FlagGroup::InternetExplorer, "NoPrinting", "disable-printing"),
    lockdown(FlagGroup::ControlPanel, "NoAddPrinter", "disable-print-setup"),
    lockdown(FlagGroup::InternetExplorer, "NoBrowserSaveAs", "disable-save-to-disk"),
}};
static_assert(std::ranges::all_of(LockdownKeys, [](const LockdownKey& k) { return k.flag >= 0; }),
              "every lockdown key stands for a flag of the policy table");

template <class Record> auto& flagOf(Record& set, const LockdownKey& k) {
    return flagsOf(set, k.group)[std::size_t(k.flag)];
}

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// Looked up rather than opened by name: GSettings ends the process when asked for a schema
// that is not installed, and a café's PC may well lack it.
Schema lockdownSchema() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    return Schema(g_settings_schema_source_lookup(source, SchemaId, TRUE));
}

Settings settingsFor(const Schema& schema) {
    return schema ? Settings(g_settings_new_full(schema.get(), nullptr, nullptr)) : nullptr;
}

// An older schema may lack a key; setting an unknown key would end the process too.
bool hasKey(const Schema& schema, const LockdownKey& k) {
    return g_settings_schema_has_key(schema.get(), k.key);
}

} // namespace

bool hasDesktopEffect(FlagGroup group, int index) {
    return std::ranges::any_of(
        LockdownKeys, [&](const LockdownKey& k) { return k.group == group && k.flag == index; });
}

bool DesktopLockdown::available() {
    return lockdownSchema() != nullptr;
}

bool DesktopLockdown::apply(const TRestrictionRecord& set) {
    const Schema schema = lockdownSchema();
    const Settings settings = settingsFor(schema);
    if (!settings)
        return false;
    bool ok = true;
    for (const LockdownKey& k : LockdownKeys) {
        // A key the administrator has locked is not writable: the rest are still set.
        if (!hasKey(schema, k) ||
            !g_settings_set_boolean(settings.get(), k.key, flagOf(set, k) != 0))
            ok = false;
    }
    g_settings_sync();
    return ok;
}

TRestrictionRecord DesktopLockdown::read() const {
    TRestrictionRecord set;
    const Schema schema = lockdownSchema();
    const Settings settings = settingsFor(schema);
    if (!settings)
        return set;
    for (const LockdownKey& k : LockdownKeys)
        if (hasKey(schema, k))
            flagOf(set, k) = g_settings_get_boolean(settings.get(), k.key) ? 1 : 0;
    return set;
}

} // namespace lanora::restrictions
