#pragma once

#include <QString>

#include <functional>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

// The characters of ticket names and passwords: capital letters without "O", then the digits 1
// to 9, so that nothing printed can be read as another character. A code starts with a letter.
inline constexpr char TicketAlphabet[] = "ABCDEFGHIJKLMNPQRSTUVWXYZ123456789";
inline constexpr int TicketAlphabetSize = 34;
inline constexpr int TicketLetterCount = 25;

// A uniform draw in [0, bound). Ticket codes are credentials worth money, so the program draws
// them from the system's secure source; tests hand in a scripted one.
using TicketRandom = std::function<quint32(quint32 bound)>;
TicketRandom systemTicketRandom();

// prefix followed by count characters: a letter first, then any character of the alphabet.
// Just the prefix for a count of 0 or less.
QString RandomCode(int count, const QString& prefix, const TicketRandom& random);

// A ticket name no row of `Customers` has in any letter case (a PC may accept either): prefix
// and a code of that length, drawn afresh on every collision. Throws MemberError when no free
// name turns up, which happens only when the length leaves too few names.
QString drawTicketName(db::Database& db, const QString& prefix, int length,
                       const TicketRandom& random);

} // namespace lanora::desk
