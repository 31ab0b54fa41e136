#include "desk/member_commands.h"

#include "desk/control_commands.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

#include <QJsonObject>

namespace lanora::desk {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Longest time one command adds or takes away: a year.
constexpr qint64 MaxMinutes = 366 * 24 * 60;

const char* const priceTypeNames[] = {"standard", "member", "free", "custom"};

int priceTypeNamed(const QString& text) {
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(priceTypeNames[i]))
            return i;
    throw ControlError(
        QStringLiteral("price type \"%1\" is none of standard, member, free, custom").arg(text));
}

Member memberNamed(ServerRuntime& rt, const QString& name) {
    std::optional<Member> member = findMember(rt.database(), name);
    if (!member)
        throw ControlError(QStringLiteral("No member named %1").arg(name));
    return *member;
}

QString dateText(platform::TDateTime value) {
    return value > 0 ? platform::toQDateTime(value).date().toString(Qt::ISODate) : QString();
}

// The member as the desk shows it; the password never leaves the server.
QJsonObject memberJson(ServerRuntime& rt, const Member& m) {
    QString online;
    sessions::TVornClients& clients = rt.hub().VornClients();
    for (int i = 0; i < clients.Count(); ++i) {
        const sessions::TVornClient* c = clients.GetItem(i);
        if (c->Status() == net::TClientState::csRunning &&
            c->User().trimmed().compare(m.UserName, Qt::CaseInsensitive) == 0)
            online = c->Host();
    }
    return {{key("name"), m.UserName},
            {key("active"), m.Active},
            {key("paymentType"), m.AccountType == 0 ? key("prepaid") : key("playpay")},
            {key("priceType"),
             m.PriceType >= 0 && m.PriceType < 4 ? key(priceTypeNames[m.PriceType]) : QString()},
            {key("memberPrice"), m.MemberPrice},
            {key("discount"), m.Discount},
            {key("remainMinutes"), m.RemainTime},
            {key("usedMinutes"), m.UsedTime},
            {key("expires"), dateText(m.ExpireDate)},
            {key("debt"), m.Debt},
            {key("created"), dateText(m.CreateDate)},
            {key("ticket"), m.MemberType == TicketKind},
            {key("onlineAt"), online}};
}

// A new member takes the right to add members, and each value that is not the default the right
// to set it in the member's record.
QJsonObject add(ServerRuntime& rt, const ControlRequest& r) {
    using operators::Right;
    if (r.flag(key("playpay")))
        r.require(Right::ChangeMemberPaymentType);
    for (const auto& [field, right] : {std::pair{"price-type", Right::ChangeMemberPricingOptions},
                                       std::pair{"member-price", Right::ChangeMemberPrice},
                                       std::pair{"discount", Right::ChangeMemberDiscount}})
        if (r.text(key(field)))
            r.require(right);
    NewMember m;
    m.UserName = r.arg(0);
    m.Password = r.text(key("password")).value_or(QString());
    if (const auto minutes = r.text(key("minutes")))
        m.RemainTime = int(r.integer(*minutes, key("MINUTES"), 0, MaxMinutes));
    m.AccountType = r.flag(key("playpay")) ? 1 : 0;
    if (const auto type = r.text(key("price-type")))
        m.PriceType = priceTypeNamed(*type);
    if (const auto price = r.text(key("member-price")))
        m.MemberPrice = r.amount(*price, key("member price"));
    if (const auto discount = r.text(key("discount"))) {
        m.Discount = r.amount(*discount, key("discount"));
        if (m.Discount > 100)
            throw ControlError(QStringLiteral("discount above 100 percent"));
    }
    if (const auto expires = r.text(key("expires"))) {
        const QDate day = r.date(*expires, key("expiry date"));
        m.ExpireDate = platform::encodeDate(day.year(), day.month(), day.day());
    }
    try {
        addMember(rt.database(), rt.clock(), rt.settingsStore().server().DefaultPrepaid, m);
    } catch (const MemberError& e) {
        throw ControlError(e.message());
    }
    return memberJson(rt, memberNamed(rt, m.UserName.trimmed()));
}

QJsonObject show(ServerRuntime& rt, const ControlRequest& r) {
    return memberJson(rt, memberNamed(rt, r.arg(0)));
}

// Time sold to a member, or taken back with a negative count.
QJsonObject addTime(ServerRuntime& rt, const ControlRequest& r) {
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    const int minutes = int(r.integer(r.arg(1), key("MINUTES"), -MaxMinutes, MaxMinutes));
    const auto costText = r.text(key("cost"));
    if (!costText)
        throw ControlError(QStringLiteral("--cost is required"));
    const double cost = r.amount(*costText, key("cost"));
    const auto collectText = r.text(key("collect"));
    const double collected = collectText ? r.amount(*collectText, key("collected amount")) : cost;
    AddMemberTime(rt, name, minutes, cost, collected);
    return memberJson(rt, memberNamed(rt, name));
}

QJsonObject collect(ServerRuntime& rt, const ControlRequest& r) {
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    CollectDebt(rt.database(), rt.journal(), name, r.amount(r.arg(1), key("AMOUNT")));
    return memberJson(rt, memberNamed(rt, name));
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

} // namespace

void addMemberCommands(ControlCommands& table, ServerRuntime& runtime) {
    ServerRuntime* rt = &runtime;
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    table.add({key("member add"),
               key("NAME [--minutes M] [--playpay] "
                   "[--price-type standard|member|free|custom] [--member-price X] "
                   "[--discount P] [--expires YYYY-MM-DD] (password on standard input)"),
               1,
               1,
               {key("password"), key("minutes"), key("playpay"), key("price-type"),
                key("member-price"), key("discount"), key("expires")},
               bind(&add),
               operators::Right::AddNewMember});
    table.add({key("member show"), key("NAME"), 1, 1, {}, bind(&show)});
    table.add({key("member addtime"),
               key("NAME MINUTES --cost X [--collect Y]"),
               2,
               2,
               {key("cost"), key("collect")},
               bind(&addTime),
               operators::Right::MemberAddTime});
    table.add({key("member collect"),
               key("NAME AMOUNT"),
               2,
               2,
               {},
               bind(&collect),
               operators::Right::Collect});
}

} // namespace lanora::desk
