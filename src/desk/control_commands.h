#pragma once

#include "operators/rights.h"
#include "platform/clock.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lanora::db {
class Database;
}
namespace lanora::operators {
class CashierStore;
class TCashier;
} // namespace lanora::operators
namespace lanora::settings {
class SettingsStore;
}
namespace lanora::sessions {
class TVornClient;
class TVornClients;
} // namespace lanora::sessions
namespace lanora::server {
class TVornClass;
}

namespace lanora::desk {

// A refusal: the request changed nothing and its answer carries this text as "error".
class ControlError : public std::runtime_error {
public:
    explicit ControlError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The answer to a request that was refused.
QJsonObject controlFailure(const QString& message);

// One request as a command sees it. On the wire a request is
// {"cmd": "NAME", "args": ["positional", ...], "flag": value, ...}: the words of the command
// line in order, and every --flag as a field of its own (true when it carries no value).
// The readers below check what they read and throw ControlError with a readable reason.
class ControlRequest {
public:
    ControlRequest(QJsonObject json, QStringList args,
                   const operators::TCashier* actingOperator = nullptr)
        : json_(std::move(json)), args_(args), operator_(actingOperator) {}

    // The operator the request acts as, with the rights of the account's level; none when the
    // table checks nobody's rights.
    const operators::TCashier* actingOperator() const { return operator_; }
    // Refuse (ControlError) unless the acting operator holds the right (none: nothing to hold)
    // or is the administrator.
    void require(std::optional<operators::Right> right) const;
    void requireAdmin() const;

    const QJsonObject& json() const { return json_; }
    const QStringList& args() const { return args_; }
    const QString& arg(int index) const { return args_.at(index); }

    bool flag(const QString& name) const; // a --flag that is present and not false
    std::optional<QString> text(const QString& name) const;

    // Whole numbers in [min, max]; `what` names the value in the error text.
    qint64 integer(const QString& value, const QString& what, qint64 min, qint64 max) const;
    // A finite, non-negative amount of money.
    double amount(const QString& value, const QString& what) const;
    // A day written yyyy-MM-dd.
    QDate date(const QString& value, const QString& what) const;

private:
    QJsonObject json_;
    QStringList args_;
    const operators::TCashier* operator_;
};

// One entry of the command table. Its name may have two words ("settings get"): the request
// {"cmd": "settings", "args": ["get", ...]} reaches it with the first argument consumed.
struct ControlCommand {
    using Run = std::function<QJsonObject(const ControlRequest&)>;

    QString name;
    QString usage; // the arguments as a person types them: "HOST TEXT"
    int minArgs = 0;
    int maxArgs = 0;    // -1: any number
    QStringList fields; // the --flags and fields it reads besides its arguments
    Run run;            // the answer's fields; "ok" is added by the table
    // What the operator sending it must hold before it runs: the right the same command needs
    // at the window, or being the administrator. A command whose right depends on what it is
    // asked checks it itself (ControlRequest::require).
    std::optional<operators::Right> right = std::nullopt;
    bool adminOnly = false;
};

// Who the requests of a table act as. A request names its operator with "operator" and
// "operatorPassword" (lanora-ctl --operator NAME, the password from standard input), checked
// against the stored hash; without them it acts as the operator logged in at the desk.
struct ControlOperators {
    db::Database& accounts;
    // The operator logged in at the desk; empty when nobody is (a headless server that asks
    // for a login), and then every request must name its operator.
    std::function<QString()> atDesk;
    // Sets the operator name the desk writes into its rows and log entries for the length of
    // a request; gives the name before.
    std::function<QString(const QString&)> actAs;
};

// The commands of the control channel by name. The server registers its own; the front desk
// registers the session commands with the same conventions.
class ControlCommands {
public:
    ControlCommands();
    ~ControlCommands();

    // Throws std::logic_error when the name is taken: two owners of a name are a defect.
    void add(ControlCommand command);
    const ControlCommand* find(const QString& name) const;
    QStringList names() const; // sorted

    // From now on every request acts as an operator and is checked against the rights of
    // that operator's level. Without this call nobody's rights are checked (a table without
    // operators, as in tests).
    void setOperators(ControlOperators operators);

    // Runs one request. Never throws: a refusal, a database failure or anything unexpected
    // answers {"ok": false, "error": ...}.
    QJsonObject execute(const QJsonObject& request) const;

private:
    std::unique_ptr<operators::TCashier> actingOperator(QJsonObject& request) const;
    QJsonObject dispatch(const QJsonObject& request, const operators::TCashier* acting) const;

    QHash<QString, ControlCommand> commands_;
    std::optional<ControlOperators> operators_;
    std::unique_ptr<operators::CashierStore> accounts_;
};

// The parts of the running server that the server's own commands use.
struct ControlContext {
    server::TVornClass& hub;
    settings::SettingsStore& settings;
    db::Database& database;
    const platform::Clock& clock;
    // Who the requests act as (ControlOperators). Left empty, nobody's rights are checked (a
    // table without operators, as in tests).
    std::function<QString()> deskOperator = {};
    std::function<QString(const QString&)> actAs = {};
    // What the other parts of the running server add to "status".
    std::function<QJsonObject()> moreStatus = {};
    // This server's branch: the journal it lists is its own. Empty: every row.
    QString branch = {};
};

// A PC's call for the operator ("start a session for me"), as the hub reported it.
struct OperatorCall {
    QString host;
    QString ip;
    int minutes = 0; // requested time; 0 when the PC asked for an open session
    platform::TDateTime at = 0;
};

// Calls waiting for the operator: one per PC, the latest wins. A call is over once its PC has
// left the list or is no longer free at the lock screen.
class OperatorCalls {
public:
    void add(const sessions::TVornClient& client, int minutes, platform::TDateTime at);
    void remove(const QString& host);
    // The calls still waiting; calls that are over are dropped.
    QList<OperatorCall> pending(const sessions::TVornClients& clients);

private:
    QList<OperatorCall> calls_;
};

// The PC of that host name (exact spelling, as the client list keys it); an unknown name is
// refused. For every command that names a PC.
sessions::TVornClient& clientNamed(server::TVornClass& hub, const QString& host);

// The server's own commands: status, clients, settings, message, log, transactions,
// operator passwd, requests, remove and help.
void addServerCommands(ControlCommands& table, const ControlContext& context, OperatorCalls& calls);

} // namespace lanora::desk
