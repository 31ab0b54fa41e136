/*
 * Matches a window title against the forbidden words and builds the close request for a matching
 * window.
 */
#include "net/forbidden_words.h"

namespace lanora::net {

std::optional<QString> badWordHit(const QString& title, const QStringList& words) {
    const QString text = title.trimmed().toLower();
    for (const auto* exempt : {"google", "lanora"})
        if (text.contains(QLatin1String(exempt)))
            return std::nullopt;
    for (const QString& word : words) {
        const QString needle = word.toLower();
        // Empty words are skipped, since an empty needle would match every title; e.g. title "
        // Casino Royale " with words "" and "CASINO" gives "casino".
        if (!needle.isEmpty() && text.contains(needle))
            return needle;
    }
    return std::nullopt;
}

TRunningApp closingRequest(const TRunningApp& reported, const QString& message, bool showMessage) {
    // Copying the reported record keeps its Handle, title, file and class name, so the request
    // points at the same window.
    TRunningApp closing = reported;
    closing.Msg = ShortString<255>::fromUtf8(message);
    closing.ShowMsg = showMessage;
    return closing;
}

} // namespace lanora::net
