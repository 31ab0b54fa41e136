/*
 * Turns the control channel's "restrictions" and "badwords" commands into changes of the
 * restriction set and the forbidden-word list. flagGroups ties the record's three flag arrays to
 * their policy tables by prefix. describeRestrictions and setRestrictionField both walk those
 * groups, so the names an answer shows are the names a set accepts. "restrictions set" starts from
 * the last set sent and applies every FIELD VALUE pair to a copy, and only then hands the record
 * to RestrictionDesk to write and send; one bad pair sends nothing. The badwords commands edit a
 * copy of the hub's list, store it through RestrictionDesk and answer with the list as then held.
 */
#include "desk/restriction_commands.h"

#include "desk/control_commands.h"
#include "desk/pc_reply.h"
#include "desk/restriction_desk.h"
#include "desk/server_runtime.h"
#include "platform/ansi.h"
#include "restrictions/policy_table.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"

#include <QJsonArray>

#include <array>
#include <span>

namespace lanora::desk {

namespace {

using net::TRestrictionRecord;
using restrictions::PolicyEntry;
using sessions::TVornClient;

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// A flag array of the record with the policies its bytes stand for, by the prefix its fields
// carry on the command line.
struct FlagGroup {
    const char* prefix;
    // The group's policies, index for index with flags: flags[i] is the byte of policies[i].
    std::span<const PolicyEntry> policies;
    // Points into the record given to flagGroups, so it is only valid while that record lives.
    std::span<quint8> flags;
};

// Built anew for each call, and the spans write straight into `set`, so a caller that must keep
// its record unchanged passes a copy.
std::array<FlagGroup, 3> flagGroups(TRestrictionRecord& set) {
    using restrictions::FlagGroup::ControlPanel, restrictions::FlagGroup::General,
        restrictions::FlagGroup::InternetExplorer;
    const auto group = [&set](const char* prefix, restrictions::FlagGroup g) {
        return FlagGroup{prefix, restrictions::policiesOf(g), restrictions::flagsOf(set, g)};
    };
    return {group("ie", InternetExplorer), group("cp", ControlPanel), group("general", General)};
}

// The registry value a flag stands for; a desktop item, which is a key of its own, is named
// by the last part of that key.
QString policyName(const PolicyEntry& entry) {
    // An empty value string marks a desktop item, named by the part of its key after the last
    // backslash.
    if (*entry.value != '\0')
        return QString::fromLatin1(entry.value);
    return QString::fromLatin1(entry.key).section(QLatin1Char('\\'), -1);
}

bool flagValue(const QString& field, const QString& value) {
    // Only the exact texts 0 and 1 are taken, so true, yes or 01 throw.
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        throw ControlError(QStringLiteral("%1 takes 0 or 1, not %2").arg(field, value));
    return value == QLatin1String("1");
}

// Drive letters as the "Disk Restrictions" lists hold them: ALL checks every item, "ALL"
// included.
quint64 driveMask(const QString& field, const QString& value) {
    // ALL and none match in any case; any other value must consist of letters alone.
    if (value.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        return net::AllDrivesMask;
    if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return 0;
    quint64 mask = 0;
    for (const QChar c : value) {
        // Upper-cased first, so acd and ACD give the same mask: A is bit 0, C bit 2 and D bit 3,
        // which is 0b1101 = 13; a repeated letter sets its bit again.
        const char16_t letter = c.toUpper().unicode();
        if (letter < u'A' || letter > u'Z')
            throw ControlError(
                QStringLiteral("%1 takes drive letters like ACD, ALL or none, not %2")
                    .arg(field, value));
        mask |= quint64(1) << (letter - u'A');
    }
    // Every letter sets a bit, so only an empty value reaches this point with a zero mask.
    if (mask == 0)
        throw ControlError(
            QStringLiteral("%1 takes drive letters like ACD, ALL or none").arg(field));
    return mask;
}

QJsonArray driveItems(quint64 mask) {
    QJsonArray items;
    for (int bit = 0; bit < net::DriveLetters; ++bit)
        if (mask & (quint64(1) << bit))
            items.append(QString(QChar(u'A' + bit)));
    // ALL is listed both for its own bit and for a mask whose letter bits isAllLetters finds
    // complete, so a full mask built from letters reads back with ALL as well.
    if ((mask & (quint64(1) << net::AllDrivesBit)) || net::isAllLetters(mask))
        items.append(key("ALL"));
    return items;
}

// Program file names as the list holds them: lower case, no path, each once.
QList<net::TAppName> appNames(const QString& value) {
    QList<net::TAppName> apps;
    QStringList seen;
    for (const QString& part : value.split(QLatin1Char(','))) {
        // Normalised by appNameKey before the duplicate check, so two parts that give the same key
        // are kept once; a part whose key is empty is skipped.
        const QString name = net::appNameKey(part);
        if (name.isEmpty() || seen.contains(name))
            continue;
        const QByteArray bytes = platform::toAnsi(name);
        // A name that contains a path separator, needs more than WireSize - 1 bytes, or comes back
        // different from the ANSI round trip is refused rather than sent altered.
        if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
            bytes.size() > net::TAppName::WireSize - 1 || platform::fromAnsi(bytes) != name)
            throw ControlError(QStringLiteral("%1 is no program file name of at most %2 characters")
                                   .arg(name)
                                   .arg(net::TAppName::WireSize - 1));
        seen << name;
        apps << net::TAppName::fromText(name);
    }
    // A value made only of commas or blank parts ends here; clearing the list takes none, which
    // setRestrictionField handles before calling this.
    if (apps.isEmpty())
        throw ControlError(QStringLiteral("apps takes program names like a.exe,b.exe or none"));
    return apps;
}

// HOST, or every PC with --all.
const TVornClient* addressee(ServerRuntime& rt, const ControlRequest& r) {
    // A null client stands for every PC; RestrictionDesk sends to it with smAll.
    if (r.flag(key("all")))
        return nullptr;
    if (r.args().isEmpty())
        throw ControlError(QStringLiteral("give HOST or --all"));
    return &clientNamed(rt.hub(), r.arg(0));
}

QJsonObject show(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    // The reply handler is connected before GetRestriction sends the request, so an answer that
    // comes back at once is not missed; the connection is tied to the wait's context object.
    PcReplyWait wait(pc);
    QObject::connect(
        &rt.tcp(), &server::TcpChannel::onRestrictionsCapture, wait.context(),
        [&wait](TVornClient* from, const QByteArray& bytes) { wait.arrived(from, bytes); });
    const QByteArray reply = wait.reply(rt.remote().GetRestriction(pc));
    QJsonObject out = describeRestrictions(TRestrictionRecord::decode(reply));
    out.insert(key("host"), pc.Host());
    return out;
}

// The last set sent with the fields changed. Whether the PCs restart is asked anew each
// time, as the dialog asks it: the set starts without the reboot flag.
QJsonObject set(ServerRuntime& rt, const ControlRequest& r) {
    const TVornClient* pc = addressee(rt, r);
    // With a host the first argument is the host and the pairs follow it; with --all every
    // argument is a pair, e.g. --all hide ACD reboot 1 gives two pairs.
    const QStringList pairs = r.args().mid(pc ? 1 : 0);
    if (pairs.isEmpty() || pairs.size() % 2 != 0)
        throw ControlError(QStringLiteral("give FIELD VALUE pairs after HOST or --all"));
    RestrictionDesk& desk = rt.restrictionDesk();
    // With no set sent yet, the pairs apply to a default record.
    TRestrictionRecord changed = desk.lastSent().value_or(TRestrictionRecord{});
    // Cleared before the pairs, so the PCs restart only when this command itself holds reboot 1.
    changed.Reboot = false;
    for (qsizetype i = 0; i < pairs.size(); i += 2)
        setRestrictionField(changed, pairs[i], pairs[i + 1]);
    QJsonObject out = sentAnswer(desk.sendRestrictions(changed, pc));
    out.insert(key("bytes"), qint64(changed.encode().size()));
    return out;
}

QJsonObject send(ServerRuntime& rt, const ControlRequest& r) {
    // Refuses both --all together with a host and neither of them: with --all there must be no
    // argument, without it exactly one.
    if (r.flag(key("all")) == (r.args().size() == 1))
        throw ControlError(QStringLiteral("give HOST or --all"));
    return sentAnswer(rt.restrictionDesk().resendRestrictions(addressee(rt, r)));
}

QJsonObject badWords(ServerRuntime& rt) {
    const settings::ServerSettings& s = rt.hub().settings();
    return {{key("words"), QJsonArray::fromStringList(s.BadList)},
            {key("autoClose"), s.AutoClose},
            {key("showMessage"), s.ShowCloseMsg},
            {key("message"), s.AutoMsg}};
}

QJsonObject badWordsList(ServerRuntime& rt, const ControlRequest&) {
    return badWords(rt);
}

// Words are compared as the check compares them: in lower case.
qsizetype indexOfWord(const QStringList& words, const QString& word) {
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QJsonObject badWordsAdd(ServerRuntime& rt, const ControlRequest& r) {
    // Trimmed, so leading and trailing blanks never enter the list.
    const QString word = r.arg(0).trimmed();
    if (word.isEmpty() || word.contains(QLatin1Char('\n')) || word.contains(QLatin1Char('\r')))
        throw ControlError(QStringLiteral("give one word or phrase on one line"));
    QStringList words = rt.hub().settings().BadList;
    // The duplicate check ignores case, so Word is refused while word is listed.
    if (indexOfWord(words, word) >= 0)
        throw ControlError(QStringLiteral("\"%1\" is already listed").arg(word));
    words << word;
    // The answer is read from the hub's settings after storing, so it shows the list as now held.
    if (!rt.restrictionDesk().setBadWords(words))
        throw ControlError(QStringLiteral("the word list could not be stored"));
    return badWords(rt);
}

QJsonObject badWordsRemove(ServerRuntime& rt, const ControlRequest& r) {
    QStringList words = rt.hub().settings().BadList;
    // Trimmed and matched ignoring case; only the first matching entry is removed per call.
    const qsizetype at = indexOfWord(words, r.arg(0).trimmed());
    if (at < 0)
        throw ControlError(QStringLiteral("\"%1\" is not listed").arg(r.arg(0)));
    words.removeAt(at);
    if (!rt.restrictionDesk().setBadWords(words))
        throw ControlError(QStringLiteral("the word list could not be stored"));
    return badWords(rt);
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

} // namespace

QJsonObject describeRestrictions(const TRestrictionRecord& set) {
    // flagGroups needs a writable record to build its spans; the copy leaves `set` untouched.
    TRestrictionRecord copy = set;
    QJsonObject out;
    for (const FlagGroup& group : flagGroups(copy)) {
        QJsonArray flags;
        // Only nonzero bytes are listed, each with its 1-based position within its group.
        for (std::size_t i = 0; i < group.flags.size(); ++i)
            if (group.flags[i] != 0)
                flags.append(QJsonObject{{key("index"), qint64(i + 1)},
                                         {key("name"), policyName(group.policies[i])},
                                         {key("caption"), key(group.policies[i].caption)}});
        out.insert(key(group.prefix), flags);
    }
    QJsonArray apps;
    for (const net::TAppName& app : set.Apps)
        apps.append(app.text());
    out.insert(key("hide"), driveItems(set.HiddenDrives));
    out.insert(key("prevent"), driveItems(set.PreventedDrives));
    out.insert(key("reboot"), set.Reboot);
    out.insert(key("appRestrictions"), set.AppRestrictions);
    out.insert(key("apps"), apps);
    return out;
}

void setRestrictionField(TRestrictionRecord& set, const QString& field, const QString& value) {
    // Changes go to a copy that is assigned to `set` only at the end, so any throw leaves `set` as
    // it was.
    TRestrictionRecord changed = set;
    if (field == QLatin1String("hide")) {
        changed.HiddenDrives = driveMask(field, value);
    } else if (field == QLatin1String("prevent")) {
        changed.PreventedDrives = driveMask(field, value);
    } else if (field == QLatin1String("reboot")) {
        changed.Reboot = flagValue(field, value);
    } else if (field == QLatin1String("apps")) {
        // none clears the list and turns the restriction off; any other value turns it on with the
        // parsed names, so appRestrictions follows whether a list is given.
        const bool none = value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
        changed.Apps = none ? QList<net::TAppName>() : appNames(value);
        changed.AppRestrictions = !none;
    } else {
        // The prefix is the text before the first dot and the name everything after it: cp.A.B
        // gives prefix cp and name A.B.
        const QString prefix = field.section(QLatin1Char('.'), 0, 0);
        const QString name = field.section(QLatin1Char('.'), 1);
        bool known = false;
        for (const FlagGroup& group : flagGroups(changed)) {
            if (prefix != QLatin1String(group.prefix))
                continue;
            // Names compare ignoring case and the first match wins; once known is set, later
            // groups are skipped too.
            for (std::size_t i = 0; i < group.policies.size() && !known; ++i) {
                if (policyName(group.policies[i]).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                group.flags[i] = flagValue(field, value) ? 1 : 0;
                known = true;
            }
        }
        if (!known)
            throw ControlError(QStringLiteral("%1 is no field: give ie.NAME, cp.NAME or "
                                              "general.NAME (policy names), hide, prevent, "
                                              "reboot or apps")
                                   .arg(field));
    }
    set = changed;
}

void addRestrictionCommands(ControlCommands& table, ServerRuntime& runtime) {
    // Every handler keeps this pointer, so the runtime must outlive the table.
    ServerRuntime* rt = &runtime;
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    // The restrictions commands need the Restrictions right; the badwords commands pass no right.
    const auto restrictionsRight = operators::Right::Restrictions;
    table.add({key("restrictions show"), key("HOST"), 1, 1, {}, bind(&show), restrictionsRight});
    table.add({key("restrictions set"),
               key("HOST|--all FIELD VALUE... (ie.NAME|cp.NAME|general.NAME 0|1, hide|prevent "
                   "ACD|ALL|none, reboot 0|1, apps a.exe,b.exe|none)"),
               2,
               -1,
               {key("all")},
               bind(&set),
               restrictionsRight});
    table.add({key("restrictions send"),
               key("HOST|--all"),
               0,
               1,
               {key("all")},
               bind(&send),
               restrictionsRight});
    table.add({key("badwords list"), {}, 0, 0, {}, bind(&badWordsList), std::nullopt, true});
    table.add({key("badwords add"), key("WORD"), 1, 1, {}, bind(&badWordsAdd), std::nullopt, true});
    table.add(
        {key("badwords remove"), key("WORD"), 1, 1, {}, bind(&badWordsRemove), std::nullopt, true});
}

} // namespace lanora::desk
