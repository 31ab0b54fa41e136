/*
 * Turns one typed line into an action on one simulated PC and a one-line answer. runSimCommand
 * splits the line on spaces and checks the verb and its word count against a table. It then maps
 * the PC number, counted from 1, to ClientSimulator's PC at that number minus one, and dispatches
 * on the verb to a SimulatedPc method. Every failed check returns its reason before any PC method
 * is called.
 */
#include "clientsim/sim_commands.h"

#include "clientsim/client_simulator.h"
#include "clientsim/simulated_pc.h"
#include "net/order_line.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <optional>

namespace lanora::clientsim {

namespace {

QString failure(const QString& why) {
    return QStringLiteral("error: ") + why;
}

// Accepts only text that parses as an unsigned 64-bit value no larger than quint32's maximum:
// "4294967295" passes, while "4294967296" and "abc" give nullopt.
std::optional<quint32> number(const QString& text) {
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || n > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(n);
}

// The line after its first two words, as typed: a window title may hold spaces. One pair of
// quotes around it is taken off.
QString restOfLine(const QString& line) {
    // Matches leading blanks, the verb, the PC number and one blank after it. Cutting that many
    // characters off the raw line keeps runs of spaces inside the title, which the word split
    // would lose. Example: title 2 "Best Bets" leaves Best Bets, without its quotes.
    static const QRegularExpression firstTwoWords(QStringLiteral("^\\s*\\S+\\s+\\S+\\s"));
    QString rest = line.mid(firstTwoWords.match(line).capturedLength()).trimmed();
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
        rest = rest.mid(1, rest.size() - 2);
    return rest;
}

// A SimulatedPc method's false, whether the PC is off or the datagram was not fully sent, becomes
// one fixed reason.
QString sent(bool ok) {
    return ok ? QStringLiteral("ok") : failure(QStringLiteral("the PC is off or could not send"));
}

} // namespace

QString runSimCommand(ClientSimulator& sim, const QString& line) {
    // Only spaces separate words; the empty parts left by repeated spaces are dropped.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return failure(QStringLiteral("empty line"));
    const QString& verb = words.first();
    // Word counts include the verb and the PC number: login 3 alice secret is four words.
    struct Shape {
        const char* verb;
        int minWords;
        int maxWords;
    };
    static constexpr int AnyWords = std::numeric_limits<int>::max();
    static constexpr Shape shapes[] = {
        {"login", 4, 4},  {"call", 2, 3},         {"logout", 2, 2}, {"traffic", 4, 4},
        {"off", 2, 2},    {"on", 2, 2},           {"menu", 2, 2},   {"order", 4, 5},
        {"banner", 2, 3}, {"title", 3, AnyWords}, {"print", 3, 3},  {"sync-rate", 3, 3}};
    const Shape* shape = nullptr;
    // Verbs are unique in the table, so at most one entry matches even without a break.
    for (const Shape& s : shapes)
        if (verb == QLatin1String(s.verb))
            shape = &s;
    if (!shape)
        return failure(QStringLiteral("unknown command %1").arg(verb));
    if (words.size() < shape->minWords || words.size() > shape->maxWords)
        return failure(QStringLiteral("wrong number of words for %1").arg(verb));

    // Every verb takes a PC number as its second word; 1 maps to sim.pc(0).
    const auto pcNumber = number(words.at(1));
    if (!pcNumber || *pcNumber < 1 || int(*pcNumber) > sim.count())
        return failure(QStringLiteral("no PC number %1").arg(words.at(1)));
    SimulatedPc& pc = sim.pc(int(*pcNumber) - 1);

    if (verb == QLatin1String("login"))
        return sent(pc.sendLoginRequest(words.at(2), words.at(3)));
    if (verb == QLatin1String("logout"))
        return sent(pc.sendLogoutRequest());
    if (verb == QLatin1String("off")) {
        pc.goSilent();
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("menu")) {
        // fetchMenu returns nothing and does nothing while silent, so the off case is reported
        // here instead.
        if (pc.isSilent())
            return sent(false);
        pc.fetchMenu();
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("print")) {
        const auto pages = number(words.at(2));
        if (!pages || *pages > 10000)
            return failure(QStringLiteral("PAGES must be a whole number up to 10000"));
        // Checked here so the answer names the missing option; pc.print would only return false.
        if (sim.options().printQueue.isEmpty())
            return failure(QStringLiteral("no printer: start with --print-queue NAME"));
        return sent(pc.print(int(*pages)));
    }
    if (verb == QLatin1String("banner")) {
        // With a name the PC asks for that content itself, without asking for a banner first.
        if (words.size() == 3) {
            if (pc.isSilent())
                return sent(false);
            pc.fetchBanner(words.at(2));
            return QStringLiteral("ok");
        }
        return sent(pc.requestBanner());
    }
    if (verb == QLatin1String("order")) {
        // A PC writes its own line totals: given one, the line carries it as it is.
        bool ok = false;
        const int qty = words.at(3).toInt(&ok);
        if (!ok)
            return failure(QStringLiteral("QTY must be a whole number"));
        double total = 0;
        if (words.size() == 5) {
            total = words.at(4).toDouble(&ok);
            if (!ok)
                return failure(QStringLiteral("TOTAL must be a number"));
        }
        // The item is the third word, so it cannot contain spaces; without TOTAL the line carries
        // 0.
        net::TOrderLine orderLine;
        orderLine.Qty = qty;
        orderLine.Item = net::ShortString<151>::fromText(words.at(2));
        orderLine.Total = total;
        return sent(pc.sendOrder(orderLine.encode()));
    }
    if (verb == QLatin1String("sync-rate")) {
        const auto rate = number(words.at(2));
        if (!rate)
            return failure(QStringLiteral("BYTES must be a whole number"));
        pc.setSyncRate(*rate);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("title")) {
        pc.foreground().title = restOfLine(line);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("on")) {
        pc.comeBack();
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("call")) {
        // Without MINUTES the value is 0. The upper limit keeps the qint32 cast non-negative; call
        // 2 30 sends 30.
        const auto minutes = words.size() == 3 ? number(words.at(2)) : quint32(0);
        if (!minutes || *minutes > quint32(std::numeric_limits<qint32>::max()))
            return failure(QStringLiteral("MINUTES must be a whole number"));
        return sent(pc.sendRequestForLogin(qint32(*minutes)));
    }
    // Only traffic reaches here: every other verb in shapes has returned above.
    const auto received = number(words.at(2));
    const auto sentBytes = number(words.at(3));
    if (!received || !sentBytes)
        return failure(QStringLiteral("RECV and SENT must be whole numbers"));
    pc.setTraffic(*received, *sentBytes);
    return QStringLiteral("ok");
}

} // namespace lanora::clientsim
