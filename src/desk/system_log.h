#pragma once

#include "db/database.h"
#include "platform/clock.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

namespace lanora::desk {

// The system log writer: one `Logging` row per notable event, while "Log events" is on.
// Types and descriptions arrive translated by the caller (a few types stay untranslated).
class SystemLog {
public:
    using Wait = std::function<void(int ms)>;
    static void sleepMs(int ms);

    // autoLog reads the setting `AutoLog` at each call; wait is how the writer pauses; every
    // entry carries the branch of the server that writes it.
    SystemLog(db::Database& db, const platform::Clock& clock, std::function<bool()> autoLog,
              Wait wait = &SystemLog::sleepMs, const QString& branch = {});

    // Writes the entry; a failed insert is tried once more after 5 ms, and a second failure
    // is dropped without a word: a log entry never stops the caller.
    void Logyaz(const QString& szType, const QString& szDesc);

    bool AutoLog() const { return autoLog_(); }

private:
    db::Database& db_;
    const platform::Clock& clock_;
    std::function<bool()> autoLog_;
    Wait wait_;
    QString branch_;
};

// A statement of the log page with its parameters.
struct LogStatement {
    QString sql;
    db::Params params;
};

// Entries of the days from..to, both included (none when from is after to).
LogStatement logRangeStatement(const QDate& from, const QDate& to);
// Every entry.
LogStatement logAllStatement();

// The query behind the "System Log" page: which statement it holds, whether it is open, and
// the rows it shows. The page's grid shows rows(); nothing here opens a window.
class SystemLogPage {
public:
    SystemLogPage(db::Database& db, std::function<bool()> autoLog);

    // The page is shown: reopen the last statement, or run the date range the first time.
    void Shown(const QDate& from, const QDate& to);
    // The page is hidden: close the query, keep its statement.
    void Hidden();
    // Either date picker changed.
    void dp1Change(const QDate& from, const QDate& to);
    // "Show All" clicked; checked is the box's new state.
    void CheckBox2Click(bool checked, const QDate& from, const QDate& to);

    bool isOpen() const { return open_; }
    const std::optional<LogStatement>& statement() const { return statement_; }
    // The rows of the open query, in the order the table gives them; empty while closed.
    const QList<QSqlRecord>& rows() const { return rows_; }

private:
    void runRange(const QDate& from, const QDate& to);
    void open(LogStatement statement);
    void close();

    db::Database& db_;
    std::function<bool()> autoLog_;
    std::optional<LogStatement> statement_;
    bool open_ = false;
    QList<QSqlRecord> rows_;
};

} // namespace lanora::desk
