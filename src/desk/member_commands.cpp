/*
 * Registers the member commands of the control interface and implements each one as a function
 * from the runtime and a request to a JSON answer. Handlers parse and range-check their options,
 * check the operator rights those options call for, then call the member functions. A MemberError
 * from those functions is turned into a ControlError. Most answers re-read the member and render
 * it with memberJson, which also looks up the PC the member is running on.
 */
#include "desk/member_commands.h"

#include "desk/control_commands.h"
#include "desk/member_sessions.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

// Turns an ASCII literal into a QString; the JSON keys and option names here go through it.
QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Longest time one command adds or takes away: a year.
constexpr qint64 MaxMinutes = 366 * 24 * 60;

// The index of each name is the PriceType value it stands for, 0 to 3.
const char* const priceTypeNames[] = {"standard", "member", "free", "custom"};

// Only the exact lower-case names match; anything else throws with a message naming the four
// choices.
int priceTypeNamed(const QString& text) {
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(priceTypeNames[i]))
            return i;
    throw ControlError(
        QStringLiteral("price type \"%1\" is none of standard, member, free, custom").arg(text));
}

// Handlers that take an existing member's NAME resolve it here first, so an unknown name fails
// before anything is written.
Member memberNamed(ServerRuntime& rt, const QString& name) {
    std::optional<Member> member = findMember(rt.database(), name);
    if (!member)
        throw ControlError(QStringLiteral("No member named %1").arg(name));
    return *member;
}

QString dateText(platform::TDateTime value) {
    // A date of 0 or less, which is what an edit stores for never, renders as the empty string;
    // any other date renders as its day only, in YYYY-MM-DD form.
    return value > 0 ? platform::toQDateTime(value).date().toString(Qt::ISODate) : QString();
}

// The member as the desk shows it; the password never leaves the server.
QJsonObject memberJson(ServerRuntime& rt, const Member& m) {
    QString online;
    sessions::TVornClients& clients = rt.hub().VornClients();
    // Scans every listed PC; if several running PCs carry the member's name, the last one listed
    // wins. The PC's user is trimmed and compared without regard to case.
    for (int i = 0; i < clients.Count(); ++i) {
        const sessions::TVornClient* c = clients.GetItem(i);
        if (c->Status() == net::TClientState::csRunning &&
            c->User().trimmed().compare(m.UserName, Qt::CaseInsensitive) == 0)
            online = c->Host();
    }
    // Account type 0 reads as prepaid and every other value as playpay; a price type outside 0 to
    // 3 is sent as an empty string.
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
            {key("onlineAt"), online},
            {key("sessionBranch"), m.SessionBranch},
            {key("sessionHost"), m.SessionHost},
            {key("firstName"), m.FirstName},
            {key("lastName"), m.LastName},
            {key("email"), m.Email},
            {key("phone"), m.Phone},
            {key("address"), m.Address},
            {key("web"), m.Web},
            {key("memo"), m.Memo},
            {key("job"), qint64(m.TicketId)}};
}

QJsonArray membersJson(ServerRuntime& rt, const QList<Member>& members) {
    QJsonArray out;
    for (const Member& m : members)
        out.append(memberJson(rt, m));
    return out;
}

// A new member takes the right to add members, and each value that is not the default the right
// to set it in the member's record.
QJsonObject add(ServerRuntime& rt, const ControlRequest& r) {
    using operators::Right;
    // Rights are checked from which options are present, before any of their values is parsed.
    if (r.flag(key("playpay")))
        r.require(Right::ChangeMemberPaymentType);
    // Giving --price-type, --member-price or --discount at all asks for its right, whatever value
    // follows.
    for (const auto& [field, right] : {std::pair{"price-type", Right::ChangeMemberPricingOptions},
                                       std::pair{"member-price", Right::ChangeMemberPrice},
                                       std::pair{"discount", Right::ChangeMemberDiscount}})
        if (r.text(key(field)))
            r.require(right);
    NewMember m;
    m.UserName = r.arg(0);
    // Without a password option the password is empty.
    m.Password = r.text(key("password")).value_or(QString());
    // Minutes must lie between 0 and MaxMinutes, which is 527 040, a leap year of minutes.
    if (const auto minutes = r.text(key("minutes")))
        m.RemainTime = int(r.integer(*minutes, key("MINUTES"), 0, MaxMinutes));
    m.AccountType = r.flag(key("playpay")) ? 1 : 0;
    if (const auto type = r.text(key("price-type")))
        m.PriceType = priceTypeNamed(*type);
    if (const auto price = r.text(key("member-price")))
        m.MemberPrice = r.amount(*price, key("member price"));
    if (const auto discount = r.text(key("discount"))) {
        m.Discount = r.amount(*discount, key("discount"));
        // The discount is a percentage: 100 is accepted and anything above it is refused.
        if (m.Discount > 100)
            throw ControlError(QStringLiteral("discount above 100 percent"));
    }
    if (const auto expires = r.text(key("expires"))) {
        const QDate day = r.date(*expires, key("expiry date"));
        // encodeDate turns the calendar day into the stored TDateTime.
        m.ExpireDate = platform::encodeDate(day.year(), day.month(), day.day());
    }
    try {
        // The server's DefaultPrepaid setting is passed along with the new member's fields.
        addMember(rt.database(), rt.clock(), rt.settingsStore().server().DefaultPrepaid, m);
    } catch (const MemberError& e) {
        throw ControlError(e.message());
    }
    // The answer re-reads the member under the trimmed name.
    return memberJson(rt, memberNamed(rt, m.UserName.trimmed()));
}

QJsonObject show(ServerRuntime& rt, const ControlRequest& r) {
    return memberJson(rt, memberNamed(rt, r.arg(0)));
}

// The grid of the "Members" page: tickets only with --tickets, and with --search the names
// that begin with the text.
QJsonObject list(ServerRuntime& rt, const ControlRequest& r) {
    // The search text is empty without --search.
    const QList<Member> members = listMembers(rt.database(), r.flag(key("tickets")),
                                              r.text(key("search")).value_or(QString()));
    return {{key("members"), membersJson(rt, members)}, {key("count"), members.size()}};
}

// The free-text fields of `member edit`, named as `member show` answers them.
const std::pair<const char*, std::optional<QString> MemberEdit::*> textFields[] = {
    {"firstName", &MemberEdit::FirstName}, {"lastName", &MemberEdit::LastName},
    {"email", &MemberEdit::Email},         {"phone", &MemberEdit::Phone},
    {"address", &MemberEdit::Address},     {"web", &MemberEdit::Web},
    {"memo", &MemberEdit::Memo},
};

// Only the lower-case words true, yes, false and no are accepted; "True" or "1" throws.
bool truth(const QString& value, const QString& what) {
    if (value == QLatin1String("true") || value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("no"))
        return false;
    throw ControlError(QStringLiteral("%1 must be true or false, not \"%2\"").arg(what, value));
}

// "Apply" on the page: every --FIELD given is written; each needs the right that enables
// its box, the used minutes the administrator.
QJsonObject edit(ServerRuntime& rt, const ControlRequest& r) {
    // The edit is applied under the stored spelling of the name, not the one typed.
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    MemberEdit e;
    e.UserName = r.text(key("name"));
    e.Password = r.text(key("password"));
    // An absent option leaves that optional empty, so only the fields that were given count as
    // edits.
    for (const auto& [field, member] : textFields)
        e.*member = r.text(key(field));
    // A JSON boolean is taken as it is; only a text value goes through truth.
    if (r.json().value(key("active")).isBool())
        e.Active = r.flag(key("active"));
    else if (const auto active = r.text(key("active")))
        e.Active = truth(*active, key("active"));
    // Unlike the --playpay flag of member add, the payment type here is named in full and checked
    // against both words.
    if (const auto type = r.text(key("paymentType"))) {
        if (*type != QLatin1String("prepaid") && *type != QLatin1String("playpay"))
            throw ControlError(
                QStringLiteral("payment type \"%1\" is none of prepaid, playpay").arg(*type));
        e.AccountType = *type == QLatin1String("playpay") ? 1 : 0;
    }
    if (const auto type = r.text(key("priceType")))
        e.PriceType = priceTypeNamed(*type);
    if (const auto price = r.text(key("memberPrice")))
        e.MemberPrice = r.amount(*price, key("member price"));
    if (const auto discount = r.text(key("discount"))) {
        e.Discount = r.amount(*discount, key("discount"));
        if (*e.Discount > 100)
            throw ControlError(QStringLiteral("discount above 100 percent"));
    }
    // Both minute counts share the range 0 to MaxMinutes.
    if (const auto minutes = r.text(key("remainMinutes")))
        e.RemainTime = int(r.integer(*minutes, key("remaining minutes"), 0, MaxMinutes));
    if (const auto minutes = r.text(key("usedMinutes")))
        e.UsedTime = int(r.integer(*minutes, key("used minutes"), 0, MaxMinutes));
    if (const auto expires = r.text(key("expires"))) {
        // never stores 0, which memberJson then shows as an empty expiry date.
        if (*expires == QLatin1String("never")) {
            e.ExpireDate = 0;
        } else {
            const QDate day = r.date(*expires, key("expiry date"));
            e.ExpireDate = platform::encodeDate(day.year(), day.month(), day.day());
        }
    }
    // The rights follow from which fields this edit sets, so they are checked only after every
    // value has parsed; a rejected value throws before any right is asked for.
    const EditRights needs = editRights(e);
    for (const operators::Right right : needs.rights)
        r.require(right);
    // admin is set by editRights; the administrator check comes after the individual rights.
    if (needs.admin)
        r.requireAdmin();
    try {
        applyMemberEdit(rt.database(), name, e);
    } catch (const MemberError& error) {
        throw ControlError(error.message());
    }
    // After a rename the answer looks the member up under the new, trimmed name.
    return memberJson(rt, memberNamed(rt, e.UserName ? e.UserName->trimmed() : name));
}

// The journal keeps the member's rows: the days they belong to may be closed.
QJsonObject remove(ServerRuntime& rt, const ControlRequest& r) {
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    deleteMember(rt.database(), name);
    // historyKept is a fixed true in every answer.
    return {{key("deleted"), name}, {key("historyKept"), true}};
}

// "Member Debts...": who owes, and how much in all.
QJsonObject debts(ServerRuntime& rt, const ControlRequest&) {
    // total comes from the report itself, next to the listed members.
    const MemberDebts report = memberDebts(rt.database());
    return {{key("members"), membersJson(rt, report.members)},
            {key("count"), report.members.size()},
            {key("total"), report.total}};
}

// Time sold to a member, or taken back with a negative count.
QJsonObject addTime(ServerRuntime& rt, const ControlRequest& r) {
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    // MINUTES may be negative, down to -MaxMinutes, which takes time back.
    const int minutes = int(r.integer(r.arg(1), key("MINUTES"), -MaxMinutes, MaxMinutes));
    const auto costText = r.text(key("cost"));
    if (!costText)
        throw ControlError(QStringLiteral("--cost is required"));
    const double cost = r.amount(*costText, key("cost"));
    const auto collectText = r.text(key("collect"));
    // Without --collect the collected amount equals the cost: --cost 10 alone records 10 charged
    // and 10 received.
    const double collected = collectText ? r.amount(*collectText, key("collected amount")) : cost;
    try {
        AddMemberTime(rt, name, minutes, cost, collected);
    } catch (const MemberError& e) {
        throw ControlError(e.message());
    }
    return memberJson(rt, memberNamed(rt, name));
}

QJsonObject collect(ServerRuntime& rt, const ControlRequest& r) {
    const QString name = memberNamed(rt, r.arg(0)).UserName;
    // AMOUNT is the second positional argument, parsed as an amount, and CollectDebt is handed the
    // journal alongside the database.
    CollectDebt(rt.database(), rt.journal(), name, r.amount(r.arg(1), key("AMOUNT")));
    return memberJson(rt, memberNamed(rt, name));
}

// A member's session left claimed by a server that was lost (a branch PC that burnt down)
// keeps her out of every branch; the administrator frees it. A session that really runs
// claims her again at its next change.
QJsonObject release(ServerRuntime& rt, const ControlRequest& r) {
    // The administrator check comes first, before the name is even looked up.
    r.requireAdmin();
    const Member m = memberNamed(rt, r.arg(0));
    freeMemberSession(rt.database(), m.UserName);
    // branch and host come from the record read before freeing, so the answer names the claim that
    // was dropped.
    return {{key("released"), m.UserName},
            {key("branch"), m.SessionBranch},
            {key("host"), m.SessionHost}};
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

} // namespace

void addMemberCommands(ControlCommands& table, ServerRuntime& runtime) {
    // Every bound handler keeps this pointer, so the runtime has to outlive the command table.
    ServerRuntime* rt = &runtime;
    // bind adapts a plain two-argument step into a one-argument handler that carries the runtime.
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    // The list after the two counts holds the options the handler reads. The right at the end of
    // the entry is the one member add is registered with; add asks for the other rights itself.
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
    // show, list, edit, debts and release carry no right in their entry; edit and release check
    // theirs inside the handler.
    table.add({key("member show"), key("NAME"), 1, 1, {}, bind(&show)});
    table.add({key("member list"),
               key("[--tickets] [--search TEXT]"),
               0,
               0,
               {key("tickets"), key("search")},
               bind(&list)});
    // The edit options are the fixed fields plus the names from textFields, so the option list and
    // the edit handler both follow that table.
    QStringList editFields{key("name"),        key("password"),      key("active"),
                           key("paymentType"), key("priceType"),     key("memberPrice"),
                           key("discount"),    key("remainMinutes"), key("usedMinutes"),
                           key("expires")};
    for (const auto& field : textFields)
        editFields << key(field.first);
    table.add({key("member edit"),
               key("NAME [--name NEW] [--password] [--active true|false] "
                   "[--paymentType prepaid|playpay] [--priceType standard|member|free|custom] "
                   "[--memberPrice X] [--discount P] [--remainMinutes M] [--usedMinutes M] "
                   "[--expires YYYY-MM-DD|never] [--firstName T] [--lastName T] [--email T] "
                   "[--phone T] [--address T] [--web T] [--memo T] (password on standard input)"),
               1, 1, editFields, bind(&edit)});
    table.add({key("member delete"),
               key("NAME (the member's journal rows stay)"),
               1,
               1,
               {},
               bind(&remove),
               operators::Right::DeleteMember});
    table.add({key("debts"), {}, 0, 0, {}, bind(&debts)});
    table.add({key("member release"),
               key("NAME (frees the member's session claimed by a branch; administrator)"),
               1,
               1,
               {},
               bind(&release)});
    // addtime takes exactly two positional arguments, NAME and MINUTES, as the handler reads them.
    table.add({key("member addtime"),
               key("NAME MINUTES --cost X [--collect Y]"),
               2,
               2,
               {key("cost"), key("collect")},
               bind(&addTime),
               operators::Right::MemberAddTime});
    // collect also reads two positional arguments, NAME and AMOUNT, and takes no options.
    table.add({key("member collect"),
               key("NAME AMOUNT"),
               2,
               2,
               {},
               bind(&collect),
               operators::Right::Collect});
}

} // namespace lanora::desk
