/*
 * Describes each stored setting of the server and view settings as a row in one of two static
 * tables, and converts one setting at a time between its struct field, the registry and text. Each
 * row pairs a registry value name with a Kind, a field accessor, flags and limits. readSetting and
 * writeSetting choose the registry type by the Kind and the root by the PerUser flag.
 * formatSetting and parseSetting do the same for text, and parseSetting refuses values through the
 * shared rules of setting_rules.h. Text passes through textRules both when it is read and when it
 * is written.
 */
#include "settings/setting_table.h"

#include "platform/money.h"
#include "settings/setting_rules.h"

#include <QRegularExpression>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>

namespace lanora::settings {

using platform::RegRoot;

// Field accessor of a table row: the settings struct is named S in each table.
#define FIELD(member) [](S& v) -> FieldRef { return &v.member; }

// The rows of the server settings struct. A row that gives only a name, kind and field takes the
// defaults of Setting for its flags, effect and limits. The Kind of each row must match the
// pointer type its FIELD accessor yields, because every converter below reaches the field with
// std::get on that type.
const QVector<Setting<ServerSettings>>& serverTable() {
    using S = ServerSettings;
    using K = Kind;
    // Load | Save, the flags of most rows that give flags at all. Extra flags are or-ed onto it,
    // as in LS | Trimmed | Secret.
    constexpr unsigned LS = Load | Save;
    // Range of the three port rows: 1 to 65535, the span of a TCP or UDP port number without 0.
    constexpr qint64 PortMin = 1, PortMax = 65535;
    // Upper limit of every Money row. parseSetting compares it, as a double, with the parsed
    // amount through refuseNumber.
    constexpr qint64 MoneyMax = 1'000'000'000;
    // A function-local static, so it is built on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const QVector<Setting<S>> table = {
        {QStringLiteral("Key"), K::Text, FIELD(Key), LS | Secret, Effect::None, 0, 0, KeyLength},
        {QStringLiteral("ServerUdp"), K::Integer, FIELD(LocalPort), LS, Effect::None, PortMin,
         PortMax},
        {QStringLiteral("ClientUdp"), K::Integer, FIELD(RemotePort), LS, Effect::None, PortMin,
         PortMax},
        {QStringLiteral("ServerTcp"), K::Integer, FIELD(TcpPort), LS, Effect::None, PortMin,
         PortMax},
        {QStringLiteral("FirstMinutes"), K::Integer, FIELD(FirstMinutes), LS, Effect::None, 0},
        {QStringLiteral("PriceByDay"), K::Boolean, FIELD(PriceByDay)},
        {QStringLiteral("TimerPriceByDay"), K::Boolean, FIELD(TimerPriceByDay)},
        {QStringLiteral("PriceByTime"), K::Boolean, FIELD(PriceByTime)},
        {QStringLiteral("TimerPriceByTime"), K::Boolean, FIELD(TimerPriceByTime)},
        {QStringLiteral("RebootOn"), K::Boolean, FIELD(RebootOn)},
        {QStringLiteral("ShutDownOn"), K::Boolean, FIELD(ShutDownOn)},
        {QStringLiteral("DblClick"), K::Boolean, FIELD(DblClick)},
        {QStringLiteral("TerminateApp"), K::Boolean, FIELD(TerminateOnClose), LS,
         Effect::Terminate},
        {QStringLiteral("ShowPCName"), K::Boolean, FIELD(ShowPCName)},
        {QStringLiteral("AutoPrint"), K::Boolean, FIELD(AutoPrint)},
        {QStringLiteral("AutoLog"), K::Boolean, FIELD(AutoLog)},
        {QStringLiteral("NoConfirm"), K::Boolean, FIELD(NoConfirm)},
        {QStringLiteral("Ordering"), K::Boolean, FIELD(Ordering)},
        {QStringLiteral("CaseSensitive"), K::Boolean, FIELD(CaseSensitive)},
        {QStringLiteral("PrintMonitor"), K::Boolean, FIELD(PrintMonitor), LS, Effect::PrintMonitor},
        {QStringLiteral("AutoRelogin"), K::Boolean, FIELD(AutoRelogin)},
        {QStringLiteral("IgnoreRequest"), K::Boolean, FIELD(IgnoreRequest)},
        {QStringLiteral("Zebra"), K::Boolean, FIELD(ZebraStyle)},
        {QStringLiteral("Plugin"), K::Boolean, FIELD(USBPluginWarning)},
        {QStringLiteral("Plugout"), K::Boolean, FIELD(USBPlugoutWarning)},
        {QStringLiteral("Shutdown"), K::Boolean, FIELD(ShutdownDisabled)},
        {QStringLiteral("USBPricing"), K::Boolean, FIELD(USBPricing)},
        {QStringLiteral("WarnUser"), K::Boolean, FIELD(WarnUser)},
        {QStringLiteral("WarnUserOnLogin"), K::Boolean, FIELD(WarnUserOnLogin)},
        {QStringLiteral("WarnUserOnLogout"), K::Boolean, FIELD(WarnUserOnLogout)},
        {QStringLiteral("Speak"), K::Text, FIELD(Speak)},
        {QStringLiteral("Anonymous"), K::Text, FIELD(Anonymous)},
        {QStringLiteral("ColumnToSort"), K::Integer, FIELD(ColumnToSort), LS, Effect::None, 0},
        {QStringLiteral("ColSort"), K::Integer, FIELD(ColSort), LS, Effect::None, -1, 1},
        {QStringLiteral("USBUnit"), K::Integer, FIELD(USBUnit), LS, Effect::None, 0, 6},
        {QStringLiteral("StartTime"), K::TimeOfDay, FIELD(RStartTime), LS, Effect::StartTime},
        {QStringLiteral("EndTime"), K::TimeOfDay, FIELD(REndTime), Save | Derived},
        {QStringLiteral("HourPrice"), K::Money, FIELD(HourPrice), LS, Effect::HourPrice, 0,
         MoneyMax},
        {QStringLiteral("GamePrice"), K::Money, FIELD(GamePrice), LS, Effect::GamePrice, 0,
         MoneyMax},
        {QStringLiteral("PrintPrice"), K::Money, FIELD(PrintPrice), LS, Effect::None, 0, MoneyMax},
        {QStringLiteral("USBPrice"), K::Money, FIELD(USBPrice), LS, Effect::None, 0, MoneyMax},
        {QStringLiteral("MinimalCost"), K::Money, FIELD(MinimalCost), LS, Effect::None, 0,
         MoneyMax},
        {QStringLiteral("USBRound"), K::Money, FIELD(USBRound), LS, Effect::None, 0, MoneyMax},
        {QStringLiteral("RoundBy"), K::Money, FIELD(RoundBy), LS, Effect::None, 0, MoneyMax},
        {QStringLiteral("PrinterInfo"), K::Record, FIELD(PrinterInfo)},
        {QStringLiteral("FontInfo"), K::Record, FIELD(FontInfo)},
        {QStringLiteral("Adapter"), K::Text, FIELD(MacAddress), LS, Effect::Adapter},
        {QStringLiteral("MultiCastIP"), K::Text, FIELD(MulticastIP), LS | Trimmed | Address,
         Effect::Multicast},
        {QStringLiteral("CustomName"), K::Text, FIELD(CustomName)},
        {QStringLiteral("PlaypayName"), K::Text, FIELD(PlaypayName)},
        {QStringLiteral("LoginSound"), K::Text, FIELD(LoginSound)},
        {QStringLiteral("TimerSound"), K::Text, FIELD(TimerSound)},
        {QStringLiteral("OrderSound"), K::Text, FIELD(OrderSound)},
        {QStringLiteral("CLNUser"), K::Text, FIELD(ClientUsername), LS | Trimmed,
         Effect::Credentials},
        {QStringLiteral("CLNPass"), K::Text, FIELD(ClientPassword), LS | Trimmed | Secret,
         Effect::Credentials},
        {QStringLiteral("TimeFreezePass"), K::Text, FIELD(TimeFreezePass), LS | Trimmed | Secret},
        {QStringLiteral("ShadowDefenderPass"), K::Text, FIELD(ShadowDefenderPass),
         LS | Trimmed | Secret},
        {QStringLiteral("DeepFreezePass"), K::Text, FIELD(DeepFreezePass), LS | Trimmed | Secret},
        {QStringLiteral("ClientLoginSound"), K::Text, FIELD(ClientLoginSound)},
        {QStringLiteral("ClientLogoutSound"), K::Text, FIELD(ClientLogoutSound)},
        {QStringLiteral("UniqueServerID"), K::Text, FIELD(UniqueServerID)},
        {QStringLiteral("ShadowDirs"), K::Record, FIELD(ShadowDirs)},
        {QStringLiteral("DefaultPrepaid"), K::Boolean, FIELD(DefaultPrepaid)},
        {QStringLiteral("DefaultPlaypay"), K::Boolean, FIELD(DefaultPlaypay)},
        {QStringLiteral("PrintConfirm"), K::Boolean, FIELD(PrintConfirm)},
        {QStringLiteral("TicketPrefix"), K::Text, FIELD(TicketPrefix)},
        {QStringLiteral("TicketULen"), K::Integer, FIELD(TicketULen), LS, Effect::None, 0, 30},
        {QStringLiteral("TicketPLen"), K::Integer, FIELD(TicketPLen), LS, Effect::None, 0, 30},
        {QStringLiteral("TicketExpires"), K::Integer, FIELD(TicketExpires), LS, Effect::None, 0,
         36500},
        {QStringLiteral("SCEnabled"), K::Boolean, FIELD(SCEnabled)},
        {QStringLiteral("SCTickets"), K::Boolean, FIELD(SCTickets)},
        {QStringLiteral("VatValue"), K::Real, FIELD(VatValue), LS, Effect::None, 0, 100},
        {QStringLiteral("ShutIDLE"), K::Boolean, FIELD(ShutdownOnIDLE)},
        {QStringLiteral("ShutLogout"), K::Boolean, FIELD(ShutdownOnLogout)},
        {QStringLiteral("ShutIDLEMinute"), K::Integer, FIELD(ShutdownOnIDLEMinute), LS,
         Effect::None, 0},
        {QStringLiteral("ShutLogoutMinute"), K::Integer, FIELD(ShutdownOnLogoutMinute), LS,
         Effect::None, 0},
        {QStringLiteral("BWEnabled"), K::Boolean, FIELD(BWEnabled)},
        {QStringLiteral("BWDownload"), K::Integer, FIELD(BWDownload), LS, Effect::None, 0},
        {QStringLiteral("BWUpload"), K::Integer, FIELD(BWUpload), LS, Effect::None, 0},
        {QStringLiteral("ZColor1"), K::Integer, FIELD(ZebraColor1), LS | Colour},
        {QStringLiteral("ZColor2"), K::Integer, FIELD(ZebraColor2), LS | Colour},
        {QStringLiteral("ZFont1"), K::Integer, FIELD(ZebraFont1), LS | Colour},
        {QStringLiteral("ZFont2"), K::Integer, FIELD(ZebraFont2), LS | Colour},
        {QStringLiteral("WarnClient"), K::Boolean, FIELD(WarnClient)},
        {QStringLiteral("WarnServer"), K::Boolean, FIELD(WarnServer)},
        {QStringLiteral("ClnBWMsg"), K::Text, FIELD(ClnBWMsg)},
        {QStringLiteral("SrvBWMsg"), K::Text, FIELD(SrvBWMsg)},
        {QStringLiteral("NoCafe"), K::Boolean, FIELD(NoCafe)},
        {QStringLiteral("NoHide"), K::Boolean, FIELD(NoHide)},
        {QStringLiteral("NoLogout"), K::Boolean, FIELD(NoLogout)},
        {QStringLiteral("NoStartTime"), K::Boolean, FIELD(NoStartTime)},
        {QStringLiteral("NoRemainTime"), K::Boolean, FIELD(NoRemainTime)},
        {QStringLiteral("NoUsedTime"), K::Boolean, FIELD(NoUsedTime)},
        {QStringLiteral("NoCost"), K::Boolean, FIELD(NoCost)},
        {QStringLiteral("NoRequest"), K::Boolean, FIELD(NoRequest)},
        {QStringLiteral("Database"), K::Text, FIELD(Database), LS | Trimmed | Connection},
        {QStringLiteral("DatabasePasswordFile"), K::Text, FIELD(DatabasePasswordFile),
         LS | Trimmed},
        {QStringLiteral("Branch"), K::Text, FIELD(Branch), LS | Trimmed, Effect::None, 0, 0, 64},
        // Read at load, written only by their own setters.
        {QStringLiteral("Company"), K::Text, FIELD(Company), Load},
        {QStringLiteral("AutoClose"), K::Boolean, FIELD(AutoClose), Load},
        {QStringLiteral("ShowCloseMsg"), K::Boolean, FIELD(ShowCloseMsg), Load},
        {QStringLiteral("AutoMsg"), K::Text, FIELD(AutoMsg), Load},
        // Single values with their own readers and writers.
        {QStringLiteral("FWall"), K::Record, FIELD(FilterData), 0},
        {QStringLiteral("MRInterval"), K::Integer, FIELD(SteInterval), PerUser, Effect::None, 1},
    };
    return table;
}

// The rows of the view settings struct, built and shared like serverTable. b1 to b9 map to
// QuickTimeButtons[0] to [8], and each is limited to 1 to QuickMax.
const QVector<Setting<ViewSettings>>& viewTable() {
    using S = ViewSettings;
    using K = Kind;
    constexpr unsigned LS = Load | Save;
    constexpr qint64 QuickMax = 100000; // minutes of a quick-time button, as the options allow
    // Built once on first call, like the server table.
    static const QVector<Setting<S>> table = {
        {QStringLiteral("b1"), K::Integer, FIELD(QuickTimeButtons[0]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b2"), K::Integer, FIELD(QuickTimeButtons[1]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b3"), K::Integer, FIELD(QuickTimeButtons[2]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b4"), K::Integer, FIELD(QuickTimeButtons[3]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b5"), K::Integer, FIELD(QuickTimeButtons[4]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b6"), K::Integer, FIELD(QuickTimeButtons[5]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b7"), K::Integer, FIELD(QuickTimeButtons[6]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b8"), K::Integer, FIELD(QuickTimeButtons[7]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("b9"), K::Integer, FIELD(QuickTimeButtons[8]), LS, Effect::QuickTimes, 1,
         QuickMax},
        {QStringLiteral("TimeFormat"), K::Text, FIELD(TimeFormat)},
        {QStringLiteral("Style"), K::Text, FIELD(Style)},
        {QStringLiteral("MonitorBG"), K::Text, FIELD(MonitorBG)},
        {QStringLiteral("ClientTheme"), K::Text, FIELD(ClientTheme), LS, Effect::ClientStyle},
        {QStringLiteral("MonitorColor"), K::Colour4, FIELD(MonitorColor)},
        {QStringLiteral("ViewStyle"), K::Integer, FIELD(ViewStyle), LS, Effect::None, 0, 3},
        {QStringLiteral("GridLines"), K::Boolean, FIELD(GridLines)},
        {QStringLiteral("MonitorTool"), K::Boolean, FIELD(MonitorTool)},
        {QStringLiteral("AutoArrange"), K::Boolean, FIELD(AutoArrange)},
        {QStringLiteral("ShowClock"), K::Boolean, FIELD(ShowClock), LS, Effect::Clock},
        {QStringLiteral("TrayIcon"), K::Boolean, FIELD(TrayIcon), LS, Effect::TrayIcon},
        {QStringLiteral("URLLogActive"), K::Boolean, FIELD(URLLogActive)},
        {QStringLiteral("AutoHide"), K::Boolean, FIELD(AutoHide)},
        {QStringLiteral("Currency"), K::Text, FIELD(Currency), LS, Effect::None, 0, 0, 10},
        {QStringLiteral("CurrencyFormat"), K::Integer, FIELD(CurrencyFormat), LS, Effect::None, 0,
         3},
        {QStringLiteral("SyncOption"), K::Integer, FIELD(SyncOption)},
        {QStringLiteral("Dbloption"), K::Integer, FIELD(Dbloption), LS, Effect::None, 0, 2},
        {QStringLiteral("ShowAnim"), K::Boolean, FIELD(ShowAnim)},
        {QStringLiteral("ToolBarNew"), K::Boolean, FIELD(ToolBarNew)},
        {QStringLiteral("StatusBar"), K::Boolean, FIELD(StatusBar)},
        {QStringLiteral("LeftPanel"), K::Boolean, FIELD(LeftPanel)},
        {QStringLiteral("LMenu"), K::Integer, FIELD(LMenu)},
        {QStringLiteral("BottomPanel"), K::Boolean, FIELD(BottomPanel)},
        {QStringLiteral("NoError"), K::Boolean, FIELD(NoError)},
        {QStringLiteral("ShowTickets"), K::Boolean, FIELD(ShowTickets), Load},
        {QStringLiteral("Mlng"), K::Boolean, FIELD(Mlng)},
        {QStringLiteral("Sync_Enabled"), K::Boolean, FIELD(Sync_Enabled)},
        {QStringLiteral("Sync_Sch"), K::Boolean, FIELD(Sync_Sch)},
        {QStringLiteral("Sync_Sch_Int"), K::Integer, FIELD(Sync_Sch_Int), LS, Effect::None, 1},
        {QStringLiteral("SmallIcons"), K::Boolean, FIELD(SmallIcons)},
        {QStringLiteral("Sync_Terminate"), K::Boolean, FIELD(Sync_Terminate)},
        {QStringLiteral("Sync_LogSize"), K::Integer, FIELD(Sync_LogSize), LS, Effect::None, 0},
        {QStringLiteral("Sync_ShowLog"), K::Boolean, FIELD(Sync_ShowLog)},
        {QStringLiteral("AutoBackup"), K::Boolean, FIELD(AutoBackup)},
        {QStringLiteral("BackupFile"), K::Text, FIELD(BackupFile), LS | Trimmed},
        {QStringLiteral("ClientVer"), K::Record, FIELD(ClientVer), Load},
        {QStringLiteral("TimerGrid"), K::Boolean, FIELD(TimerGrid)},
        {QStringLiteral("ShortcutGrid"), K::Boolean, FIELD(ShortcutGrid)},
        {QStringLiteral("ShortcutDetailed"), K::Integer, FIELD(ShortcutDetailed)},
        // Read back as well, so that saving the view keeps what the operator chose.
        {QStringLiteral("DRDWay"), K::Boolean, FIELD(DRDWay)},
        // Single values with their own readers and writers.
        {QStringLiteral("NoUpdate"), K::Text, FIELD(NoUpdate), PerUser},
        {QStringLiteral("AutoDelete"), K::Boolean, FIELD(AutoDelete), PerUser | Unheld},
        {QStringLiteral("Language"), K::Text, FIELD(Language), Unheld},
    };
    return table;
}

#undef FIELD

// Keeps the setting's name and the message as QStrings. The same message, converted with
// toStdString, becomes what() of the runtime_error base.
StoredValueError::StoredValueError(QString name, const QString& text)
    : std::runtime_error(text.toStdString()), setting(std::move(name)), message(text) {}

// Dereferences whichever pointer the FieldRef holds and returns a copy of the pointee. Every
// pointee type must therefore also be an alternative of FieldValue.
FieldValue valueOf(const FieldRef& field) {
    return std::visit([](auto* p) -> FieldValue { return *p; }, field);
}

// Writes the value through the field pointer. std::get throws std::bad_variant_access when the
// value holds another type than the one the field points to.
void assign(const FieldRef& field, const FieldValue& value) {
    std::visit([&](auto* p) { *p = std::get<std::remove_pointer_t<decltype(p)>>(value); }, field);
}

// Lower-case names used in the StoredValueError message about a wrong registry type. A value
// outside the enum yields an empty string.
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Boolean:
        return QStringLiteral("Boolean");
    case Kind::Integer:
        return QStringLiteral("integer");
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Money:
        return QStringLiteral("money");
    case Kind::Real:
        return QStringLiteral("real");
    case Kind::TimeOfDay:
        return QStringLiteral("time of day");
    case Kind::Colour4:
        return QStringLiteral("colour");
    case Kind::Record:
        return QStringLiteral("record");
    }
    return {};
}

namespace {

// Rows flagged PerUser live under the current user's root. Every other row lives under the local
// machine root.
RegRoot rootOf(unsigned flags) {
    return (flags & PerUser) ? RegRoot::CurrentUser : RegRoot::LocalMachine;
}

// The value as exactly 8 little-endian bytes, whatever the host order. readSetting decodes them
// back with qFromLittleEndian<quint64>.
QByteArray le64(quint64 v) {
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Same as le64 for 4 bytes. Colour4 values are stored this way.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Returns the stored bytes of the row, or an empty array with *found false when the value is
// absent. An absent value is not an error. A present value of the wrong size throws
// StoredValueError: a Money value stored with 4 bytes gives "stored with 4 bytes, expected 8".
template <class S>
QByteArray readBinaryOfSize(const platform::Registry& reg, const Setting<S>& s, int size,
                            bool* found) {
    const auto bytes = reg.readBinary(rootOf(s.flags), SettingsKey, s.name);
    *found = bytes.has_value();
    if (!bytes)
        return {};
    if (bytes->size() != size)
        throw StoredValueError(s.name,
                               QStringLiteral("setting \"%1\" is stored with %2 bytes, expected %3")
                                   .arg(s.name)
                                   .arg(bytes->size())
                                   .arg(size));
    return *bytes;
}

// Records spelt as text: the printer by its name, the drives by their letters, the others as
// hexadecimal bytes of their layout.
QString recordText(const TPrinterRecord& r) {
    return r.Name;
}
// Drive records print as the letters TDirs itself reports.
QString recordText(const TDirs& r) {
    return r.letters();
}
// Any other record prints as encode(r) in hexadecimal, two digits per byte, in lower case. The
// exact-match overloads above take precedence over this template for printers and drives.
template <class R> QString recordText(const R& r) {
    return QString::fromLatin1(encode(r).toHex());
}

// The printer name is kept exactly as given, with no trimming. It is refused only above 255
// characters.
bool parseRecord(const QString& text, TPrinterRecord& r, QString* error) {
    if (text.size() > 255) {
        *error = QStringLiteral("a printer name has at most 255 characters");
        return false;
    }
    r.Name = text;
    return true;
}

// Surrounding spaces are dropped, and setLetters decides which letters are valid.
bool parseRecord(const QString& text, TDirs& r, QString* error) {
    if (!r.setLetters(text.trimmed())) {
        *error = QStringLiteral("expected drive letters C to Z");
        return false;
    }
    return true;
}

// The text must hold exactly 2 * R::Size hex digits in either case: for Size 4, "0a0B0c0D" is
// accepted and "0a0b0c" is refused. The decoded value goes into a fresh R and is copied into r
// only on success, so a refused text leaves r unchanged.
template <class R> bool parseRecord(const QString& text, R& r, QString* error) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    const QString t = text.trimmed();
    if (!hex.match(t).hasMatch() || t.size() != 2 * R::Size) {
        *error = QStringLiteral("expected %1 bytes as hexadecimal digits").arg(R::Size);
        return false;
    }
    R out;
    decode(QByteArray::fromHex(t.toLatin1()), out);
    r = out;
    return true;
}

// Compares after trimming and lower-casing, so " TRUE " and "1" give true. Any other word, such as
// "yes", sets *ok to false, and the false it returns must then be ignored.
bool parseBoolean(const QString& t, bool* ok) {
    const QString v = t.trimmed().toLower();
    *ok = true;
    if (v == QLatin1String("true") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

// A "0x" or "0X" prefix selects base 16, so "0x1F" gives 31. Any other text is read in base 10 and
// may carry a sign, as in "-1". A bare "0x" leaves nothing to parse and sets *ok to false.
qint64 parseInteger(const QString& t, bool* ok) {
    const QString v = t.trimmed();
    if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return v.mid(2).toLongLong(ok, 16);
    return v.toLongLong(ok, 10);
}

double parseNumber(const QString& t, bool* ok) {
    // Also turns infinite or NaN results into a failed parse, so refuseNumber never sees them as
    // numbers.
    const double v = t.trimmed().toDouble(ok); // "." as decimal separator, whatever the locale
    if (*ok && !std::isfinite(v))
        *ok = false;
    return v;
}

// "hh:nn" or "hh:nn:ss" on a 24-hour clock.
std::optional<platform::TDateTime> parseTimeOfDay(const QString& t) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(t.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt(), n = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || n > 59 || s > 59)
        return std::nullopt;
    return platform::encodeTime(h, n, s);
}

// Every class type except QString counts as a record. The if constexpr branches below compile
// their record code only for those variant alternatives.
template <class T> constexpr bool IsRecord = std::is_class_v<T> && !std::is_same_v<T, QString>;

// Trims first, when the row is flagged Trimmed, and then cuts to maxLength, so the limit counts
// characters after trimming. Branch, with limit 64, keeps the first 64 of a 70-character text. A
// negative maxLength keeps any length.
template <class S> QString textRules(const Setting<S>& s, QString text) {
    if (s.flags & Trimmed)
        text = text.trimmed();
    if (s.maxLength >= 0 && text.size() > s.maxLength)
        text.truncate(s.maxLength);
    return text;
}

// Rounds to currency precision, prints four decimals, then drops trailing zeros and a bare point.
// 12.5 gives "12.5000" and then "12.5". 3 gives "3.0000", then "3.", then "3". A rounded negative
// zero would print "-0" and is returned as "0".
QString formatMoney(double v) {
    QString t = QString::number(platform::roundCurrency(v), 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

} // namespace

// Only Text rows change. The field is rewritten in place through textRules, so it obeys the row's
// trimming and length limit.
template <class S> void normaliseSetting(const Setting<S>& s, S& values) {
    if (s.kind != Kind::Text)
        return;
    QString& text = *std::get<QString*>(s.field(values));
    text = textRules(s, text);
}

// Returns whether the value was stored. A missing value leaves the field as it was, with its
// default or earlier value. A value of another registry type becomes a StoredValueError naming the
// expected kind. A wrong byte count becomes a StoredValueError through readBinaryOfSize.
template <class S> bool readSetting(const platform::Registry& reg, const Setting<S>& s, S& values) {
    const RegRoot root = rootOf(s.flags);
    const FieldRef field = s.field(values);
    bool found = false;
    try {
        switch (s.kind) {
        case Kind::Boolean:
            if (const auto v = reg.readDWord(root, SettingsKey, s.name)) {
                *std::get<bool*>(field) = *v != 0;
                found = true;
            }
            break;
        case Kind::Integer:
            if (const auto v = reg.readDWord(root, SettingsKey, s.name)) {
                *std::get<qint32*>(field) = qint32(*v);
                found = true;
            }
            break;
        case Kind::Text:
            if (const auto v = reg.readString(root, SettingsKey, s.name)) {
                *std::get<QString*>(field) = *v;
                // Stored text with spaces or beyond the length limit is normalised in memory as
                // soon as it is read.
                normaliseSetting(s, values);
                found = true;
            }
            break;
        case Kind::Money:
        case Kind::Real:
        case Kind::TimeOfDay: {
            const QByteArray b = readBinaryOfSize(reg, s, 8, &found);
            if (!found)
                break;
            // Money keeps the 8 bytes as a signed 64-bit currency integer, converted through
            // fromCurrency. Real and TimeOfDay keep them as the raw bits of the double.
            const quint64 raw = qFromLittleEndian<quint64>(b.constData());
            *std::get<double*>(field) = s.kind == Kind::Money ? platform::fromCurrency(qint64(raw))
                                                              : std::bit_cast<double>(raw);
            break;
        }
        case Kind::Colour4: {
            const QByteArray b = readBinaryOfSize(reg, s, 4, &found);
            if (found)
                *std::get<qint32*>(field) = qFromLittleEndian<qint32>(b.constData());
            break;
        }
        // The expected size comes from the record type's own Size, so each record type is checked
        // against its own layout.
        case Kind::Record:
            std::visit(
                [&](auto* p) {
                    using T = std::remove_pointer_t<decltype(p)>;
                    if constexpr (IsRecord<T>) {
                        const QByteArray b = readBinaryOfSize(reg, s, T::Size, &found);
                        if (found)
                            decode(b, *p);
                    }
                },
                field);
            break;
        }
    } catch (const platform::RegistryTypeError&) {
        throw StoredValueError(s.name,
                               QStringLiteral("setting \"%1\" is stored with another type than %2")
                                   .arg(s.name, kindName(s.kind)));
    }
    return found;
}

// Returns the result of the registry write. Each kind is stored in the form readSetting expects:
// Boolean and Integer as DWORDs, Text as a string, and the rest as little-endian binary.
template <class S>
bool writeSetting(platform::Registry& reg, const Setting<S>& s, const S& values) {
    const RegRoot root = rootOf(s.flags);
    // The accessors take the struct by reference only to share one table for reading and writing.
    const FieldRef field = s.field(const_cast<S&>(values));
    switch (s.kind) {
    case Kind::Boolean:
        return reg.writeDWord(root, SettingsKey, s.name, *std::get<bool*>(field) ? 1 : 0);
    case Kind::Integer:
        // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF.
        return reg.writeDWord(root, SettingsKey, s.name, quint32(*std::get<qint32*>(field)));
    case Kind::Text:
        // textRules applies again here, so the stored text obeys trimming and the length limit
        // even when the field was set without normaliseSetting.
        return reg.writeString(root, SettingsKey, s.name, textRules(s, *std::get<QString*>(field)));
    case Kind::Money:
        // Money goes through toCurrency to a 64-bit integer, the inverse of fromCurrency in
        // readSetting.
        return reg.writeBinary(root, SettingsKey, s.name,
                               le64(quint64(platform::toCurrency(*std::get<double*>(field)))));
    case Kind::Real:
    case Kind::TimeOfDay:
        return reg.writeBinary(root, SettingsKey, s.name,
                               le64(std::bit_cast<quint64>(*std::get<double*>(field))));
    case Kind::Colour4:
        return reg.writeBinary(root, SettingsKey, s.name, le32(quint32(*std::get<qint32*>(field))));
    case Kind::Record:
        return std::visit(
            [&](auto* p) -> bool {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (IsRecord<T>)
                    return reg.writeBinary(root, SettingsKey, s.name, encode(*p));
                else
                    return false;
            },
            field);
    }
    // Reached only for a Kind value outside the listed cases.
    return false;
}

// Prints the field in a form that parseSetting accepts back for most kinds. Secret text is the
// exception: it prints as eight asterisks, and only an empty secret prints as empty.
template <class S> QString formatSetting(const Setting<S>& s, const S& values) {
    const FieldRef field = s.field(const_cast<S&>(values));
    switch (s.kind) {
    case Kind::Boolean:
        // parseBoolean accepts both words back.
        return *std::get<bool*>(field) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
    // Printed as signed decimal. A colour with its high bit set therefore prints negative, and
    // parseSetting reads it back through parseInteger, since its colour range starts at the qint32
    // minimum.
    case Kind::Colour4:
        return QString::number(*std::get<qint32*>(field));
    case Kind::Text: {
        const QString& text = *std::get<QString*>(field);
        if ((s.flags & Secret) && !text.isEmpty())
            return QStringLiteral("********");
        return text;
    }
    case Kind::Money:
        return formatMoney(*std::get<double*>(field));
    case Kind::Real:
        // The shortest digits that read back to the same double.
        return QString::number(*std::get<double*>(field), 'g', QLocale::FloatingPointShortest);
    case Kind::TimeOfDay:
        return platform::formatHhNnSs(*std::get<double*>(field));
    case Kind::Record:
        // Uses the recordText overloads: a printer name, drive letters or hex bytes.
        return std::visit(
            [](auto* p) -> QString {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (IsRecord<T>)
                    return recordText(*p);
                else
                    return {};
            },
            field);
    }
    return {};
}

// "#rrggbb" as a colour number with red in the low byte.
std::optional<qint64> parseColourText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    return qint64(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// Parses one setting's text into its field. It returns false with *error set to a message that
// starts with the setting's name. For every kind except Record, the field is written only after
// all checks pass, so a refused text leaves the struct as it was.
template <class S>
bool parseSetting(const Setting<S>& s, const QString& text, S& values, QString* error) {
    const FieldRef field = s.field(values);
    // Prefixes the refusal with the setting's name and fills its pattern through text() without a
    // translator.
    auto refuse = [&](const Refusal& r) {
        *error = QStringLiteral("%1: %2").arg(s.name, r.text());
        return false;
    };
    bool ok = false;
    switch (s.kind) {
    case Kind::Boolean: {
        const bool v = parseBoolean(text, &ok);
        if (!ok) {
            *error = QStringLiteral("%1 expects true, false, 1 or 0").arg(s.name);
            return false;
        }
        *std::get<bool*>(field) = v;
        return true;
    }
    case Kind::Integer:
    case Kind::Colour4: {
        // A value counts as a colour for Colour4 rows and for Integer rows flagged Colour, such as
        // ZColor1. A colour accepts #rrggbb or any integer from the qint32 minimum to the quint32
        // maximum. The row's min and max are not applied to colours.
        const bool colour = s.kind == Kind::Colour4 || (s.flags & Colour);
        const std::optional<qint64> rgb = colour ? parseColourText(text) : std::nullopt;
        // When the #rrggbb form matches, ok stays false. That does no harm, because the colour
        // branch tests rgb before ok.
        const qint64 v = rgb ? *rgb : parseInteger(text, &ok);
        if (colour) {
            if (!rgb && (!ok || v < std::numeric_limits<qint32>::min() ||
                         v > std::numeric_limits<quint32>::max()))
                return refuse({QStringLiteral("Enter a colour as #rrggbb."), {}});
        } else if (const auto r = refuseWhole(v, ok, s.min, s.max)) {
            return refuse(*r);
        }
        *std::get<qint32*>(field) = qint32(quint32(v));
        return true;
    }
    case Kind::Text: {
        // The checks run on the trimmed text of Trimmed rows, and that trimmed text is what gets
        // stored. Address and Connection select refuseText's extra rules.
        const QString kept = (s.flags & Trimmed) ? text.trimmed() : text;
        if (const auto r = refuseText(kept, s.maxLength, s.flags & Address, s.flags & Connection))
            return refuse(*r);
        *std::get<QString*>(field) = kept;
        return true;
    }
    case Kind::Money:
    case Kind::Real: {
        // The row's integer limits are compared as doubles: VatValue accepts 0 to 100. A Money
        // amount is rounded to currency precision before it is stored.
        const double v = parseNumber(text, &ok);
        if (const auto r = refuseNumber(v, ok, double(s.min), double(s.max)))
            return refuse(*r);
        *std::get<double*>(field) = s.kind == Kind::Money ? platform::roundCurrency(v) : v;
        return true;
    }
    case Kind::TimeOfDay: {
        // A time of day has no min or max beyond the clock ranges of parseTimeOfDay.
        const auto v = parseTimeOfDay(text);
        if (!v) {
            *error = QStringLiteral("%1 expects a time of day hh:nn or hh:nn:ss").arg(s.name);
            return false;
        }
        *std::get<double*>(field) = *v;
        return true;
    }
    case Kind::Record: {
        // Receives parseRecord's reason so that it can be prefixed with the setting's name.
        QString why;
        const bool parsed = std::visit(
            [&](auto* p) -> bool {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (IsRecord<T>)
                    return parseRecord(text, *p, &why);
                else
                    return false;
            },
            field);
        if (!parsed)
            *error = QStringLiteral("%1: %2").arg(s.name, why);
        return parsed;
    }
    }
    // Reached only for a Kind value outside the listed cases.
    return false;
}

// The templates are defined in this source, so other files can use them only for these two
// structs, instantiated here.
template bool readSetting(const platform::Registry&, const Setting<ServerSettings>&,
                          ServerSettings&);
template bool readSetting(const platform::Registry&, const Setting<ViewSettings>&, ViewSettings&);
template bool writeSetting(platform::Registry&, const Setting<ServerSettings>&,
                           const ServerSettings&);
template bool writeSetting(platform::Registry&, const Setting<ViewSettings>&, const ViewSettings&);
template QString formatSetting(const Setting<ServerSettings>&, const ServerSettings&);
template QString formatSetting(const Setting<ViewSettings>&, const ViewSettings&);
template bool parseSetting(const Setting<ServerSettings>&, const QString&, ServerSettings&,
                           QString*);
template bool parseSetting(const Setting<ViewSettings>&, const QString&, ViewSettings&, QString*);
template void normaliseSetting(const Setting<ServerSettings>&, ServerSettings&);
template void normaliseSetting(const Setting<ViewSettings>&, ViewSettings&);

} // namespace lanora::settings
