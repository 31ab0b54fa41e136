#pragma once

#include "net/payloads.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace lanora::sessions {

class TVornClient;

// One package of time: minutes bought, free minutes on top, and its price. Stored as its
// 16 bytes: Time and Bonus as 32-bit integers, Cost as a double, all little-endian.
struct TPrepaid {
    static constexpr int RecordSize = 16;
    static constexpr int TimeAt = 0, BonusAt = 4, CostAt = 8;

    qint32 Time = 0;
    qint32 Bonus = 0;
    double Cost = 0;

    // Nothing when the bytes are not exactly one record.
    static std::optional<TPrepaid> decode(QByteArrayView bytes);
    QByteArray encode() const;

    friend bool operator==(const TPrepaid&, const TPrepaid&) = default;
};

// A named hourly rate of section "Pricing" of "Data/Data.ini". The login of a session at
// the tariff carries it as a cafeteria item.
struct CustomTariff {
    static constexpr int NameLength = 50;

    QString Name; // at most NameLength characters
    double Price = 0;

    net::TCafeItem cafeItem() const;
};

// The server's tariff tables: prepaid packages, play-and-pay packages and custom hourly
// tariffs. The package lists are ordered by ascending Time with one package per Time, and
// each change is stored at once, one binary value per package named by its Time.
class Tariffs {
public:
    static inline const QString PrepaidKey =
        platform::ServerKey + QStringLiteral("\\Settings\\Pricing\\Prepaid");
    static inline const QString PostpaidKey =
        platform::ServerKey + QStringLiteral("\\Settings\\Pricing\\Postpaid");
    static inline const QString CustomSection = QStringLiteral("Pricing");

    // The locale reads the custom prices and writes the costs of the item lists.
    Tariffs(platform::Registry& registry, QString dataIniPath, QLocale locale = QLocale::system());

    // Prepaid packages. The Add/Delete/Clear operations return false when the list could
    // not be stored.
    const QList<TPrepaid>& Prepaids() const { return prepaids_; }
    void LoadPrepaids();
    bool SavePrepaids() const;
    bool AddPrepaid(qint32 iTime, qint32 iBonus, double iCost);
    bool DeletePrepaid(qint32 iTime);
    bool ClearPrepaid();
    TPrepaid PrepaidByIndex(int index) const; // a zeroed record outside the list
    TPrepaid PrepaidByCost(double iCost) const;
    // iType 0: "minutes" or "minutes + bonus Bonus"; otherwise the cost.
    QStringList GetPrepaidItems(int iType) const;

    // Play-and-pay packages: the price of a session by its length.
    const QList<TPrepaid>& Postpaids() const { return postpaids_; }
    void LoadPostpaids();
    bool SavePostpaids() const;
    bool AddPostpaid(qint32 iTime, qint32 iBonus, double iCost);
    bool DeletePostpaid(qint32 iTime);
    bool ClearPostpaid();
    TPrepaid PostpaidByIndex(int index) const;
    TPrepaid PostpaidByCost(double iCost) const;
    // iType 0: the minutes with the bonus added; otherwise the cost.
    QStringList GetPostpaidItems(int iType) const;

    // The cost of the smallest play-and-pay package that covers the minutes the session has
    // used, or of the largest once it exceeds them all; 0 once paid or without packages.
    double PlayPayPrice(TVornClient& client) const;

    // Custom tariffs, in file order.
    const QList<CustomTariff>& CustomPricing() const { return custom_; }
    void LoadCustomPricing();
    const CustomTariff* CustomPriceByName(const QString& szName) const; // null when none

private:
    void load(QList<TPrepaid>& list, const QString& key) const;
    bool save(const QList<TPrepaid>& list, const QString& key) const;
    QString costText(double cost) const;

    platform::Registry& registry_;
    QString dataIni_;
    QLocale locale_;
    QList<TPrepaid> prepaids_;
    QList<TPrepaid> postpaids_;
    QList<CustomTariff> custom_;
};

} // namespace lanora::sessions
