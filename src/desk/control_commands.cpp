/*
 * Maps JSON control requests onto registered commands and turns every outcome into a JSON answer.
 * execute() takes the acting operator's credentials out of the request and, while the command
 * runs, switches the name that writes are recorded under. dispatch() then resolves a one- or
 * two-word command, rejects unknown fields and wrong argument counts, and checks admin rights and
 * the command's operator right. Commands read their input through ControlRequest, whose accessors
 * throw ControlError on bad input. execute() catches that error and returns it as {"ok": false,
 * "error": ...}. addServerCommands fills the table with the server's own commands, and
 * OperatorCalls queues PCs' requests to log in.
 */
#include "desk/control_commands.h"

#include "db/database.h"
#include "desk/menu_rules.h"
#include "desk/reports.h"
#include "desk/server_figures.h"
#include "desk/system_log.h"
#include "net/cafe_record.h"
#include "operators/cashier_store.h"
#include "operators/operator_texts.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace lanora::desk {

namespace {

QString key(const char* name) {
    return QLatin1String(name);
}

// Date-times of the records as the program writes them; an unset one stays empty.
QString timeText(platform::TDateTime value) {
    // A zero date-time marks an unset value, so an unset time shows as "" rather than the base
    // date.
    return value == 0 ? QString() : platform::dateTimeToStr(value);
}

platform::TDateTime dayNumber(const QDate& day) {
    // Converts a calendar day to the same day-number form the Transactions DDate column is
    // compared against.
    return platform::encodeDate(day.year(), day.month(), day.day());
}

} // namespace

QJsonObject controlFailure(const QString& message) {
    return {{key("ok"), false}, {key("error"), message}};
}

// ---- reading a request --------------------------------------------------------------------

void ControlRequest::require(std::optional<operators::Right> right) const {
    // The check passes when no operators are checked, when the command needs no right, when the
    // operator is the administrator, or when the right is not denied.
    if (!operator_ || !right || operator_->Admin() || !operator_->Denied(*right))
        return;
    throw ControlError(
        QStringLiteral("%1 lacks the right \"%2\"")
            .arg(operator_->Username(),
                 QLatin1String(operators::rightCaptions()[std::size_t(*right)].caption)));
}

void ControlRequest::requireAdmin() const {
    if (operator_ && !operator_->Admin())
        throw ControlError(
            QStringLiteral("%1 is not the administrator: only the administrator may do this")
                .arg(operator_->Username()));
}

bool ControlRequest::flag(const QString& name) const {
    const QJsonValue v = json_.value(name);
    // An absent or null flag counts as false. A boolean counts as its value. Any other type, such
    // as "yes", is refused.
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isBool())
        return v.toBool();
    throw ControlError(QStringLiteral("--%1 takes no value").arg(name));
}

std::optional<QString> ControlRequest::text(const QString& name) const {
    const QJsonValue v = json_.value(name);
    // Absent gives nullopt, so callers can tell "not given" from an empty string. A null or a
    // number is refused.
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw ControlError(QStringLiteral("--%1 needs a value").arg(name));
    return v.toString();
}

qint64 ControlRequest::integer(const QString& value, const QString& what, qint64 min,
                               qint64 max) const {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        throw ControlError(
            QStringLiteral("%1 must be a whole number, not \"%2\"").arg(what, value));
    // The bounds are inclusive: with min 1 and max 10, both "1" and "10" pass and "11" is refused.
    if (n < min || n > max)
        throw ControlError(
            QStringLiteral("%1 must be between %2 and %3").arg(what).arg(min).arg(max));
    return n;
}

double ControlRequest::amount(const QString& value, const QString& what) const {
    bool ok = false;
    const double a = value.toDouble(&ok);
    // Non-finite values such as infinity are refused even when the text converts.
    if (!ok || !std::isfinite(a))
        throw ControlError(QStringLiteral("%1 must be an amount, not \"%2\"").arg(what, value));
    // Zero is allowed; only negative amounts are refused.
    if (a < 0)
        throw ControlError(QStringLiteral("%1 must not be negative").arg(what));
    return a;
}

QDate ControlRequest::date(const QString& value, const QString& what) const {
    // Only ISO yyyy-mm-dd is accepted. A day that does not exist in the calendar gives an invalid
    // QDate and is refused.
    const QDate d = QDate::fromString(value, Qt::ISODate);
    if (!d.isValid())
        throw ControlError(
            QStringLiteral("%1 must be a day written yyyy-mm-dd, not \"%2\"").arg(what, value));
    return d;
}

// ---- the table ----------------------------------------------------------------------------

ControlCommands::ControlCommands() = default;
ControlCommands::~ControlCommands() = default;

void ControlCommands::setOperators(ControlOperators operators) {
    // The account store is built from the operators' accounts before the struct is moved into
    // operators_.
    accounts_ = std::make_unique<operators::CashierStore>(operators.accounts);
    operators_.emplace(std::move(operators));
}

// Takes the operator's name and password out of the request: no command sees them.
std::unique_ptr<operators::TCashier> ControlCommands::actingOperator(QJsonObject& request) const {
    // take() removes both fields, so the unknown-field check in dispatch never sees them and no
    // command can read the password.
    const QJsonValue name = request.take(key("operator"));
    const QJsonValue password = request.take(key("operatorPassword"));
    if (!operators_) {
        // Without operators set, a request naming an operator is refused rather than silently run
        // unchecked.
        if (!name.isUndefined() || !password.isUndefined())
            throw ControlError(QStringLiteral("this server checks no operators"));
        return nullptr;
    }
    QString who;
    if (!name.isUndefined()) {
        if (!name.isString() || name.toString().isEmpty())
            throw ControlError(QStringLiteral("--operator needs a name"));
        if (!password.isString())
            throw ControlError(QStringLiteral("the request carries no password for --operator "
                                              "(lanora-ctl reads it from standard input)"));
        // A named operator must pass the login check. Without a name, the operator logged in at
        // the desk is used, and a lone password is refused.
        if (!accounts_->CheckLogin(name.toString(), password.toString()).CanRun)
            throw ControlError(QLatin1String(operators::texts::InvalidLogin));
        who = name.toString();
    } else {
        if (!password.isUndefined())
            throw ControlError(QStringLiteral("a password was given without --operator"));
        who = operators_->atDesk();
        if (who.isEmpty())
            throw ControlError(QStringLiteral("nobody is logged in at the desk: name the operator "
                                              "with --operator NAME (the password on standard "
                                              "input)"));
    }
    // The account is looked up even after a successful login check, and a missing account is
    // refused.
    std::unique_ptr<operators::TCashier> cashier = accounts_->GetCashier(who);
    if (!cashier)
        throw ControlError(QStringLiteral("the operator %1 has no account").arg(who));
    cashier->SetAuth();
    return cashier;
}

void ControlCommands::add(ControlCommand command) {
    // Registering the same name twice is a programming error, so it throws a logic_error and not a
    // ControlError that would become an answer.
    if (commands_.contains(command.name))
        throw std::logic_error("control command registered twice: " + command.name.toStdString());
    // The name is copied before `command` is moved into the table.
    const QString name = command.name;
    commands_.insert(name, std::move(command));
}

const ControlCommand* ControlCommands::find(const QString& name) const {
    const auto it = commands_.constFind(name);
    return it == commands_.constEnd() ? nullptr : &*it;
}

QStringList ControlCommands::names() const {
    QStringList out = commands_.keys();
    // Sorted explicitly, so help lists commands alphabetically, and two-word commands such as
    // "settings get" and "settings set" sit together.
    out.sort();
    return out;
}

QJsonObject ControlCommands::execute(const QJsonObject& request) const {
    try {
        QJsonObject body = request;
        std::unique_ptr<operators::TCashier> acting;
        try {
            acting = actingOperator(body);
        } catch (const db::DbError& e) {
            // With the database away no operator can be read; the status, which any operator
            // may read, still tells how the server is.
            if (!e.lostConnection || body.value(key("cmd")).toString() != key("status"))
                throw;
        }
        // What the request writes carries the name of the operator it acts as.
        std::optional<QString> before;
        if (acting && operators_->actAs)
            before = operators_->actAs(acting->Username());
        // The guard restores the previous name whether dispatch returns or throws, so a failed
        // request does not leave writes recorded under its operator.
        const auto restore = qScopeGuard([&] {
            if (before)
                operators_->actAs(*before);
        });
        QJsonObject answer = dispatch(body, acting.get());
        // "ok" is set after the command runs, so it overrides any "ok" the command itself put in
        // its answer.
        answer.insert(key("ok"), true);
        return answer;
    } catch (const ControlError& e) {
        return controlFailure(e.message());
    } catch (const db::DbError& e) {
        return controlFailure(QStringLiteral("database error: %1").arg(e.message));
    } catch (const std::exception& e) {
        return controlFailure(
            QStringLiteral("internal error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

QJsonObject ControlCommands::dispatch(const QJsonObject& request,
                                      const operators::TCashier* acting) const {
    const QJsonValue cmd = request.value(key("cmd"));
    if (!cmd.isString() || cmd.toString().isEmpty())
        throw ControlError(QStringLiteral("the request names no command (\"cmd\")"));
    const QJsonValue argsValue = request.value(key("args"));
    // "args" may be left out, which gives an empty list. When present, it must be an array of
    // strings.
    if (!argsValue.isUndefined() && !argsValue.isArray())
        throw ControlError(QStringLiteral("\"args\" must be a list of texts"));
    QStringList args;
    for (const QJsonValue& a : argsValue.toArray()) {
        if (!a.isString())
            throw ControlError(QStringLiteral("\"args\" must be a list of texts"));
        args << a.toString();
    }

    // A two-word command takes its second word from the arguments.
    const QString name = cmd.toString();
    const ControlCommand* command = nullptr;
    // The two-word form is tried first: cmd "settings" with args ["get", "Port"] finds "settings
    // get", and args become ["Port"]. If there is no such pair, the single word is looked up.
    if (!args.isEmpty() && (command = find(name + QLatin1Char(' ') + args.first())))
        args.removeFirst();
    else
        command = find(name);
    if (command == nullptr) {
        // When the bare word only begins two-word commands, the answer lists the second words, for
        // example "settings needs one of: get, set".
        QStringList words;
        for (const QString& n : names())
            if (n.startsWith(name + QLatin1Char(' ')))
                words << n.mid(name.size() + 1);
        if (!words.isEmpty())
            throw ControlError(
                QStringLiteral("%1 needs one of: %2").arg(name, words.join(QLatin1String(", "))));
        throw ControlError(QStringLiteral("unknown command \"%1\"").arg(name));
    }

    // Each field besides "cmd" and "args" must be one the command declares, so a misspelled option
    // is refused instead of being ignored.
    for (auto it = request.begin(); it != request.end(); ++it)
        if (it.key() != key("cmd") && it.key() != key("args") &&
            !command->fields.contains(it.key()))
            throw ControlError(
                QStringLiteral("%1 does not take --%2").arg(command->name, it.key()));
    // A negative maxArgs means there is no upper limit.
    if (args.size() < command->minArgs || (command->maxArgs >= 0 && args.size() > command->maxArgs))
        throw ControlError(QStringLiteral("usage: %1 %2").arg(command->name, command->usage));
    const ControlRequest checked(request, args, acting);
    // The admin check runs before the right check. Either one throws, so the command body runs
    // only when both pass.
    if (command->adminOnly)
        checked.requireAdmin();
    checked.require(command->right);
    return command->run(checked);
}

// ---- operator calls -----------------------------------------------------------------------

void OperatorCalls::add(const sessions::TVornClient& client, int minutes, platform::TDateTime at) {
    // Only one call per PC is queued: a newer request replaces the older one, and negative minutes
    // are stored as 0.
    remove(client.Host());
    calls_.append({client.Host(), client.Ip(), std::max(minutes, 0), at});
}

void OperatorCalls::remove(const QString& host) {
    calls_.removeIf([&](const OperatorCall& c) { return c.host == host; });
}

QList<OperatorCall> OperatorCalls::pending(const sessions::TVornClients& clients) {
    // Calls whose PC has left the list, or is no longer free, are dropped before the list is
    // returned, so a PC that has started a session stops asking.
    calls_.removeIf([&](const OperatorCall& c) {
        const sessions::TVornClient* client = clients.GetFromHost(c.host);
        return client == nullptr || client->Status() != net::TClientState::csFree;
    });
    return calls_;
}

// ---- the server's commands ----------------------------------------------------------------

sessions::TVornClient& clientNamed(server::TVornClass& hub, const QString& host) {
    sessions::TVornClient* client = hub.VornClients().GetFromHost(host);
    // An unknown host becomes a ControlError, so callers can use the returned reference without
    // checking for null.
    if (client == nullptr)
        throw ControlError(QStringLiteral("no PC named \"%1\"").arg(host));
    return *client;
}

namespace {

QJsonObject clientJson(sessions::TVornClient& c) {
    return {
        {key("host"), c.Host()},
        {key("ip"), c.Ip()},
        {key("mac"), c.MacAddr()},
        {key("version"), c.Version()},
        {key("status"), int(c.Status())},
        {key("statusText"), c.StatusText()},
        {key("icon"), int(c.Icon())},
        {key("user"), c.User()},
        {key("accountType"), int(c.AccountType())},
        {key("startTime"), timeText(c.StartTime())},
        {key("usedMinutes"), c.UsedMinutes()},
        {key("remainMinutes"), c.RemainMinutes()},
        {key("price"), c.Price()},
        {key("cafeteria"), c.Cafeteria()},
    };
}

// The days a listing covers: --from and --to, each defaulting to today.
std::pair<QDate, QDate> dayRange(const ControlRequest& r, const platform::Clock& clock) {
    const QDate today = platform::toQDateTime(clock.now()).date();
    const auto from = r.text(key("from"));
    const auto to = r.text(key("to"));
    // When a bound is left out it defaults to today. With only --from given, the range runs from
    // that day to today, and a --from later than today is refused.
    const QDate first = from ? r.date(*from, key("--from")) : today;
    const QDate last = to ? r.date(*to, key("--to")) : today;
    if (first > last)
        throw ControlError(QStringLiteral("--from is after --to"));
    return {first, last};
}

QJsonObject status(const ControlContext& ctx) {
    server::TVornClass& hub = ctx.hub;
    // The figures of the "Server Status" window.
    const ServerFigures f = serverFigures(hub, ctx.clock.now());
    // The PCs cut off because they speak another key, named.
    QJsonArray otherKey;
    for (const server::WrongKeySenders::Sender& pc : hub.WrongKeyPcs())
        otherKey.append(QJsonObject{{key("host"), pc.host}, {key("ip"), pc.ip}});
    QJsonObject answer{
        {key("active"), hub.Active()},
        {key("clients"), f.clients},
        {key("online"), f.online},
        {key("waiting"), f.idle},
        {key("unreachable"), f.unreachable},
        {key("otherKey"), otherKey.size()},
        {key("otherKeyPcs"), otherKey},
        {key("udpSent"), qint64(f.udpSent)},
        {key("udpReceived"), qint64(f.udpReceived)},
        {key("tcpSent"), qint64(f.tcpSent)},
        {key("tcpReceived"), qint64(f.tcpReceived)},
        {key("startTime"), timeText(f.started)},
        {key("runningSeconds"), f.runningSeconds},
        // Which adapter and address the PCs are reached through.
        {key("adapter"), hub.MacAddress()},
        {key("address"), hub.LocalIP()},
    };
    // The desk's extra figures are merged last, so a key of the same name replaces the server's
    // own.
    if (ctx.moreStatus) {
        const QJsonObject more = ctx.moreStatus();
        for (auto it = more.begin(); it != more.end(); ++it)
            answer.insert(it.key(), it.value());
    }
    return answer;
}

QJsonObject clients(const ControlContext& ctx) {
    QJsonArray out;
    sessions::TVornClients& list = ctx.hub.VornClients();
    for (int i = 0; i < list.Count(); ++i)
        out.append(clientJson(*list.GetItem(i)));
    return {{key("clients"), out}};
}

QJsonObject settingsGet(const ControlContext& ctx, const ControlRequest& r) {
    const auto value = ctx.settings.getByName(r.arg(0));
    if (!value)
        throw ControlError(QStringLiteral("unknown setting \"%1\"").arg(r.arg(0)));
    return {{key("name"), r.arg(0)}, {key("value"), *value}};
}

// The value comes as the second argument or, for a secret kept off command lines, as the
// field "value".
QJsonObject settingsSet(const ControlContext& ctx, const ControlRequest& r) {
    const auto field = r.text(key("value"));
    // Exactly one source of the value must be present: the field with one argument, or a second
    // argument with no field. Both together or neither is refused.
    if (field.has_value() == (r.args().size() == 2))
        throw ControlError(QStringLiteral("settings set needs exactly one value"));
    QString why;
    // When the value came as an argument, value(1) is that second argument.
    if (!ctx.settings.setByName(r.arg(0), field.value_or(r.args().value(1)), &why))
        throw ControlError(why);
    return {{key("name"), r.arg(0)},
            {key("value"), ctx.settings.getByName(r.arg(0)).value_or(QString())}};
}

// To one PC, or with --online or --all to that group.
QJsonObject message(const ControlContext& ctx, const ControlRequest& r) {
    // With both flags set, --online decides the send mode.
    const bool group = r.flag(key("online")) || r.flag(key("all"));
    // A group send takes only the text. A send to one PC takes the host and the text.
    if (group != (r.args().size() == 1))
        throw ControlError(QStringLiteral("give HOST TEXT, or --online or --all with TEXT"));
    const QString& text = r.args().last();
    if (text.isEmpty())
        throw ControlError(QStringLiteral("the message is empty"));
    net::TClientData rec;
    rec.Command = net::cmMessage;
    rec.Info.SendMode = !group                  ? net::smSelected
                        : r.flag(key("online")) ? net::smOnline
                                                : net::smAll;
    // The text must fit the record's data field, otherwise the message is refused rather than cut
    // short.
    if (!net::putDataText(rec.Info.Data, text))
        throw ControlError(
            QStringLiteral("the message is longer than %1 bytes").arg(net::MaxDataText));
    if (group) {
        // For a group, the hub sends the record to that group; false means no PC of that group is
        // listed.
        if (!ctx.hub.SendData(rec))
            throw ControlError(QStringLiteral("no PC of that group is listed"));
        return {{key("sent"), true}};
    }
    sessions::TVornClient& client = clientNamed(ctx.hub, r.arg(0));
    if (!ctx.hub.SendData(rec, client.Ip()))
        throw ControlError(
            QStringLiteral("the message could not be sent to %1").arg(client.Host()));
    return {{key("host"), client.Host()}};
}

QJsonObject logEntries(const ControlContext& ctx, const ControlRequest& r) {
    LogStatement statement;
    if (r.flag(key("all"))) {
        // The check uses the raw request, so even an empty --from or --to conflicts with --all.
        if (r.json().contains(key("from")) || r.json().contains(key("to")))
            throw ControlError(
                QStringLiteral("--all lists every entry; leave out --from and --to"));
        statement = logAllStatement();
    } else {
        const auto [from, to] = dayRange(r, ctx.clock);
        statement = logRangeStatement(from, to);
    }
    QJsonArray out;
    for (const QSqlRecord& row : ctx.database.rows(statement.sql, statement.params))
        out.append(QJsonObject{
            {key("time"), timeText(row.value(key("DTime")).toDouble())},
            {key("type"), row.value(key("DType")).toString()},
            {key("desc"), row.value(key("DDesc")).toString()},
        });
    return {{key("entries"), out}};
}

QJsonObject transactions(const ControlContext& ctx, const ControlRequest& r) {
    // Every row of every operator: what the full "Reporting" menu shows.
    if (reportAccess(r.actingOperator()) != ReportAccess::Full)
        throw ControlError(QStringLiteral("%1 may read only his own transactions (report "
                                          "transactions)")
                               .arg(r.actingOperator()->Username()));
    const auto [from, to] = dayRange(r, ctx.clock);
    // The days become day numbers, and both bounds are inclusive.
    db::Params params{{key("D1"), dayNumber(from)}, {key("D2"), dayNumber(to)}};
    QString ofBranch;
    // The branch filter is added only when this server has a branch, so a server without one lists
    // every branch.
    if (!ctx.branch.isEmpty()) {
        ofBranch = QStringLiteral(" and DBranch = :B");
        params.insert(key("B"), ctx.branch);
    }
    const auto rows = ctx.database.rows(
        QStringLiteral("select * from Transactions where DDate >= :D1 and DDate <= :D2%1 "
                       "order by DID")
            .arg(ofBranch),
        params);
    QJsonArray out;
    qint64 cost = 0;
    qint64 collected = 0;
    for (const QSqlRecord& row : rows) {
        // Amounts are summed as the integers stored, and only the totals and each row are
        // converted for output, so the totals carry no rounding drift.
        const qint64 rowCost = row.value(key("DCost")).toLongLong();
        const qint64 rowCollected = row.value(key("DCollected")).toLongLong();
        cost += rowCost;
        collected += rowCollected;
        out.append(QJsonObject{
            {key("id"), row.value(key("DID")).toLongLong()},
            {key("time"), timeText(row.value(key("DTime")).toDouble())},
            {key("cashier"), row.value(key("DCashier")).toString()},
            {key("user"), row.value(key("DUserName")).toString()},
            {key("host"), row.value(key("DHostName")).toString()},
            {key("ip"), row.value(key("DIp")).toString()},
            {key("usedMinutes"), row.value(key("DUsedTime")).toInt()},
            {key("startTime"), timeText(row.value(key("DStartTime")).toDouble())},
            {key("endTime"), timeText(row.value(key("DEndTime")).toDouble())},
            {key("desc"), row.value(key("DDesc")).toString()},
            {key("cost"), platform::fromCurrency(rowCost)},
            {key("collected"), platform::fromCurrency(rowCollected)},
            {key("op"), row.value(key("DOP")).toInt()},
            {key("branch"), row.value(key("DBranch")).toString()},
        });
    }
    return {{key("transactions"), out},
            {key("totalCost"), platform::fromCurrency(cost)},
            {key("totalCollected"), platform::fromCurrency(collected)}};
}

// The password arrives as a field (lanora-ctl reads it from standard input) and is never
// repeated in the answer. Everyone may change their own; another's takes the administrator.
QJsonObject operatorPasswd(const ControlContext& ctx, const ControlRequest& r) {
    const QString& name = r.arg(0);
    // An operator may change their own password, while a different name takes the administrator.
    // With no operators checked, there is no acting operator and no check.
    if (r.actingOperator() && r.actingOperator()->Username() != name)
        r.requireAdmin();
    const auto password = r.text(key("password"));
    if (!password)
        throw ControlError(QStringLiteral("the request carries no password"));
    operators::CashierStore store(ctx.database);
    if (!store.CashierExists(name))
        throw ControlError(QStringLiteral("no operator named \"%1\"").arg(name));
    // A password made only of blanks is refused too. The password is stored untrimmed.
    if (password->trimmed().isEmpty())
        throw ControlError(QStringLiteral("the new password is empty"));
    if (!store.setPassword(name, *password))
        throw ControlError(QStringLiteral("the password of %1 was not changed").arg(name));
    return {{key("operator"), name}};
}

QJsonObject requests(const ControlContext& ctx, OperatorCalls& calls) {
    QJsonArray out;
    // pending() prunes calls first, so the list shows only PCs that are still listed and free.
    for (const OperatorCall& c : calls.pending(ctx.hub.VornClients()))
        out.append(QJsonObject{{key("host"), c.host},
                               {key("ip"), c.ip},
                               {key("minutes"), c.minutes},
                               {key("time"), timeText(c.at)}});
    return {{key("requests"), out}};
}

QJsonObject removeClient(const ControlContext& ctx, OperatorCalls& calls, const ControlRequest& r) {
    sessions::TVornClient& client = clientNamed(ctx.hub, r.arg(0));
    // A PC is removed only when CanRemoveClient allows it, and the refusal shows its current
    // status.
    if (!client.CanRemoveClient())
        throw ControlError(QStringLiteral("%1 is not unreachable (%2); only unreachable PCs are "
                                          "removed")
                               .arg(client.Host(), client.StatusText()));
    // The host is copied before removal, because `client` may not be valid afterwards. Its queued
    // call goes first, so no call is left pointing at a removed PC.
    const QString host = client.Host();
    calls.remove(host);
    if (!ctx.hub.VornClients().RemoveClient(&client))
        throw ControlError(QStringLiteral("%1 could not be removed").arg(host));
    return {{key("removed"), host}};
}

} // namespace

void addServerCommands(ControlCommands& table, const ControlContext& context,
                       OperatorCalls& calls) {
    // Each closure captures its own copy of the context. `calls` and `table` are captured by
    // reference, so they must outlive the table's use.
    const ControlContext ctx = context;
    // Operators are checked only when the desk can name its logged-in operator. Otherwise a
    // request that names an operator is refused.
    if (ctx.deskOperator)
        table.setOperators({ctx.database, ctx.deskOperator, ctx.actAs});
    table.add({key("status"), {}, 0, 0, {}, [ctx](const ControlRequest&) { return status(ctx); }});
    table.add(
        {key("clients"), {}, 0, 0, {}, [ctx](const ControlRequest&) { return clients(ctx); }});
    table.add({key("settings get"), key("NAME"), 1, 1, {}, [ctx](const ControlRequest& r) {
                   return settingsGet(ctx, r);
               }});
    // The fields are name, usage, minimum and maximum argument count, accepted fields, handler,
    // required right and admin-only. Changing settings takes the administrator.
    table.add({key("settings set"),
               key("NAME VALUE"),
               1,
               2,
               {key("value")},
               [ctx](const ControlRequest& r) { return settingsSet(ctx, r); },
               std::nullopt,
               true});
    table.add({key("message"),
               key("HOST TEXT | --online TEXT | --all TEXT"),
               1,
               2,
               {key("online"), key("all")},
               [ctx](const ControlRequest& r) { return message(ctx, r); },
               rightFor(ClientAction::SendMessage)});
    table.add({key("log"),
               key("[--all | --from DAY --to DAY]"),
               0,
               0,
               {key("all"), key("from"), key("to")},
               [ctx](const ControlRequest& r) { return logEntries(ctx, r); }});
    table.add({key("transactions"),
               key("[--from DAY --to DAY]"),
               0,
               0,
               {key("from"), key("to")},
               [ctx](const ControlRequest& r) { return transactions(ctx, r); }});
    table.add({key("operator passwd"),
               key("NAME (new password on standard input)"),
               1,
               1,
               {key("password")},
               [ctx](const ControlRequest& r) { return operatorPasswd(ctx, r); }});
    table.add({key("requests"), {}, 0, 0, {}, [ctx, &calls](const ControlRequest&) {
                   return requests(ctx, calls);
               }});
    table.add({key("remove"),
               key("HOST"),
               1,
               1,
               {},
               [ctx, &calls](const ControlRequest& r) { return removeClient(ctx, calls, r); },
               rightFor(ClientAction::RemoveFromList)});
    // The usage is trimmed, so a command without one shows only its name.
    table.add({key("help"), {}, 0, 0, {}, [&table](const ControlRequest&) {
                   QJsonArray out;
                   for (const QString& name : table.names())
                       out.append(
                           QString(name + QLatin1Char(' ') + table.find(name)->usage).trimmed());
                   return QJsonObject{{key("commands"), out}};
               }});
}

} // namespace lanora::desk
