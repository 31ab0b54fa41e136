#include "desk/ticket_codes.h"

#include "db/database.h"
#include "db/name_key.h"
#include "desk/members.h"

#include <QRandomGenerator>

namespace lanora::desk {

namespace {

static_assert(sizeof(TicketAlphabet) - 1 == TicketAlphabetSize);

// Enough draws that a free name is found with any length that leaves room; a prefix with no
// room (length 0 and the prefix taken) must not hang the desk.
constexpr int MaxDraws = 100;

bool nameTaken(db::Database& db, const QString& name) {
    return db
        .scalar(QStringLiteral("select DUserName from Customers where DNameKey = :K"),
                {{QStringLiteral("K"), db::nameKey(name)}})
        .has_value();
}

} // namespace

TicketRandom systemTicketRandom() {
    return [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

QString RandomCode(int count, const QString& prefix, const TicketRandom& random) {
    QString code = prefix;
    for (int i = 0; i < count; ++i) {
        const quint32 pool = i == 0 ? TicketLetterCount : TicketAlphabetSize;
        code += QLatin1Char(TicketAlphabet[random(pool) % pool]);
    }
    return code;
}

QString drawTicketName(db::Database& db, const QString& prefix, int length,
                       const TicketRandom& random) {
    for (int draw = 0; draw < MaxDraws; ++draw) {
        const QString name = RandomCode(length, prefix, random);
        if (!nameTaken(db, name))
            return name;
    }
    throw MemberError(QStringLiteral("No free ticket name is left for the prefix \"%1\" and "
                                     "%2 characters")
                          .arg(prefix)
                          .arg(length));
}

} // namespace lanora::desk
