#pragma once

#include "net/payloads.h"

#include <QString>
#include <QStringList>

#include <optional>

// The check of a client's foreground window title against the forbidden words, and the
// request that closes the offending window.
namespace lanora::net {

// The first word of `words` (in list order, lower case) found in the trimmed, lower-case
// title; none when nothing matches or the title names a search page or this program.
std::optional<QString> badWordHit(const QString& title, const QStringList& words);

// The reported window with the operator's message in place of the client's. The message
// travels as UTF-8, cut at a character boundary to fit.
TRunningApp closingRequest(const TRunningApp& reported, const QString& message, bool showMessage);

} // namespace lanora::net
