/*
 * Writes event rows to the Logging table and runs the queries behind the System Log page.
 * SystemLog::Logyaz pauses, checks the AutoLog callback on every call, then inserts one row
 * stamped with the clock's time and the writer's branch, retrying once on a database error.
 * SystemLogPage keeps the last statement it opened in statement_, so hiding and showing the page
 * again reruns that same query. Range queries run only while logging is on, while Show All runs
 * regardless.
 */
#include "desk/system_log.h"

#include "desk/journal.h"
#include "platform/datetime.h"

#include <QThread>

#include <cmath>

namespace lanora::desk {

namespace {

// Gives the whole-day value of a date, the same form Logyaz stores in DDate, so range bounds
// compare day against day.
platform::TDateTime dayOf(const QDate& date) {
    return platform::encodeDate(date.year(), date.month(), date.day());
}

} // namespace

void SystemLog::sleepMs(int ms) {
    QThread::msleep(ulong(ms));
}

SystemLog::SystemLog(db::Database& db, const platform::Clock& clock, std::function<bool()> autoLog,
                     Wait wait, const QString& branch)
    : db_(db), clock_(clock), autoLog_(std::move(autoLog)), wait_(std::move(wait)),
      branch_(rowBranch(branch)) {}

void SystemLog::Logyaz(const QString& szType, const QString& szDesc) {
    // The pause keeps entries written in one burst apart in time.
    wait_(1);
    if (!autoLog_())
        return;
    const platform::TDateTime now = clock_.now();
    const QString sql = QStringLiteral("insert into Logging (DDate, DTime, DType, DDesc, DBranch) "
                                       "Values (:Date, :Time, :Type, :Desc, :Branch)");
    // DDate takes the floor of the time value, which drops the time of day; DTime keeps the full
    // moment.
    const db::Params params{{QStringLiteral("Date"), std::floor(now)},
                            {QStringLiteral("Time"), now},
                            {QStringLiteral("Type"), szType},
                            {QStringLiteral("Desc"), szDesc},
                            {QStringLiteral("Branch"), branch_}};
    try {
        db_.exec(sql, params);
    } catch (const db::DbError&) {
        wait_(5);
        try {
            db_.exec(sql, params);
        } catch (const db::DbError&) {
            // Lost on purpose: the event that was being logged goes on regardless.
        }
    }
}

LogStatement logRangeStatement(const QDate& from, const QDate& to) {
    return {QStringLiteral("SELECT * from Logging where DDate >= :D1 and DDate <= :D2"),
            {{QStringLiteral("D1"), dayOf(from)}, {QStringLiteral("D2"), dayOf(to)}}};
}

LogStatement logAllStatement() {
    return {QStringLiteral("SELECT * from Logging"), {}};
}

SystemLogPage::SystemLogPage(db::Database& db, std::function<bool()> autoLog)
    : db_(db), autoLog_(std::move(autoLog)) {}

void SystemLogPage::Shown(const QDate& from, const QDate& to) {
    // An open query is left as it is, so showing an already shown page does not run it again.
    if (open_)
        return;
    if (statement_)
        open(*statement_);
    else
        runRange(from, to);
}

void SystemLogPage::Hidden() {
    close();
}

void SystemLogPage::dp1Change(const QDate& from, const QDate& to) {
    runRange(from, to);
}

void SystemLogPage::CheckBox2Click(bool checked, const QDate& from, const QDate& to) {
    // The query is closed first, so unchecking the box while logging is off leaves the grid empty
    // instead of still listing every entry.
    close();
    if (checked)
        open(logAllStatement());
    else
        runRange(from, to);
}

void SystemLogPage::runRange(const QDate& from, const QDate& to) {
    // With logging off the page keeps what it shows; only "Show All" lists stored entries.
    if (!autoLog_())
        return;
    close();
    open(logRangeStatement(from, to));
}

void SystemLogPage::open(LogStatement statement) {
    // The statement is kept even when it fails, so the next Shown tries it again.
    statement_ = std::move(statement);
    try {
        rows_ = db_.rows(statement_->sql, statement_->params);
        open_ = true;
    } catch (const db::DbError&) {
        // The grid stays empty; the page shows no message.
        rows_.clear();
        open_ = false;
    }
}

void SystemLogPage::close() {
    open_ = false;
    rows_.clear();
}

} // namespace lanora::desk
