#pragma once

#include "platform/registry.h"
#include "settings/server_settings.h"
#include "settings/view_settings.h"

#include <QString>
#include <QVector>

#include <limits>
#include <stdexcept>
#include <variant>

namespace lanora::settings {

// How a value is kept in the registry and spelt on the command line.
enum class Kind {
    Boolean,   // DWORD 0/1, any non-zero reads true; "true"/"false"/"1"/"0"
    Integer,   // DWORD, signed 32-bit; decimal or 0x-hex
    Text,      // string
    Money,     // 8-byte binary: signed 64-bit count of ten-thousandths; "12.345"
    Real,      // 8-byte binary: IEEE double
    TimeOfDay, // 8-byte binary: IEEE double, fraction of a day; "hh:nn[:ss]"
    Colour4,   // 4-byte binary colour number
    Record,    // binary record of a fixed layout
};

enum Flag : unsigned {
    Load = 1u << 0,       // read by the owner's load
    Save = 1u << 1,       // written by the owner's save
    Trimmed = 1u << 2,    // text kept without leading and trailing blanks
    Secret = 1u << 3,     // never shown: by-name reads give a mask
    PerUser = 1u << 4,    // kept under the user root instead of the machine root
    Derived = 1u << 5,    // follows another value; not settable by name
    Unheld = 1u << 6,     // nobody keeps it in memory: by-name reads go to the registry
    Address = 1u << 7,    // text holding a dotted IPv4 address
    Colour = 1u << 8,     // integer colour number (red in the low byte); "#rrggbb" sets it too
    Connection = 1u << 9, // text naming a database server, refused with a password in it
};

// What else happens when a value changes (the hub's part goes through its hooks).
enum class Effect {
    None,
    StartTime,
    Multicast,
    Adapter,
    HourPrice,
    GamePrice,
    Credentials,
    PrintMonitor,
    ClientStyle, // the PCs' lock-screen style
    Terminate,   // the PCs' rule for programs left open at logout
    QuickTimes,  // the window's minute buttons and quick login items
    TrayIcon,    // the window's tray icon
    Clock,       // the window's clock in the status bar
};

using FieldRef = std::variant<bool*, qint32*, QString*, double*, TPrinterRecord*, TFontInfo*,
                              TDirs*, TDownloadInfo*, TFilterData*>;

// One named value: its registry name (which is also its name on the command line and the
// control channel), how it is encoded and which field of S holds it.
template <class S> struct Setting {
    QString name;
    Kind kind;
    FieldRef (*field)(S&);
    unsigned flags = Load | Save;
    Effect effect = Effect::None;
    // Integers, amounts and numbers: the lowest and highest value accepted.
    qint64 min = std::numeric_limits<qint32>::min();
    qint64 max = std::numeric_limits<qint32>::max();
    int maxLength = -1; // text: characters accepted, -1 for all
};

// The table of the server settings and the single values the hub keeps beside them, and the
// table of the main window's settings with its single values.
const QVector<Setting<ServerSettings>>& serverTable();
const QVector<Setting<ViewSettings>>& viewTable();

template <class S>
const Setting<S>* findSetting(const QVector<Setting<S>>& table, const QString& name) {
    for (const Setting<S>& s : table)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// A stored value that cannot be read as its setting: another registry type or a binary
// value of the wrong size.
class StoredValueError : public std::runtime_error {
public:
    StoredValueError(QString setting, const QString& message);
    QString setting;
    QString message;
};

// A copy of a field's value, and writing one back.
using FieldValue = std::variant<bool, qint32, QString, double, TPrinterRecord, TFontInfo, TDirs,
                                TDownloadInfo, TFilterData>;
FieldValue valueOf(const FieldRef& field);
void assign(const FieldRef& field, const FieldValue& value);

// Registry places of the settings.
inline const QString SettingsKey = platform::ServerKey + QStringLiteral("\\Settings");

// Reads the value into its field when it exists; true when it did. Throws StoredValueError.
template <class S> bool readSetting(const platform::Registry& reg, const Setting<S>& s, S& values);
// Writes the field's value; false when the registry refused.
template <class S> bool writeSetting(platform::Registry& reg, const Setting<S>& s, const S& values);
// The value as text; secrets are masked.
template <class S> QString formatSetting(const Setting<S>& s, const S& values);
// Parses text into the field and applies the setting's rules (setting_rules.h); on failure
// the field is unchanged and *error says why, in the words the options dialog uses.
template <class S>
bool parseSetting(const Setting<S>& s, const QString& text, S& values, QString* error);
// Applies the setting's text rules (trimming, length) to its field.
template <class S> void normaliseSetting(const Setting<S>& s, S& values);

QString kindName(Kind kind);

} // namespace lanora::settings
