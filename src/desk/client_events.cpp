#include "desk/client_events.h"

#include "db/database.h"
#include "db/db_error.h"
#include "db/name_key.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/orders.h"
#include "desk/payment.h"
#include "desk/system_log.h"
#include "desk/tickets.h"
#include "lang/translation_table.h"
#include "net/cafe_record.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "platform/registry.h"
#include "platform/version.h"
#include "server/vorn_class.h"
#include "sessions/session_store.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

#include <QFileInfo>
#include <QSqlRecord>

#include <cmath>

namespace lanora::desk {

using net::TAccountType;
using sessions::TVornClient;
using enum net::TClientState;

namespace {

using lang::tx;

} // namespace

ClientEvents::ClientEvents(ClientEventsContext context, ClientEventsHooks hooks, QObject* parent)
    : QObject(parent), ctx_(std::move(context)), hooks_(std::move(hooks)),
      claims_(ctx_.database, ctx_.clock, ctx_.branch) {}

void ClientEvents::connect() {
    using server::TVornClass;
    TVornClass* hub = &ctx_.hub;
    QObject::connect(hub, &TVornClass::onLoginRequest, this, &ClientEvents::OnLoginRequest);
    QObject::connect(hub, &TVornClass::onRequestforLogin, this, &ClientEvents::OnRequestforLogin);
    QObject::connect(hub, &TVornClass::onLogin, this, &ClientEvents::OnLogin);
    QObject::connect(hub, &TVornClass::onLogout, this, &ClientEvents::OnLogout);
    QObject::connect(hub, &TVornClass::onLogoutRequest, this, &ClientEvents::OnLogoutRequest);
    QObject::connect(hub, &TVornClass::onClientAdd, this, &ClientEvents::OnClientAdd);
    QObject::connect(hub, &TVornClass::onUpdateDb, this, &ClientEvents::OnUpdateDb);
    QObject::connect(hub, &TVornClass::onAddTime, this, &ClientEvents::OnAddTime);
    QObject::connect(hub, &TVornClass::onPause, this, &ClientEvents::OnPause);
    QObject::connect(hub, &TVornClass::onResume, this, &ClientEvents::OnResume);
    QObject::connect(hub, &TVornClass::onChangePass, this, &ClientEvents::OnChangePass);
    QObject::connect(hub, &TVornClass::onStatus, this, &ClientEvents::OnStatus);
    QObject::connect(hub, &TVornClass::onUSBFile, this, &ClientEvents::OnUSBFile);
    // Every change of a PC's user passes here, whichever way the session ended or moved.
    QObject::connect(hub, &TVornClass::onUpdate, this,
                     [this](TVornClient* client, bool) { followClaims(client); });
}

void ClientEvents::syncMemberClaims() {
    claims_.sync(ctx_.hub.VornClients());
}

void ClientEvents::followClaims(TVornClient* client) {
    if (client == nullptr)
        syncMemberClaims();
    else
        claims_.follow(*client, ctx_.hub.VornClients());
}

bool ClientEvents::caseSensitive() const {
    return ctx_.hub.settings().CaseSensitive;
}

bool ClientEvents::isMemberSession(const TVornClient& client) const {
    return client.AccountType() == net::atMember && !client.User().trimmed().isEmpty();
}

void ClientEvents::log(const QString& type, const QString& desc) {
    ctx_.log.Logyaz(type, desc);
}

QString ClientEvents::userPart(const TVornClient& client) const {
    return QStringLiteral("%1: %2").arg(tx("User"), client.User());
}

// ---- account login ------------------------------------------------------------------------

void ClientEvents::OnLoginRequest(TVornClient* client, const net::TClientData& data) {
    if (client == nullptr)
        return;
    const QString user = data.Info.User.text().trimmed();
    const QString password = data.Info.Password.text().trimmed();
    log(tx("Login Request"), QStringLiteral("%1: %2 [%3: %4]")
                                 .arg(tx("Login request"), client->Host(), tx("User"), user));
    Member member;
    QString reason;
    try {
        reason = validateLogin(*client, user, password, member);
    } catch (const db::DbError& e) {
        // The PC is answered rather than left waiting for a database that is away.
        if (!e.lostConnection)
            throw;
        reason = tx(e.message.toUtf8().constData());
    }
    if (!reason.isEmpty()) {
        client->Reject(reason);
        return;
    }
    try {
        acceptLogin(*client, member, password);
    } catch (...) {
        // No PC took the session: the claim made for it goes again.
        claims_.settle(ctx_.hub.VornClients());
        throw;
    }
    client->Login(false);
    claims_.settle(ctx_.hub.VornClients());
}

QString ClientEvents::validateLogin(TVornClient& client, const QString& user,
                                    const QString& password, Member& member) {
    const bool exact = caseSensitive();
    const Qt::CaseSensitivity cs = exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString invalid = tx("Invalid Username or Password");

    if (user.compare(ctx_.hub.settings().Anonymous, cs) == 0)
        return invalid;

    sessions::TVornClients& clients = ctx_.hub.VornClients();
    for (int i = 0; i < clients.Count(); ++i) {
        const TVornClient* other = clients.GetItem(i);
        if (other != &client &&
            (other->Status() == csRunning || other->Status() == csLoginPending) &&
            sameMemberName(other->User(), user, exact))
            return tx("User is already in session");
    }

    if (client.Price() > 0)
        return tx("Unclosed transaction detected");

    // The name selects the rows; the password is checked against each row's stored hash.
    const QList<QSqlRecord> rows =
        exact ? ctx_.database.rows(QStringLiteral("select * from Customers where DUserName = :U"),
                                   {{QStringLiteral("U"), user}})
              : ctx_.database.rows(QStringLiteral("select * from Customers where DNameKey = :K"),
                                   {{QStringLiteral("K"), db::nameKey(user)}});
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const QSqlRecord& row) {
        return memberPasswordMatches(row.value(QStringLiteral("DPassword")).toString(), password,
                                     exact);
    });
    if (found == rows.end())
        return invalid;
    member = *findMember(ctx_.database, found->value(QStringLiteral("DUserName")).toString());

    const double today = std::floor(ctx_.clock.now());
    if (member.ExpireDate > 0 && today > member.ExpireDate)
        return tx("Account is Expired");
    if (!member.Active)
        return tx("Account is not Active");
    if (member.AccountType == net::ptPrepaid && member.RemainTime <= 1)
        return tx("You do not have enough credits");
    // The PCs of this branch were asked above; the database answers for every other branch.
    if (!claims_.claim(member.UserName, client.Host()))
        return tx("User is already in session");
    return {};
}

void ClientEvents::acceptLogin(TVornClient& client, const Member& member, const QString& password) {
    // The sale comes first: a ticket that could not be booked leaves every PC as it was.
    if (paidAtFirstLogin(member) && member.UsedTime == 0)
        sellTicket(member, password);

    // A finished but unpaid session of this member on another PC is taken over.
    sessions::TVornClients& clients = ctx_.hub.VornClients();
    for (int i = 0; i < clients.Count(); ++i) {
        TVornClient* other = clients.GetItem(i);
        if (other == &client || !sameMemberName(other->User(), member.UserName, false))
            continue;
        other->setUser(QString());
        other->setPassword(QString());
        other->setTotalTime(0);
        other->setUsedTime(0);
        other->setHourPrice(0);
        other->setAccountType(net::atNull);
        other->setStartTime(0);
    }
    client.ClearReg();

    client.setUser(member.UserName);
    client.setExpireDate(member.ExpireDate);
    // Only the hash is stored; the PC is given the password the member just proved.
    client.setPassword(password);
    client.setPricingType(net::TPricingType(member.PriceType));
    client.setPaymentType(net::TPaymentType(member.AccountType));
    client.setAccountType(net::atMember);
    client.setDiscount(member.Discount);
    client.setUsedTime(0);
    client.setTotalTime(member.AccountType == net::ptPrepaid ? member.RemainTime : 0);
    client.setHourPrice(
        memberHourPrice(member.PriceType, ctx_.hub.settings().HourPrice, member.MemberPrice));
    client.setStartTime(ctx_.clock.now());
    client.setTicket(member.MemberType == TicketKind);
}

// A ticket not sold at the desk is paid for when it is first used: the sale is recorded and the
// ticket marked used.
void ClientEvents::sellTicket(const Member& ticket, const QString& password) {
    (void)password; // the row is named by its stored user name, unique without the password
    sellTicketAtFirstUse(ctx_.database, ctx_.journal, ctx_.clock, ticket);
}

// ---- operator calls -----------------------------------------------------------------------

void ClientEvents::OnRequestforLogin(TVornClient* client, int minutes) {
    if (client == nullptr || ctx_.hub.settings().IgnoreRequest)
        return;
    Q_EMIT operatorCalled(client, minutes);
}

// ---- sessions starting and ending ---------------------------------------------------------

void ClientEvents::OnLogin(TVornClient* client) {
    if (client == nullptr)
        return;
    client->CleanWebs();
    client->setTotalUSBSize(0);
    if (isMemberSession(*client)) {
        try {
            ctx_.database.exec(QStringLiteral("update Customers set DLastUsed = :LU, "
                                              "DLastRecv = :LR, DLastSent = :LS "
                                              "where (DUserName = :U)"),
                               {{QStringLiteral("LU"), 0},
                                {QStringLiteral("LR"), 0},
                                {QStringLiteral("LS"), 0},
                                {QStringLiteral("U"), client->User()}});
        } catch (const db::DbError&) {
            // The next usage update counts from the old marks; nothing is lost for the member.
        }
    } else {
        client->CopyReg();
    }
    const TAccountType type = client->AccountType();
    const QString kind = sessions::isPrepaidKind(type) ? tx("Prepaid Login")
                         : type == net::atGame         ? tx("Game Login")
                                                       : tx("Login");
    log(client->Relogined() ? tx("Relogin") : tx("Login"),
        QStringLiteral("%1: %2 [%3]").arg(kind, client->Host(), userPart(*client)));
    client->UpdateCafe();
}

void ClientEvents::OnLogout(TVornClient* client) {
    if (client == nullptr)
        return;
    if (isMemberSession(*client)) {
        client->setStartTime(0);
        client->setUsedTime(0);
        client->setTotalTime(0);
        client->setPrice(0);
        client->setHourPrice(0);
    }
    client->setUser(QString());
    client->setStatus(csFree);
    offerClientUpdate(*client);
    client->CleanWebs();
    followClaims(client);
}

void ClientEvents::OnLogoutRequest(TVornClient* client) {
    if (client == nullptr)
        return;
    log(tx("Logout"),
        QStringLiteral("%1: %2 [%3]").arg(tx("Logout"), client->Host(), userPart(*client)));
    if (!isMemberSession(*client) || client->Ticket())
        return;
    // The PC is named, so that reports show it and the PC's saved session is dropped.
    TClientRecord record;
    record.Username = client->User();
    record.Hostname = client->Host();
    record.IP = client->Ip();
    record.Desc = tx("Member Login");
    record.StartAt = client->StartTime();
    record.EndAt = ctx_.clock.now();
    record.Cost = platform::roundCents(client->Price());
    record.Used = client->UsedTime();
    // The row, the debt it raises and the balance's last minute land together or not at all;
    // the PC's session ends now even while the database is away, the booking when it is back.
    auto book = [this, record] {
        db::Database::Transaction booking(ctx_.database);
        ctx_.journal.SetTransaction(record, op::Member);
        ctx_.database.exec(QStringLiteral("update Customers set DRemainTime = (DRemainTime - 1) "
                                          "where (DUserName = :U) and DRemainTime > 0"),
                           {{QStringLiteral("U"), record.Username}});
        booking.commit();
    };
    if (hooks_.book)
        hooks_.book(
            QStringLiteral("%1: %2 [%3]").arg(tx("Logout"), client->Host(), userPart(*client)),
            book);
    else
        book();
}

// ---- a PC joins ---------------------------------------------------------------------------

void ClientEvents::applyMemberPricing(TVornClient& client) {
    const std::optional<Member> member = findMember(ctx_.database, client.User().trimmed());
    if (!member)
        return;
    client.setPricingType(net::TPricingType(member->PriceType));
    client.setPaymentType(net::TPaymentType(member->AccountType));
    client.setTicket(member->PriceType == net::poCustom);
    client.setExpireDate(member->ExpireDate);
    client.setHourPrice(
        memberHourPrice(member->PriceType, ctx_.hub.settings().HourPrice, member->MemberPrice));
    client.CheckExpired();
    if (client.Status() == csRunning)
        OnUpdateDb(&client);
}

void ClientEvents::applySessionName(TVornClient& client) {
    const TAccountType type = client.AccountType();
    if (type != net::atCustom && type != net::atCustomPrepaid)
        return;
    if (client.Status() == csFree && client.RemainMinutes() == 0 && client.UsedMinutes() == 0)
        return;
    const QString name = ctx_.sessions.readSessionName(client.MacAddr());
    if (name.isEmpty())
        return;
    client.setSessionName(name);
    if (const sessions::CustomTariff* tariff = ctx_.tariffs.CustomPriceByName(name))
        client.setHourPrice(tariff->Price);
}

void ClientEvents::OnClientAdd(TVornClient* client) {
    if (client == nullptr)
        return;
    const settings::ServerSettings& settings = ctx_.hub.settings();
    if (isMemberSession(*client)) {
        try {
            applyMemberPricing(*client);
        } catch (const db::DbError& e) {
            // The PC joins all the same; its session keeps the pricing it was saved with.
            if (!e.lostConnection)
                throw;
        }
    } else {
        client->setHourPrice(settings.HourPrice);
        client->setPricingType(settings.DefaultPrepaid ? net::poCustom : net::poStandard);
    }
    synchronizeServer(*client);
    if (!client->MacAddr().isEmpty())
        ctx_.registry.writeString(platform::RegRoot::CurrentUser, ClientsKey, client->MacAddr(),
                                  client->Host());
    applySessionName(*client);
    Q_EMIT clientAdded(client);

    if (settings.FilterData.Active && hooks_.sendFilterRules)
        hooks_.sendFilterRules(*client);
    if (client->Status() == csRunning) {
        client->CopyReg();
        server::ServerHooks& hub = ctx_.hub.hooks();
        double cafe = hub.cafeteriaTotal(client->Host());
        if (cafe == 0 && !client->User().isEmpty())
            cafe = hub.cafeteriaTotal(client->User());
        client->setCafeteria(cafe);
    }
    offerClientUpdate(*client);
}

void ClientEvents::synchronizeServer(TVornClient& client) {
    net::TClientData rec;
    rec.Command = net::cmSynchronizeServer;
    rec.Info.SendMode = net::smSelected;
    net::putSystemTime(rec.Info.Data, platform::toQDateTime(ctx_.clock.now()));
    ctx_.hub.SendData(rec, client.Ip());
}

// The stored client package goes to a PC with an older program, when its file is still the
// one that was downloaded.
void ClientEvents::offerClientUpdate(TVornClient& client) {
    const settings::TDownloadInfo& package = ctx_.settings.view().ClientVer;
    if (package.sFile.isEmpty() || !hooks_.updateClient)
        return;
    if (!platform::versionAbove(package.sVersion, client.Version()))
        return;
    QString name = package.sFile;
    name =
        name.mid(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    const QFileInfo file(ctx_.home.root() + QLatin1Char('/') + name);
    if (name.isEmpty() || name == QLatin1String("..") || !file.isFile() ||
        file.size() != qint64(package.sSize))
        return;
    hooks_.updateClient(client, file.filePath());
}

// ---- member usage -------------------------------------------------------------------------

// Adds only the growth since the previous update, so it may run any number of times.
void ClientEvents::OnUpdateDb(TVornClient* client) {
    if (client == nullptr || !isMemberSession(*client) || client->Status() != csRunning)
        return;
    MemberUsage usage;
    usage.name = client->User();
    usage.usedMinutes = client->UsedMinutes();
    usage.bytesReceived = client->BytesReceived();
    usage.bytesSent = client->BytesSent();
    usage.prepaid = client->PaymentType() == net::ptPrepaid;
    try {
        recordMemberUsage(ctx_.database, usage);
    } catch (const db::DbError&) {
        // The next update adds the differences, so a missed one catches up.
    }
}

// ---- PCs falling silent and coming back ---------------------------------------------------

void ClientEvents::OnStatus(TVornClient* client, net::TClientState oldStatus) {
    if (client == nullptr)
        return;
    // Only a member's session is closed: any other named session (a guest name since renamed)
    // has no account to carry its price and stays held with it, as guests' sessions do.
    if (oldStatus == csRunning && client->Status() == csUnreachable && isMemberSession(*client) &&
        client->User() != ctx_.hub.settings().Anonymous) {
        closeLostSession(*client);
    } else if (oldStatus == csUnreachable && client->Status() == csRunning) {
        OnUpdateDb(client); // a member's usage catches up with the time the PC was away
    }
    followClaims(client);
}

// A member's session whose PC vanished while it ran ends as if the PC had ended it: the
// member owes its price. The PC is left empty, so that nothing is billed on for it.
void ClientEvents::closeLostSession(TVornClient& client) {
    OnLogoutRequest(&client);
    client.setUser(QString());
    client.setPassword(QString());
    client.setTotalTime(0);
    client.setUsedTime(0);
    client.setAccountType(net::atNull);
    client.setStartTime(0);
    client.setPrice(0);
    client.setHourPrice(0);
    client.setIcon(sessions::TClientIcon::icUnreachable);
}

// ---- USB copies ---------------------------------------------------------------------------

void ClientEvents::OnUSBFile(TVornClient* client, const QByteArray& stream) {
    if (client == nullptr)
        return;
    const OrderBook orders{ctx_.database, ctx_.clock, ctx_.operatorName(), &ctx_.hub.VornClients(),
                           ctx_.branch};
    chargeUsbReport(orders, sessions::UsbPricing::from(ctx_.hub.settings()), *client, stream);
}

// ---- log lines ----------------------------------------------------------------------------

void ClientEvents::OnAddTime(TVornClient* client, int minutes) {
    if (client == nullptr)
        return;
    const QString who = isMemberSession(*client) ? client->User() : client->Host();
    log(tx("Add Time"), QStringLiteral("%1: %2 [%3: %4, %5: %6]")
                            .arg(tx("Add Time"), who, tx("Period"), QString::number(minutes),
                                 tx("Cashier"), ctx_.operatorName()));
}

void ClientEvents::OnPause(TVornClient* client) {
    if (client == nullptr)
        return;
    log(tx("Pause Time"), QStringLiteral("%1: %2 [%3, %4: %5]")
                              .arg(tx("Pause Time"), client->Host(), userPart(*client),
                                   tx("Cashier"), ctx_.operatorName()));
}

void ClientEvents::OnResume(TVornClient* client) {
    if (client == nullptr)
        return;
    log(tx("Resume Time"), QStringLiteral("%1: %2 [%3, %4: %5]")
                               .arg(tx("Resume Time"), client->Host(), userPart(*client),
                                    tx("Cashier"), ctx_.operatorName()));
}

// ---- password change ----------------------------------------------------------------------

void ClientEvents::OnChangePass(TVornClient* client, const net::TPassInfo& data) {
    if (client == nullptr)
        return;
    const QString user = data.User.text();
    const QString oldPass = data.Pass.text();
    const QString newPass = data.NewPass.text();
    if (user != client->User() || oldPass != client->Password() ||
        newPass != data.NewPass2.text() || newPass.trimmed().isEmpty())
        return;
    // The stored hash must agree as well: the PC's word alone changes no account.
    const std::optional<Member> member = findMember(ctx_.database, user);
    if (!member || !memberPasswordMatches(member->PasswordHash, oldPass, caseSensitive()))
        return;
    ctx_.database.exec(
        QStringLiteral("update Customers set DPassword = :DP where (DUserName = :U)"),
        {{QStringLiteral("DP"), hashMemberPassword(newPass)}, {QStringLiteral("U"), user}});
    client->setPassword(newPass);
    net::TClientData rec;
    rec.Command = net::cmChangePass;
    rec.Info.SendMode = net::smSelected;
    rec.Info.Password = net::THostName::fromText(newPass);
    ctx_.hub.SendData(rec, client->Ip());
}

} // namespace lanora::desk
