#include "net/cafe_record.h"
#include "net/capture_replies.h"
#include "net/client_data.h"
#include "net/payloads.h"
#include "platform/zlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace lanora::net;

// Arbitrary bytes through the receive path: inflate, size check, SafeData, decode, and every
// payload reader on the result. The sanitizer build turns any read outside a buffer into a
// failure; the checks below hold the decoded values to what the layout allows.
namespace {

class Inputs {
public:
    explicit Inputs(unsigned seed) : m_random(seed) {}

    QByteArray next() {
        switch (pick(5)) {
        case 0:
            return randomBytes(pick(2000));
        case 1:
            return randomBytes(TClientData::RecordSize);
        case 2: // a datagram-sized stream: inflates to a record full of noise
            return lanora::platform::zCompress(randomBytes(TClientData::RecordSize));
        case 3: // a stream of some other length
            return lanora::platform::zCompress(randomBytes(pick(3000)));
        default: { // a damaged stream
            QByteArray z = lanora::platform::zCompress(randomBytes(TClientData::RecordSize));
            z[pick(int(z.size()))] = char(pick(256));
            return z.left(pick(int(z.size()) + 1));
        }
        }
    }

    QByteArray randomBytes(int size) {
        QByteArray b(size, Qt::Uninitialized);
        // Half the inputs hold small values only, so that length bytes and counts often land
        // inside their fields.
        const unsigned modulus = pick(2) == 0 ? 40 : 256;
        for (int i = 0; i < size; i += 4) {
            quint32 word = quint32(m_random());
            for (int k = i; k < std::min(i + 4, size); ++k, word >>= 8)
                b[k] = char((word & 0xFF) % modulus);
        }
        return b;
    }

    int pick(int bound) {
        return bound <= 0 ? 0 : std::uniform_int_distribution<int>(0, bound - 1)(m_random);
    }

private:
    std::mt19937 m_random;
};

template <int N> void expectRepaired(const ShortString<N>& s) {
    EXPECT_LE(s.size(), N);
    EXPECT_EQ(s.bytes().indexOf('\0'), -1);
}

void readEveryPayload(QByteArrayView bytes) {
    const TPingReport ping = TPingReport::decode(bytes);
    EXPECT_LE(ping.App.Text.size(), 255);
    EXPECT_LE(ping.Style.size(), 47);
    EXPECT_LE(THandleList::decode(bytes).Handles.size(), THandleList::MaxHandles);
    const TAppRun run = TAppRun::decode(bytes);
    EXPECT_LE(run.szApp.size(), TAppRun::TextSize);
    EXPECT_LE(run.szParam.size(), TAppRun::TextSize);
    EXPECT_LE(TClientOptions::decode(bytes).Speak.size(), 240);
    EXPECT_LE(TCurrencyInfo::decode(bytes).Symbol.size(), 10);
    EXPECT_LE(TSysInfoData::decode(bytes).OS.size(), 255);
    EXPECT_LE(TBannerRecord::decode(bytes).Name.size(), 255);
    EXPECT_LE(TFileOffer::decode(bytes).FileName.size(), 255);
    EXPECT_LE(TCafeItem::decode(bytes).Barcode.size(), 100);
    EXPECT_LE(TAdminInfo::decode(bytes).Key.size(), 20);
    EXPECT_LE(TPassInfo::decode(bytes).NewPass2.size(), 30);
    EXPECT_LE(TDllInfo::decode(bytes).IP.size(), 30);
    EXPECT_LE(TDirs::decode(bytes).letters().size(), TDirs::RecordSize);
    (void)TTransferOffer::decode(bytes);
    EXPECT_LE(TTransferRequest::decode(bytes).Key.size(), 30);

    // The capture replies that arrive over TCP meet the same noise.
    for (const bool wide : {true, false}) {
        const qsizetype size = wide ? TAppListItem::WideSize : TAppListItem::NarrowSize;
        EXPECT_EQ(decodeAppList(bytes, wide).size(), bytes.size() / size);
        for (const TAppListItem& item : decodeSoftwareList(bytes, wide)) {
            EXPECT_LE(item.Path.size(), 256);
            EXPECT_LE(item.Title.size(), 256);
        }
    }
    const TPortInfo ports = TPortInfo::decode(bytes);
    EXPECT_LE((ports.Tcp.size() + ports.Udp.size()) * TSocketEntry::RecordSize, bytes.size());
    EXPECT_LE(TVisitedList::decode(bytes).Urls.size() * TVisitedList::EntrySize,
              bytes.size() + TVisitedList::EntrySize);
}

} // namespace

TEST(DecodeFuzz, ArbitraryDatagramsNeverBreakTheReceivePath) {
    Inputs inputs(20240611);
    int accepted = 0;
    for (int i = 0; i < 100'000; ++i) {
        const QByteArray datagram = inputs.next();
        const std::optional<TClientData> record = readDatagram(datagram);
        // Payload readers also meet buffers of any length (TCP headers, short reads).
        if (i % 4 == 0)
            readEveryPayload(datagram);
        if (!record)
            continue;
        ++accepted;
        const TAddInfo& info = record->Info;
        expectRepaired(record->Key);
        expectRepaired(info.Mac);
        expectRepaired(info.Host);
        expectRepaired(info.User);
        expectRepaired(info.Password);
        expectRepaired(info.WinUser);
        expectRepaired(info.Version);
        expectRepaired(info.ResStr);
        (void)commandName(record->Command);

        readEveryPayload(dataView(info.Data));
        EXPECT_LE(dataText(info.Data).size(), CafeRecordSize);
        (void)dataUtf8(info.Data);
        (void)dataSystemTime(info.Data);
        (void)dataTraffic(info.Data);

        // A decoded record writes back into one that decodes to the same bytes.
        const QByteArray again = record->encode();
        ASSERT_EQ(again.size(), TClientData::RecordSize);
        ASSERT_EQ(TClientData::decode(again).encode(), again);
        if (HasFailure())
            break;
    }
    // Enough inputs made it through the size check to exercise decoding.
    EXPECT_GT(accepted, 30'000);
}
