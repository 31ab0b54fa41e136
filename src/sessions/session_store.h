#pragma once

#include "net/client_data.h"
#include "net/enums.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lanora::platform {
class Registry;
}

namespace lanora::sessions {

class TVornClient;
class TVornClients;

// A saved session: one binary value of exactly 2072 bytes per PC. The layout is fixed (other
// installations read and write the same values), so it is written field by field at its
// offsets, little-endian, and every area the server does not use stays zero.
struct TSureRec {
    static constexpr int RecordSize = 2072;
    static constexpr qint32 CurrentVersion = 15;

    static constexpr int HostAt = 0;
    static constexpr int UserAt = 31;
    static constexpr int IPAt = 62;
    static constexpr int StatusAt = 78;
    static constexpr int StartTimeAt = 82;
    static constexpr int ExpireDateAt = 90;
    static constexpr int RemainTimeAt = 98;
    static constexpr int UsedTimeAt = 102;
    static constexpr int PriceAt = 106;
    static constexpr int HourPriceAt = 114;
    static constexpr int BytesReceivedAt = 122;
    static constexpr int BytesSentAt = 126;
    static constexpr int AccountTypeAt = 130;
    static constexpr int PricingTypeAt = 131;
    static constexpr int PaymentTypeAt = 132;
    static constexpr int ClientverAt = 133;
    static constexpr int TicketAt = 144;
    static constexpr int MacAt = 145;
    static constexpr int VersionAt = 163;
    static constexpr int TotalTimeAt = 167;
    static constexpr int PausedSecAt = 171;
    static constexpr int UsedSecAt = 179;
    static constexpr int RemainSecAt = 187;
    static constexpr int TotalSecAt = 195;
    static constexpr int PauseTimeAt = 203;
    static constexpr int EndTimeAt = 211;
    static constexpr int LastTimeAt = 219;
    static constexpr int ReservedAt = 227; // i1..i10, b1..b10, a1..a10, s1..s10, d1..d10, r1..r9
    static constexpr int DiscountAt = 789;
    static constexpr int BufAt = 797; // buf1..buf5
    static constexpr int BufSize = 5 * 255;

    net::ShortString<30> Host;
    net::ShortString<30> User;
    net::ShortString<15> IP;
    net::TClientState Status = net::TClientState::csRunning;
    platform::TDateTime StartTime = 0;
    platform::TDateTime ExpireDate = 0;
    qint32 RemainTime = 0;
    qint32 UsedTime = 0;
    double Price = 0;
    double HourPrice = 0;
    quint32 BytesReceived = 0;
    quint32 BytesSent = 0;
    net::TAccountType AccountType = net::atNull;
    net::TPricingType PricingType = net::poStandard;
    net::TPaymentType PaymentType = net::ptPrepaid;
    net::ShortString<10> Clientver;
    bool Ticket = false;
    net::TMacAdStr Mac;
    qint32 Version = 0;
    qint32 TotalTime = 0;
    qint64 PausedSec = 0;
    platform::TDateTime PauseTime = 0;
    platform::TDateTime LastTime = 0;
    double Discount = 0;

    // The record of a client as the server saves it.
    static TSureRec of(TVornClient& client);
    // Bytes of another length read as zero: such a value is no record of this program.
    static TSureRec decode(QByteArrayView bytes);
    QByteArray encode() const;

    bool valid() const {
        return Version == CurrentVersion && (AccountType == net::atAnonLimited || RemainTime != 1);
    }
};

static_assert(TSureRec::HostAt + 31 == TSureRec::UserAt);
static_assert(TSureRec::UserAt + 31 == TSureRec::IPAt);
static_assert(TSureRec::IPAt + 16 == TSureRec::StatusAt);
static_assert(TSureRec::ClientverAt + 11 == TSureRec::TicketAt);
static_assert(TSureRec::MacAt + net::TMacAdStr::WireSize == TSureRec::VersionAt);
static_assert(TSureRec::LastTimeAt + 8 == TSureRec::ReservedAt);
static_assert(TSureRec::ReservedAt + 10 * 8 + 10 + 10 + 10 * 31 + 10 * 8 + 9 * 8 ==
              TSureRec::DiscountAt);
static_assert(TSureRec::BufAt + TSureRec::BufSize == TSureRec::RecordSize);

// The saved sessions in the current user's registry, and the session names of custom-tariff
// sessions by MAC address. Writes are durable when they return; a write that fails throws
// std::runtime_error. Stored data that is not a record of this program is deleted when met.
class SessionStore {
public:
    static inline const QString StoreKey =
        QStringLiteral("Software\\Lanora\\Server\\Clients\\SynClients");
    static inline const QString SessionKey = QStringLiteral("Software\\Lanora\\Server\\Session");

    explicit SessionStore(platform::Registry& registry) : registry_(registry) {}

    // Scratch clients are never saved.
    void CopyReg(TVornClient& client);
    void ClearReg(const QString& host);
    // The valid record of a host; an invalid one is deleted.
    std::optional<TSureRec> ReadReg(const QString& host);
    // A session with no account type may have been left open by a server that went down:
    // take it back from the record, or say whether the client still holds time.
    bool CheckRelogin(TVornClient& client);

    void writeSessionName(const QString& mac, const QString& name);
    QString readSessionName(const QString& mac) const;

    // Rebuilds the client list from the saved records at start: every restored PC is
    // unreachable until it reports. Listed hosts keep their live state. Returns how many
    // clients were added; the list is sorted afterwards.
    int restore(TVornClients& clients);

private:
    std::optional<TSureRec> read(const QString& host) const;
    platform::Registry& registry_;
};

} // namespace lanora::sessions
