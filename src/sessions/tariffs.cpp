/*
 * Holds the prepaid and play-and-pay package lists in memory, mirrored to binary values under
 * LocalMachine, and the custom hourly tariffs read from the data INI file. Every edit changes the
 * in-memory list through insertOrdered or removeTime and then rewrites the whole key through save.
 * Loading must come before edits: an edit saves the list as it stands, so on an unloaded list it
 * would replace the stored packages. The locale shapes both the parsing of custom prices and the
 * text of costs.
 */
#include "sessions/tariffs.h"

#include "net/wire.h"
#include "platform/ini_file.h"
#include "sessions/vorn_client.h"

#include <cmath>

namespace lanora::sessions {

using platform::RegRoot;

namespace {

// Puts the package in its place by Time; a package of the same Time is replaced.
void insertOrdered(QList<TPrepaid>& list, const TPrepaid& package) {
    // Scans to the first package whose Time is not smaller: inserting Time 90 into 30, 60, 120
    // stops at index 2 and lands between 60 and 120.
    qsizetype i = 0;
    while (i < list.size() && list[i].Time < package.Time)
        ++i;
    // An equal Time keeps its slot and takes the new Bonus and Cost, so the list never holds two
    // packages of one Time.
    if (i < list.size() && list[i].Time == package.Time) {
        list[i].Bonus = package.Bonus;
        list[i].Cost = package.Cost;
    } else {
        list.insert(i, package);
    }
}

// Removes the first package of that Time, which with unique Times is the only one. Callers ignore
// the result, so deleting an absent Time still rewrites the store.
bool removeTime(QList<TPrepaid>& list, qint32 time) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].Time == time) {
            list.removeAt(i);
            return true;
        }
    return false;
}

// A negative or too-large index gives a zeroed package (Time 0, Cost 0) rather than failing.
TPrepaid byIndex(const QList<TPrepaid>& list, int index) {
    return index >= 0 && index < list.size() ? list[index] : TPrepaid{};
}

// Compares costs exactly as doubles and returns the first match in Time order, or a zeroed package
// when none matches.
TPrepaid byCost(const QList<TPrepaid>& list, double cost) {
    for (const TPrepaid& p : list)
        if (p.Cost == cost)
            return p;
    return {};
}

} // namespace

// The package's Time comes from its bytes, not from the value name it was stored under.
std::optional<TPrepaid> TPrepaid::decode(QByteArrayView bytes) {
    if (bytes.size() != RecordSize)
        return std::nullopt;
    const net::WireReader r(bytes);
    return TPrepaid{r.get<qint32>(TimeAt), r.get<qint32>(BonusAt), r.get<double>(CostAt)};
}

QByteArray TPrepaid::encode() const {
    net::WireWriter w(RecordSize);
    w.put(TimeAt, Time);
    w.put(BonusAt, Bonus);
    w.put(CostAt, Cost);
    return w.take();
}

net::TCafeItem CustomTariff::cafeItem() const {
    net::TCafeItem item;
    item.Name = net::ShortString<NameLength>::fromText(Name);
    item.Price = Price;
    return item;
}

// OmitGroupSeparator keeps costText free of thousands separators: 1234.5 prints as 1234.5 rather
// than 1,234.5 in an English locale.
Tariffs::Tariffs(platform::Registry& registry, QString dataIniPath, QLocale locale)
    : registry_(registry), dataIni_(std::move(dataIniPath)), locale_(std::move(locale)) {
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
}

// ---- storage ---------------------------------------------------------------------------

// Values that are not one package (another size, another type) are left out; the next
// save of the list drops them from the store. The list is kept in its order by Time
// whatever order the store lists the values in.
void Tariffs::load(QList<TPrepaid>& list, const QString& key) const {
    // Values carrying the same Time collapse through insertOrdered, and the one read later sets
    // Bonus and Cost.
    list.clear();
    for (const QString& name : registry_.valueNames(RegRoot::LocalMachine, key)) {
        std::optional<QByteArray> bytes;
        try {
            bytes = registry_.readBinary(RegRoot::LocalMachine, key, name);
        } catch (const platform::RegistryTypeError&) {
            continue;
        }
        if (!bytes)
            continue;
        if (const std::optional<TPrepaid> package = TPrepaid::decode(*bytes))
            insertOrdered(list, *package);
    }
}

// The old key is deleted first, so values skipped by load disappear, and then each package is
// written under its Time as decimal text, 60 becoming "60". Any failed step returns false before
// commit, and the in-memory list is unchanged either way.
bool Tariffs::save(const QList<TPrepaid>& list, const QString& key) const {
    platform::Registry::Batch batch(registry_);
    registry_.deleteKey(RegRoot::LocalMachine, key);
    if (!registry_.createKey(RegRoot::LocalMachine, key))
        return false;
    for (const TPrepaid& p : list)
        if (!registry_.writeBinary(RegRoot::LocalMachine, key, QString::number(p.Time), p.encode()))
            return false;
    return batch.commit();
}

void Tariffs::LoadPrepaids() {
    load(prepaids_, PrepaidKey);
}

void Tariffs::LoadPostpaids() {
    load(postpaids_, PostpaidKey);
}

bool Tariffs::SavePrepaids() const {
    return save(prepaids_, PrepaidKey);
}

bool Tariffs::SavePostpaids() const {
    return save(postpaids_, PostpaidKey);
}

// ---- prepaid packages ------------------------------------------------------------------

bool Tariffs::AddPrepaid(qint32 iTime, qint32 iBonus, double iCost) {
    // The list changes before the save, so after a failed save memory and store differ until the
    // next successful save or load.
    insertOrdered(prepaids_, {iTime, iBonus, iCost});
    return SavePrepaids();
}

bool Tariffs::DeletePrepaid(qint32 iTime) {
    removeTime(prepaids_, iTime);
    return SavePrepaids();
}

bool Tariffs::ClearPrepaid() {
    prepaids_.clear();
    return SavePrepaids();
}

TPrepaid Tariffs::PrepaidByIndex(int index) const {
    return byIndex(prepaids_, index);
}

TPrepaid Tariffs::PrepaidByCost(double iCost) const {
    return byCost(prepaids_, iCost);
}

// Gives the shortest text that reads back as the same double, with the locale's decimal separator:
// 2.5 gives 2.5, or 2,5 under a German locale.
QString Tariffs::costText(double cost) const {
    return locale_.toString(cost, 'g', QLocale::FloatingPointShortest);
}

QStringList Tariffs::GetPrepaidItems(int iType) const {
    QStringList lines;
    for (const TPrepaid& p : prepaids_) {
        // For iType 0, Time 60 with Bonus 10 gives "60 + 10 Bonus", and Bonus 0 gives "60".
        if (iType != 0)
            lines << costText(p.Cost);
        else if (p.Bonus > 0)
            lines << QStringLiteral("%1 + %2 Bonus").arg(p.Time).arg(p.Bonus);
        else
            lines << QString::number(p.Time);
    }
    return lines;
}

// ---- play-and-pay packages -------------------------------------------------------------

bool Tariffs::AddPostpaid(qint32 iTime, qint32 iBonus, double iCost) {
    insertOrdered(postpaids_, {iTime, iBonus, iCost});
    return SavePostpaids();
}

// Stored at once like every other change: a deleted package must not come back with the
// next start.
bool Tariffs::DeletePostpaid(qint32 iTime) {
    removeTime(postpaids_, iTime);
    return SavePostpaids();
}

bool Tariffs::ClearPostpaid() {
    postpaids_.clear();
    return SavePostpaids();
}

TPrepaid Tariffs::PostpaidByIndex(int index) const {
    return byIndex(postpaids_, index);
}

TPrepaid Tariffs::PostpaidByCost(double iCost) const {
    return byCost(postpaids_, iCost);
}

QStringList Tariffs::GetPostpaidItems(int iType) const {
    QStringList lines;
    for (const TPrepaid& p : postpaids_)
        lines << (iType != 0 ? costText(p.Cost) : QString::number(qint64(p.Time) + p.Bonus));
    return lines;
}

double Tariffs::PlayPayPrice(TVornClient& client) const {
    if (client.PaymentDone() || postpaids_.isEmpty())
        return 0;
    const qint64 used = client.UsedTime();
    // Takes the first package in Time order whose Time plus Bonus reaches the used value. With
    // packages 30 at 2.0 and 60 at 3.5, a use of 45 costs 3.5 and a use of 30 costs 2.0, while 90
    // falls through to the last package at 3.5.
    for (const TPrepaid& p : postpaids_)
        if (qint64(p.Time) + p.Bonus >= used)
            return p.Cost;
    return postpaids_.last().Cost;
}

// ---- custom tariffs --------------------------------------------------------------------

void Tariffs::LoadCustomPricing() {
    // Clearing the list means pointers returned by CustomPriceByName do not survive a reload.
    custom_.clear();
    const platform::IniFile ini(dataIni_);
    for (const QString& name : ini.keys(CustomSection)) {
        bool ok = false;
        // A price that does not parse in the locale, or that parses to infinity or NaN, becomes 0;
        // the tariff is still listed.
        const double price = locale_.toDouble(ini.readString(CustomSection, name).trimmed(), &ok);
        // Names are cut to NameLength characters, so two keys sharing their first 50 characters
        // both stay, and only the first is found by name.
        custom_.append(
            {name.left(CustomTariff::NameLength), ok && std::isfinite(price) ? price : 0.0});
    }
}

// Matches the stored, possibly truncated name exactly and case-sensitively, returning the first
// match.
const CustomTariff* Tariffs::CustomPriceByName(const QString& szName) const {
    for (const CustomTariff& t : custom_)
        if (t.Name == szName)
            return &t;
    return nullptr;
}

} // namespace lanora::sessions
