#pragma once

#include "platform/clock.h"
#include "platform/paths.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

// What went wrong: the kind of error, its message, and where it came from.
struct ErrorReport {
    QString kind;    // the exception's class
    QString message; // its text
    QString sender;  // class of the object that was handling an event
    QString owner;   // that object's name and the class of its parent
};

// What an exception that escaped an event handler of receiver says.
ErrorReport errorReportOf(const QObject* receiver, const std::exception& e);

// The "Error.log" block of an unexpected error.
QString errorBlock(const ErrorReport& report, platform::TDateTime now);
// The "DataError.log" block of a stored setting the server could not read and left at its
// default.
QString settingErrorBlock(const QString& setting, const QString& message, platform::TDateTime now);
// The "DataError.log" block of an error the server met while handling one PC.
QString dataErrorBlock(const sessions::TVornClient& client, const QString& szProc,
                       const QString& message, platform::TDateTime now);

// The program's error handling: every error is written to its log file; the error window
// shows it unless the operator switched error messages off, the program is shutting down,
// or an error window is already open.
class ErrorHandler {
public:
    // Shows the log file and the block; gives the "Show error messages" box when closed with
    // OK, nothing when cancelled.
    using ErrorWindow =
        std::function<std::optional<bool>(const QString& file, const QString& block)>;

    ErrorHandler(platform::HomeFolder home, const platform::Clock& clock);

    // The switch `NoError` and how it is stored; the window sets them once it exists.
    void setNoError(std::function<bool()> get, std::function<void(bool)> set);
    void setShuttingDown(std::function<bool()> exiting) { exiting_ = std::move(exiting); }
    void setErrorWindow(ErrorWindow window) { window_ = std::move(window); }

    // An unexpected error anywhere in the program.
    void HandleException(const ErrorReport& report);
    // An error of the server while handling a PC (none: as any other error).
    void HandleServerException(const sessions::TVornClient* client, const QString& szProc,
                               const QString& kind, const QString& message);
    // Shows a block that is already in its log file (written before the window existed).
    void ShowLogged(const QString& file, const QString& block) { show(file, block); }

    QString errorLog() const { return home_.file(platform::files::ErrorLog); }
    QString dataErrorLog() const { return home_.file(platform::files::DataErrorLog); }

private:
    void show(const QString& file, const QString& block);

    platform::HomeFolder home_;
    const platform::Clock& clock_;
    std::function<bool()> noError_ = [] { return false; };
    std::function<void(bool)> setNoError_;
    std::function<bool()> exiting_ = [] { return false; };
    ErrorWindow window_;
    bool windowOpen_ = false;
};

} // namespace lanora::desk
