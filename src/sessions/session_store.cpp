/*
 * Keeps each client's session as a fixed-layout binary record in the current user's registry under
 * StoreKey, one value per host, and keeps session names under SessionKey by MAC. TSureRec::of
 * snapshots a live client, encode lays it out and CopyReg writes it; read and decode go the other
 * way, and ReadReg, CheckRelogin and restore turn stored records back into client state. Records
 * that fail the version test are deleted when they are met. Failed writes throw std::runtime_error
 * through mustWrite, while a value of the wrong registry type reads as an empty or zero result
 * rather than an error.
 */
#include "sessions/session_store.h"

#include "platform/registry.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

#include <stdexcept>

namespace lanora::sessions {

using platform::RegRoot;

// RemainTime and UsedTime are not taken from the client and keep their zero defaults, and Version
// is stamped with CurrentVersion so the record passes the version tests when it is read back.
TSureRec TSureRec::of(TVornClient& client) {
    TSureRec rec;
    rec.Host = net::ShortString<30>::fromText(client.Host());
    rec.User = net::ShortString<30>::fromText(client.User());
    rec.IP = net::ShortString<15>::fromText(client.Ip());
    rec.Status = client.Status();
    rec.StartTime = client.StartTime();
    rec.ExpireDate = client.ExpireDate();
    rec.Price = client.Price();
    rec.HourPrice = client.HourPrice();
    rec.BytesReceived = client.BytesReceived();
    rec.BytesSent = client.BytesSent();
    rec.AccountType = client.AccountType();
    rec.PricingType = client.PricingType();
    rec.PaymentType = client.PaymentType();
    rec.Clientver = net::ShortString<10>::fromText(client.Version());
    rec.Ticket = client.Ticket();
    rec.Mac = net::TMacAdStr::fromText(client.MacAddr());
    rec.Version = CurrentVersion;
    // Keeps only the low 32 bits of the total time and reads them as signed: a total of 2^32 + 5
    // is stored as 5, and 0xFFFFFFFF as -1.
    rec.TotalTime = qint32(quint32(quint64(client.TotalTime()) & 0xFFFFFFFFu));
    rec.PausedSec = client.PausedSec();
    rec.PauseTime = client.PauseTime();
    rec.LastTime = client.LastTime();
    rec.Discount = client.Discount();
    return rec;
}

// Reads each field at its fixed offset; the UsedSec, RemainSec, TotalSec and EndTime slots and the
// reserved and buffer areas are not read.
TSureRec TSureRec::decode(QByteArrayView bytes) {
    TSureRec rec;
    // A wrong length yields a default record whose Version is 0, so both valid() and the version
    // check in restore reject it.
    if (bytes.size() != RecordSize)
        return rec;
    const net::WireReader r(bytes);
    rec.Host = r.shortString<30>(HostAt);
    rec.User = r.shortString<30>(UserAt);
    rec.IP = r.shortString<15>(IPAt);
    rec.Status = r.get<net::TClientState>(StatusAt);
    rec.StartTime = r.get<double>(StartTimeAt);
    rec.ExpireDate = r.get<double>(ExpireDateAt);
    rec.RemainTime = r.get<qint32>(RemainTimeAt);
    rec.UsedTime = r.get<qint32>(UsedTimeAt);
    rec.Price = r.get<double>(PriceAt);
    rec.HourPrice = r.get<double>(HourPriceAt);
    rec.BytesReceived = r.get<quint32>(BytesReceivedAt);
    rec.BytesSent = r.get<quint32>(BytesSentAt);
    rec.AccountType = r.get<net::TAccountType>(AccountTypeAt);
    rec.PricingType = r.get<net::TPricingType>(PricingTypeAt);
    rec.PaymentType = r.get<net::TPaymentType>(PaymentTypeAt);
    rec.Clientver = r.shortString<10>(ClientverAt);
    rec.Ticket = r.get<bool>(TicketAt);
    rec.Mac = r.shortString<17>(MacAt);
    rec.Version = r.get<qint32>(VersionAt);
    rec.TotalTime = r.get<qint32>(TotalTimeAt);
    rec.PausedSec = r.get<qint64>(PausedSecAt);
    rec.PauseTime = r.get<double>(PauseTimeAt);
    rec.LastTime = r.get<double>(LastTimeAt);
    rec.Discount = r.get<double>(DiscountAt);
    return rec;
}

// Writes the same fields decode reads, at the same offsets, into a RecordSize buffer; slots not
// written here keep what WireWriter created them with.
QByteArray TSureRec::encode() const {
    net::WireWriter w(RecordSize);
    w.put(HostAt, Host);
    w.put(UserAt, User);
    w.put(IPAt, IP);
    w.put(StatusAt, Status);
    w.put(StartTimeAt, StartTime);
    w.put(ExpireDateAt, ExpireDate);
    w.put(RemainTimeAt, RemainTime);
    w.put(UsedTimeAt, UsedTime);
    w.put(PriceAt, Price);
    w.put(HourPriceAt, HourPrice);
    w.put(BytesReceivedAt, BytesReceived);
    w.put(BytesSentAt, BytesSent);
    w.put(AccountTypeAt, AccountType);
    w.put(PricingTypeAt, PricingType);
    w.put(PaymentTypeAt, PaymentType);
    w.put(ClientverAt, Clientver);
    w.put(TicketAt, Ticket);
    w.put(MacAt, Mac);
    w.put(VersionAt, Version);
    w.put(TotalTimeAt, TotalTime);
    w.put(PausedSecAt, PausedSec);
    w.put(PauseTimeAt, PauseTime);
    w.put(LastTimeAt, LastTime);
    w.put(DiscountAt, Discount);
    return w.take();
}

// ---- the store ------------------------------------------------------------------------

namespace {

// Turns a failed registry write into an exception carrying the registry's last error text, so
// callers need not check a result.
void mustWrite(bool written, const platform::Registry& registry) {
    if (!written)
        throw std::runtime_error("cannot save the session: " + registry.lastError().toStdString());
}

} // namespace

// The value is named by the host, so a later save of the same host overwrites its earlier record.
void SessionStore::CopyReg(TVornClient& client) {
    if (client.Dummy())
        return;
    const QByteArray bytes = TSureRec::of(client).encode();
    mustWrite(registry_.writeBinary(RegRoot::CurrentUser, StoreKey, client.Host(), bytes),
              registry_);
}

// Creates the store key first, so the key exists afterwards even when the host had no value;
// neither result is checked, so a failed delete goes unnoticed.
void SessionStore::ClearReg(const QString& host) {
    registry_.createKey(RegRoot::CurrentUser, StoreKey);
    registry_.deleteValue(RegRoot::CurrentUser, StoreKey, host);
}

// A value that cannot be read as a record (another type, another size) reads as a zero
// record, which no version test passes.
std::optional<TSureRec> SessionStore::read(const QString& host) const {
    // Three outcomes: nullopt when the host has no value, the decoded record when it has one, and
    // a zero record when the value has another registry type.
    try {
        const std::optional<QByteArray> bytes =
            registry_.readBinary(RegRoot::CurrentUser, StoreKey, host);
        if (!bytes)
            return std::nullopt;
        return TSureRec::decode(*bytes);
    } catch (const platform::RegistryTypeError&) {
        return TSureRec{};
    }
}

// A missing store key reads as nothing without probing the value.
std::optional<TSureRec> SessionStore::ReadReg(const QString& host) {
    if (!registry_.keyExists(RegRoot::CurrentUser, StoreKey))
        return std::nullopt;
    const std::optional<TSureRec> rec = read(host);
    if (!rec)
        return std::nullopt;
    // A Version 14 record, or one with RemainTime 1 whose account type is not atAnonLimited, fails
    // here and is removed from the store.
    if (rec->valid())
        return rec;
    registry_.deleteValue(RegRoot::CurrentUser, StoreKey, host);
    return std::nullopt;
}

// Any account type other than atNull returns false at once. ReadReg may delete an invalid record
// as a side effect.
bool SessionStore::CheckRelogin(TVornClient& client) {
    if (client.AccountType() != net::atNull)
        return false;
    const std::optional<TSureRec> rec = ReadReg(client.Host());
    // The record wins only while it has time left, e.g. UsedTime 20 against RemainTime 60.
    // setUsedTime runs its new-minute path (expiry check, save, notifications) when the stored
    // value exceeds the client's own.
    if (rec && rec->UsedTime < rec->RemainTime) {
        client.setUser(rec->User.text());
        client.setStartTime(rec->StartTime);
        client.setTotalTime(rec->TotalTime);
        client.setUsedTime(rec->UsedTime);
        client.setBytesReceived(rec->BytesReceived);
        client.setBytesSent(rec->BytesSent);
        client.setAccountType(rec->AccountType);
        return true;
    }
    // Without a usable record, the answer is whether the client itself already holds remaining or
    // used time.
    return client.RemainTime() > 0 || client.UsedTime() > 0;
}

void SessionStore::writeSessionName(const QString& mac, const QString& name) {
    mustWrite(registry_.writeString(RegRoot::CurrentUser, SessionKey, mac, name), registry_);
}

// A missing value or a value of another type reads as an empty string.
QString SessionStore::readSessionName(const QString& mac) const {
    try {
        return registry_.readString(RegRoot::CurrentUser, SessionKey, mac).value_or(QString());
    } catch (const platform::RegistryTypeError&) {
        return {};
    }
}

// Only the version is tested here, not valid(), so a current-version record is restored whatever
// its RemainTime.
int SessionStore::restore(TVornClients& clients) {
    if (!registry_.keyExists(RegRoot::CurrentUser, StoreKey))
        return 0;
    int added = 0;
    for (const QString& host : registry_.valueNames(RegRoot::CurrentUser, StoreKey)) {
        // A listed host whose value can no longer be read falls back to a zero record, which the
        // version test then deletes.
        const TSureRec rec = read(host).value_or(TSureRec{});
        if (rec.Version != TSureRec::CurrentVersion) {
            registry_.deleteValue(RegRoot::CurrentUser, StoreKey, host);
            continue;
        }
        // A host already in the list keeps its live state, and its stored record stays untouched.
        if (clients.GetFromHost(host))
            continue;
        TVornClient& client = *clients.Add(host);
        // The client is keyed by the value name, not by the record's Host field. The record's
        // Status, RemainTime and UsedTime are not applied.
        client.setUser(rec.User.text().trimmed());
        client.setStartTime(rec.StartTime);
        client.setBytesReceived(rec.BytesReceived);
        client.setBytesSent(rec.BytesSent);
        client.setAccountType(rec.AccountType);
        client.setIp(rec.IP.text());
        client.setMacAddr(rec.Mac.text().trimmed());
        client.setExpireDate(rec.ExpireDate);
        client.setPrice(rec.Price);
        client.setHourPrice(rec.HourPrice);
        client.setPricingType(rec.PricingType);
        client.setPaymentType(rec.PaymentType);
        client.setVersion(rec.Clientver.text());
        client.setTicket(rec.Ticket);
        client.setPausedSec(rec.PausedSec);
        client.setPauseTime(rec.PauseTime);
        client.setTotalTime(rec.TotalTime);
        client.setLastTime(rec.LastTime);
        client.setDiscount(rec.Discount);
        client.setStatus(net::TClientState::csUnreachable);
        ++added;
    }
    // Sorting runs even when nothing was added.
    clients.Sort();
    return added;
}

} // namespace lanora::sessions
