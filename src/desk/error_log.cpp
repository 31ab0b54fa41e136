/*
 * Formats error reports into text blocks and hands them to ErrorHandler, which appends each block
 * to a log file and may show it in a window. errorReportOf turns a caught exception and its
 * receiver into an ErrorReport. The three block builders share a locale time stamp and CRLF line
 * ends. HandleException logs general errors to errorLog, HandleServerException logs a PC's state
 * to dataErrorLog, and show lets the window change whether later errors are shown.
 */
#include "desk/error_log.h"

#include "net/client_data.h"
#include "net/commands.h"
#include "platform/datetime.h"
#include "platform/log_file.h"
#include "sessions/vorn_client.h"

#include <QLocale>

#include <typeinfo>

namespace lanora::desk {

namespace {

// Blocks use Windows line ends whatever the platform.
const QString Eol = QStringLiteral("\r\n");

// The date is in the locale's short format and the time is always 24-hour, as in "<date> -
// 14:02:07".
QString stamp(platform::TDateTime now) {
    const QDateTime at = platform::toQDateTime(now);
    return QLocale().toString(at.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
           QLocale().toString(at.time(), QStringLiteral("HH:mm:ss"));
}

QString dateTimeText(platform::TDateTime value) {
    // A zero time means unset and prints as an empty field rather than the epoch.
    return value == 0 ? QString() : platform::toQDateTime(value).toString(Qt::ISODate);
}

} // namespace

ErrorReport errorReportOf(const QObject* receiver, const std::exception& e) {
    ErrorReport report;
    // typeid on the reference gives the exception's dynamic type; the text of name() is
    // implementation-defined.
    report.kind = QString::fromLatin1(typeid(e).name());
    report.message = QString::fromLocal8Bit(e.what());
    if (receiver) {
        report.sender = QString::fromLatin1(receiver->metaObject()->className());
        // The owner is the parent's object name and class, and stays empty when the receiver has
        // no parent.
        if (const QObject* parent = receiver->parent())
            report.owner = parent->objectName() + QLatin1Char(' ') +
                           QString::fromLatin1(parent->metaObject()->className());
    }
    return report;
}

QString settingErrorBlock(const QString& setting, const QString& message, platform::TDateTime now) {
    const QStringList lines{stamp(now),
                            QStringLiteral("Server Version: ") + QString(net::ServerVersion),
                            QStringLiteral("Error Type: Setting"),
                            QStringLiteral("Error Message: ") + message,
                            QStringLiteral("Call: LoadSettings ") + setting,
                            QStringLiteral("The setting keeps its default value."),
                            QStringLiteral("---")};
    return lines.join(Eol);
}

QString errorBlock(const ErrorReport& report, platform::TDateTime now) {
    // The leading empty string makes the joined block start with a line end, setting it apart from
    // the block before.
    QStringList lines{QString(),
                      stamp(now),
                      QStringLiteral("Version = ") + QString(net::ServerVersion),
                      QStringLiteral("Sender = ") + report.sender,
                      QStringLiteral("Owner = ") + report.owner,
                      report.kind + QStringLiteral(": ") + report.message,
                      QStringLiteral("----")};
    return lines.join(Eol);
}

QString dataErrorBlock(const sessions::TVornClient& c, const QString& szProc,
                       const QString& message, platform::TDateTime now) {
    // Casting away const is needed because the getters below are not const, so logging can update
    // the client it reports on.
    auto& client = const_cast<sessions::TVornClient&>(c); // the time getters settle first
    const QStringList lines{
        stamp(now),
        QStringLiteral("Server Version: ") + QString(net::ServerVersion),
        QStringLiteral("Client Version: ") + client.Version(),
        QStringLiteral("Error Type: Exception"),
        QStringLiteral("Error Message: ") + message,
        QStringLiteral("Call: ") + szProc,
        QStringLiteral("Command: ") + net::commandName(client.LastCommand()),
        QStringLiteral("Status: ") + QString::number(int(client.Status())),
        QStringLiteral("Host: ") + client.Host(),
        QStringLiteral("IP: ") + client.Ip(),
        QStringLiteral("User: ") + client.User(),
        QStringLiteral("MAC: ") + client.MacAddr(),
        QStringLiteral("WinUser: ") + client.WinUser(),
        QStringLiteral("Start Time: ") + dateTimeText(client.StartTime()),
        QStringLiteral("Used Time: ") + QString::number(client.UsedTime()),
        QStringLiteral("Remaining Time: ") + QString::number(client.RemainTime()),
        QStringLiteral("Total Time: ") + QString::number(client.TotalTime()),
        QStringLiteral("Cost: ") + QString::number(client.Price(), 'f', 2),
        QStringLiteral("Cafeteria: ") + QString::number(client.Cafeteria(), 'f', 2),
        QStringLiteral("Bytes Received: ") + client.BytesReceivedStr(),
        QStringLiteral("Bytes Sent: ") + client.BytesSentStr(),
        QStringLiteral("Banner: ") + client.Banner().Name.text(),
        QStringLiteral("Banner Interval: ") + QString::number(client.Banner().Interval),
        QStringLiteral("---")};
    return lines.join(Eol);
}

ErrorHandler::ErrorHandler(platform::HomeFolder home, const platform::Clock& clock)
    : home_(std::move(home)), clock_(clock) {}

void ErrorHandler::setNoError(std::function<bool()> get, std::function<void(bool)> set) {
    noError_ = std::move(get);
    setNoError_ = std::move(set);
}

void ErrorHandler::HandleException(const ErrorReport& report) {
    // Nothing is logged or shown while the program is exiting.
    if (exiting_())
        return;
    // Errors the program expects and recovers from on its own.
    if (report.message.contains(QLatin1String("is not a valid timestamp")))
        return;
    const QString block = errorBlock(report, clock_.now());
    platform::appendLogLine(errorLog(), block);
    show(errorLog(), block);
}

void ErrorHandler::HandleServerException(const sessions::TVornClient* client, const QString& szProc,
                                         const QString& kind, const QString& message) {
    // Without a PC the error takes the general path through HandleException, tagged with
    // TVornClass and the procedure name.
    if (!client) {
        HandleException({kind, message, QStringLiteral("TVornClass"), szProc});
        return;
    }
    if (exiting_())
        return;
    const QString block = dataErrorBlock(*client, szProc, message, clock_.now());
    platform::appendLogLine(dataErrorLog(), block);
    show(dataErrorLog(), block);
}

void ErrorHandler::show(const QString& file, const QString& block) {
    // No window opens while errors are silenced, while one is already open (re-entry from inside
    // it), or when no window function is set; the block is in the file either way.
    if (noError_() || windowOpen_ || !window_)
        return;
    windowOpen_ = true;
    const std::optional<bool> showMessages = window_(file, block);
    windowOpen_ = false;
    // The flag flips only when the window's answer equals the current flag: noError false and an
    // answer of false gives setNoError(true). No answer leaves it unchanged.
    if (showMessages && *showMessages == noError_() && setNoError_)
        setNoError_(!*showMessages);
}

} // namespace lanora::desk
