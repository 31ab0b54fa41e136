// The reports over a year of a busy café: a database of a million transactions over 365
// business days, made once through the program's own schema and upgrade and kept beside this
// program, and the reports the desk runs on it, each timed with the database file cold (its
// pages dropped from the OS cache, a new connection) and warm (a connection reused after a
// first run), against a bare count of the same range. With --postgres the same year is written
// to a PostgreSQL server of the program's own (a fresh cluster in a temporary folder, reached
// through its socket only); cold then means the server restarted with its files dropped from
// the OS cache.

#include "db/database.h"
#include "db/database_target.h"
#include "db/upgrade.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/reports.h"
#include "platform/datetime.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef LANORA_BENCH_POSTGRES
#include "support/postgres_server.h"
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace lanora;
using platform::TDateTime;

// What the generated file holds. Raise the version when the generator changes: a file of
// another version (or another row count) is made again.
constexpr int DataVersion = 2;
constexpr int RowCount = 1'000'000;
constexpr int BusinessDays = 365;
const QDate FirstDay(2025, 1, 1);
const TDateTime DayStart = platform::encodeTime(6, 0, 0); // the settings' default
// The café's one branch: its reports read its rows, as a server's own reports do.
const QString Branch = QStringLiteral("Main");

// The ranges the reports are asked for: June's 30 business days, and the whole year.
const QDate MonthFirst(2025, 6, 1);
const QDate MonthLast(2025, 6, 30);
const QDate YearLast = FirstDay.addDays(BusinessDays - 1);

const QStringList Cashiers = {
    QStringLiteral("ayse"),  QStringLiteral("burak"), QStringLiteral("ceren"),
    QStringLiteral("deniz"), QStringLiteral("emre"),  QStringLiteral("o'brien"),
    QStringLiteral("gizem"), QStringLiteral("hakan"),
};
// The one cashier of the filtered report; the apostrophe keeps the filter honest.
const QString OneCashier = QStringLiteral("o'brien");

// The engine of this run: the embedded file unless --postgres was given.
db::Engine& engine() {
    static db::Engine chosen = db::Engine::Sqlite;
    return chosen;
}

QString homeFolder() {
    return QCoreApplication::applicationDirPath() +
           (engine() == db::Engine::Sqlite ? QStringLiteral("/bench_reports_home")
                                           : QStringLiteral("/bench_reports_pg_home"));
}

// The database of the run: the home's file, or the one made on the private server.
db::DatabaseTarget& target() {
    static db::DatabaseTarget chosen;
    return chosen;
}

// ---- The café's year -------------------------------------------------------------------

struct MenuItem {
    const char* name;
    qint64 price; // ten-thousandths
};
constexpr std::array<MenuItem, 10> Menu = {{{"Tea", 10000},
                                            {"Coffee", 20000},
                                            {"Cola", 25000},
                                            {"Water", 7500},
                                            {"Energy drink", 35000},
                                            {"Toast", 40000},
                                            {"Crisps", 15000},
                                            {"Chocolate", 12500},
                                            {"Sandwich", 45000},
                                            {"Printout", 5000}}};

constexpr qint64 HourRate = 15000; // 1.50 an hour

qint64 cents(qint64 tenThousandths) {
    return (tenThousandths + 50) / 100 * 100;
}
qint64 usageCost(int minutes) {
    return cents(minutes * HourRate / 60);
}

// A business day's rows: each day as busy as its weekday and season make it, opening at
// 09:00 and closing at 03:00, busiest in the evening.
class CafeYear {
public:
    explicit CafeYear(db::Database& db) : transactions_(db.connection()), orders_(db.connection()) {
        transactions_.prepare(QStringLiteral(
            "insert into Transactions (DCashier, DUserName, DHostName, DIp, DUsedTime, DDate, "
            "DTime, DStartTime, DEndTime, DDesc, DCost, DCollected, DOP, DBranch) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        orders_.prepare(QStringLiteral(
            "insert into Orders (DUser, DItem, DQty, DCost, DPayed, DDate, DTime, DType, "
            "DCashier, DBranch) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }

    void write() {
        const QVector<int> counts = rowsPerDay();
        for (int day = 0; day < BusinessDays; ++day)
            writeDay(day, counts[day]);
    }

private:
    struct Row {
        int op = 0;
        QString user, host, ip, desc;
        int used = 0;
        TDateTime start = 0, end = 0;
        qint64 cost = 0, collected = 0;
    };

    std::mt19937 rng_{20250101};
    QSqlQuery transactions_;
    QSqlQuery orders_;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    QVector<int> rowsPerDay() {
        // Monday to Sunday, and January to December.
        constexpr std::array<double, 7> weekday = {1.0, 1.0, 1.0, 1.05, 1.3, 1.45, 1.2};
        constexpr std::array<double, 12> month = {1.05, 1.0,  0.95, 0.95, 0.95, 1.0,
                                                  1.15, 1.15, 0.95, 1.0,  1.0,  1.1};
        std::uniform_real_distribution<double> jitter(0.9, 1.1);
        QVector<double> weights;
        double sum = 0;
        for (int day = 0; day < BusinessDays; ++day) {
            const QDate date = FirstDay.addDays(day);
            weights << weekday[date.dayOfWeek() - 1] * month[date.month() - 1] * jitter(rng_);
            sum += weights.last();
        }
        QVector<int> counts;
        int given = 0;
        for (double w : weights) {
            counts << int(w / sum * RowCount);
            given += counts.last();
        }
        for (int day = 0; given < RowCount; day = (day + 1) % BusinessDays, ++given)
            ++counts[day];
        return counts;
    }

    // Seconds after the business day's start (06:00): 09:00 to 03:00, the evening busiest.
    QVector<int> timesOfDay(int count) {
        static const std::array<double, 18> hourWeight = {2, 2,  3,  4,  5,  5,  6, 6, 7,
                                                          8, 10, 12, 13, 13, 11, 8, 5, 3};
        std::discrete_distribution<int> hour(hourWeight.begin(), hourWeight.end());
        QVector<int> seconds;
        seconds.reserve(count);
        for (int i = 0; i < count; ++i)
            seconds << (3 + hour(rng_)) * 3600 + uniform(0, 3599);
        std::sort(seconds.begin(), seconds.end());
        return seconds;
    }

    void writeDay(int day, int count) {
        const TDateTime dayStart =
            platform::encodeDate(FirstDay.year(), FirstDay.month(), FirstDay.day()) + day +
            DayStart;
        // A day shift until 17:00 and an evening shift, from two rotations of four.
        const QString& early = Cashiers[day % 4];
        const QString& late = Cashiers[4 + (day + day / 7) % 4];
        for (int second : timesOfDay(count)) {
            const TDateTime time = dayStart + second * platform::OneSecond;
            const QString& cashier = second < 11 * 3600 ? early : late;
            Row row = sale(time);
            if (row.op == desk::op::Cafeteria)
                row.cost = row.collected = writeOrderLines(row.host, time, cashier);
            writeTransaction(row, time, cashier);
        }
    }

    // Payments and usage most, cash and tickets few.
    Row sale(TDateTime time) {
        static const std::array<double, 10> opWeight = {6, 22, 12, 30, 20, 0.5, 4, 0.5, 0.5, 4.5};
        std::discrete_distribution<int> pick(opWeight.begin(), opWeight.end());
        Row r;
        r.op = pick(rng_);
        const int pc = uniform(1, 40);
        r.host = QStringLiteral("PC%1").arg(pc, 2, 10, QLatin1Char('0'));
        r.ip = QStringLiteral("192.168.1.%1").arg(10 + pc);
        r.end = time;
        auto session = [&](int minutes) {
            r.used = minutes;
            r.start = time - minutes * platform::OneMinute;
            r.cost = r.collected = usageCost(minutes);
        };
        switch (r.op) {
        case desk::op::AddTime:
            r.desc = QStringLiteral("Add Time");
            session(30 * uniform(1, 4));
            r.start = time;
            r.end = time + r.used * platform::OneMinute;
            break;
        case desk::op::Member:
            r.user = QStringLiteral("member%1").arg(uniform(1, 2000), 4, 10, QLatin1Char('0'));
            r.desc = QStringLiteral("Usage Cost");
            session(uniform(15, 300));
            if (chance(0.1)) // moved to the member's debt
                r.collected = 0;
            break;
        case desk::op::PrepaidLogin:
            r.desc = QStringLiteral("Prepaid Login");
            session(60 * uniform(1, 3));
            r.start = time;
            r.end = time + r.used * platform::OneMinute;
            break;
        case desk::op::Usage:
            r.user = QStringLiteral("Guest");
            r.desc = QStringLiteral("Usage Cost");
            session(uniform(10, 240));
            break;
        case desk::op::Cafeteria:
            r.desc = QStringLiteral("Cafeteria Cost");
            break;
        case desk::op::CancelPayment:
            r.desc = QStringLiteral("Cancel Payment");
            session(uniform(1, 20));
            r.collected = 0;
            break;
        case desk::op::Timer:
            r.host = QStringLiteral("Timer %1").arg(uniform(1, 4));
            r.ip.clear();
            r.desc = QStringLiteral("Usage Cost");
            session(uniform(15, 120));
            break;
        case desk::op::CashIncome:
            r.host.clear();
            r.ip.clear();
            r.desc = chance(0.5) ? QStringLiteral("Float") : QStringLiteral("Scanning service");
            r.cost = r.collected = 10000 * uniform(5, 200);
            break;
        case desk::op::CashExpense:
            r.host.clear();
            r.ip.clear();
            r.desc = chance(0.5) ? QStringLiteral("Cleaning") : QStringLiteral("Stock: drinks");
            r.cost = r.collected = -10000 * uniform(5, 100);
            break;
        case desk::op::Ticket:
            r.user = QStringLiteral("T%1").arg(uniform(100000, 999999));
            r.desc = QStringLiteral("Ticket");
            r.cost = r.collected = 10000 * std::array<int, 3>{5, 10, 20}[uniform(0, 2)];
            break;
        }
        return r;
    }

    void writeTransaction(const Row& r, TDateTime time, const QString& cashier) {
        const QVariantList values = {cashier,          r.user,      r.host,  r.ip,  r.used,
                                     std::floor(time), time,        r.start, r.end, r.desc,
                                     r.cost,           r.collected, r.op,    Branch};
        for (int i = 0; i < values.size(); ++i)
            transactions_.bindValue(i, values[i]);
        if (!transactions_.exec())
            throw db::DbError(QStringLiteral("Cannot write a transaction"));
    }

    // The lines a cafeteria payment settles, booked during the session before it; now and
    // then a line is left unpaid. Gives the paid total.
    qint64 writeOrderLines(const QString& owner, TDateTime paid, const QString& cashier) {
        qint64 total = 0;
        const int lines = uniform(1, 3);
        for (int i = 0; i < lines + (chance(0.05) ? 1 : 0); ++i) {
            const MenuItem& item = Menu[uniform(0, int(Menu.size()) - 1)];
            const int qty = chance(0.8) ? 1 : 2;
            const bool isPaid = i < lines;
            const TDateTime booked = paid - uniform(1, 120) * platform::OneMinute;
            const QVariantList values = {
                owner,   QString::fromUtf8(item.name),
                qty,     item.price * qty,
                isPaid,  std::floor(booked),
                booked,  chance(0.7) ? desk::ordertype::ClientOrder : desk::ordertype::DeskOrder,
                cashier, Branch};
            for (int v = 0; v < values.size(); ++v)
                orders_.bindValue(v, values[v]);
            if (!orders_.exec())
                throw db::DbError(QStringLiteral("Cannot write an order line"));
            if (isPaid)
                total += item.price * qty;
        }
        return total;
    }
};

// ---- The database file -------------------------------------------------------------------

// Opens a database the way the server does at start: its schema, then its upgrade.
std::unique_ptr<db::Database> openLikeServer(const QString& home) {
    const platform::HomeFolder folder(home);
    auto database = std::make_unique<db::Database>(
        engine() == db::Engine::Sqlite
            ? db::DatabaseTarget::sqlite(db::Database::defaultFile(folder))
            : target());
    database->open();
    const db::UpgradeResult upgrade = db::UpgradeDatabase(*database, folder);
    if (!upgrade.ok())
        throw db::DbError(QStringLiteral("Upgrade failed: ") + upgrade.error);
    return database;
}

QStringList indexNames(db::Database& database) {
    QStringList names;
    for (const QSqlRecord& row : database.rows(
             QStringLiteral("select name from sqlite_master where type = 'index' order by name")))
        names << row.value(0).toString();
    return names;
}

// The program's indexes, as a new database gets them.
QStringList programIndexes() {
    QTemporaryDir empty;
    auto database = openLikeServer(empty.path());
    return indexNames(*database);
}

bool isCurrent(db::Database& database) {
    return database.scalar(QStringLiteral("pragma user_version"))->toInt() == DataVersion &&
           database.scalar(QStringLiteral("select count(*) from Transactions"))->toInt() ==
               RowCount &&
           indexNames(database) == programIndexes();
}

#ifdef LANORA_BENCH_POSTGRES
test::PostgresServer& postgres() {
    return test::PostgresServer::shared();
}

// A new database on the private server with the year in it, analysed as the server's own
// autovacuum would have done by the time a café reads its reports.
void writePostgresDatabase() {
    const QString name = postgres().createDatabase();
    if (name.isEmpty())
        throw db::DbError(QStringLiteral("PostgreSQL: ") + postgres().error());
    target().engine = db::Engine::Postgres;
    target().host = postgres().socketFolder();
    target().user = test::PostgresServer::User;
    target().name = name;
    target().passwordFile = postgres().passwordFile();
    QDir(homeFolder()).removeRecursively();
    std::fprintf(stderr, "Writing %d transactions to PostgreSQL ...\n", RowCount);
    auto database = openLikeServer(homeFolder());
    {
        db::Database::Transaction transaction(*database);
        CafeYear(*database).write();
        transaction.commit();
    }
    database->exec(QStringLiteral("ANALYZE"));
    // A quick restart for the cold runs; the server's own superuser may be needed for it.
    if (!postgres().psql(name, QStringLiteral("CHECKPOINT")))
        std::fprintf(stderr, "No checkpoint: %s\n", qPrintable(postgres().error()));
}
#endif

// The generated database's file, made when it is missing or out of date.
QString ensureDatabase() {
    const QString home = homeFolder();
    {
        auto database = openLikeServer(home);
        if (isCurrent(*database))
            return database->file();
    }
    QDir(home).removeRecursively();
    std::fprintf(stderr, "Writing %d transactions to %s ...\n", RowCount, qPrintable(home));
    auto database = openLikeServer(home);
    {
        db::Database::Transaction transaction(*database);
        CafeYear(*database).write();
        transaction.commit();
    }
    database->exec(QStringLiteral("pragma user_version = %1").arg(DataVersion));
    database->exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    return database->file();
}

QString& databaseFile() {
    static QString file;
    return file;
}

// ---- Cold and warm -----------------------------------------------------------------------

// Writes back and drops a file's pages from the OS cache; a missing file is nothing to drop.
void dropFromCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The share of a file's pages the OS cache holds, to show that cold is cold.
double residentShare(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    double share = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> pages(size_t((st.st_size + page - 1) / page));
            if (::mincore(map, size_t(st.st_size), pages.data()) == 0)
                share = double(std::count_if(pages.begin(), pages.end(),
                                             [](unsigned char p) { return p & 1; })) /
                        double(pages.size());
            ::munmap(map, size_t(st.st_size));
        }
    }
    ::close(fd);
    return share;
}

// The server stopped, every file of its cluster dropped from the OS cache, the server started:
// its own buffers are empty as well.
void restartPostgresCold() {
#ifdef LANORA_BENCH_POSTGRES
    postgres().stop();
    QDirIterator files(postgres().socketFolder(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        dropFromCache(files.next());
    if (!postgres().start())
        throw db::DbError(QStringLiteral("PostgreSQL: ") + postgres().error());
#endif
}

// What a case does with an open database; gives the rows it read.
using Work = std::function<int(db::Database&)>;

struct Case {
    const char* name;
    const char* baseline; // the case whose time this one is compared with; none for a baseline
    Work work;
    Work expected = {}; // the rows the work must read, counted apart; none: unchecked
};

// A report that read the wrong rows would be fast for nothing.
bool readRightRows(benchmark::State& state, const Case& c, db::Database& database, int rows) {
    if (!c.expected || c.expected(database) == rows)
        return true;
    state.SkipWithError("the result differs from its check (the rows counted apart, or the "
                        "program's summary)");
    return false;
}

void runCold(benchmark::State& state, const Case& c) {
    std::unique_ptr<db::Database> database;
    double resident = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        database.reset();
        if (engine() == db::Engine::Sqlite) {
            dropFromCache(databaseFile());
            dropFromCache(databaseFile() + QStringLiteral("-wal"));
            resident += residentShare(databaseFile());
        } else {
            restartPostgresCold();
        }
        database = openLikeServer(homeFolder());
        state.ResumeTiming();
        rows = c.work(*database);
    }
    if (!readRightRows(state, c, *database, rows))
        return;
    state.counters["rows"] = rows;
    state.counters["resident_after_drop"] =
        benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
}

void runWarm(benchmark::State& state, const Case& c) {
    auto database = openLikeServer(homeFolder());
    int rows = c.work(*database);
    if (!readRightRows(state, c, *database, rows))
        return;
    for (auto _ : state)
        rows = c.work(*database);
    state.counters["rows"] = rows;
}

// ---- The cases ---------------------------------------------------------------------------

desk::BusinessWindow monthWindow() {
    return desk::GetEndDate(MonthFirst, MonthLast, DayStart);
}
desk::BusinessWindow yearWindow() {
    return desk::GetEndDate(FirstDay, YearLast, DayStart);
}

int countInWindow(db::Database& database, const desk::BusinessWindow& window) {
    return database
        .scalar(QStringLiteral("SELECT count(*) FROM Transactions WHERE DTime >= :D1 AND "
                               "DTime <= :D2"),
                {{QStringLiteral("D1"), window.start}, {QStringLiteral("D2"), window.end}})
        ->toInt();
}

// The transaction report of the window with its footer, as its window reads them (the report
// comes with its totals).
int transactionReport(db::Database& database, const QString& cashier) {
    desk::ReportFilter filter;
    filter.kind = desk::ReportKind::Transactions;
    filter.operation = desk::reportop::All;
    filter.window = monthWindow();
    filter.cashier = cashier;
    filter.branches = {Branch};
    const desk::Report report = desk::runReport(database, filter);
    return report.totals.count == report.rows.size() ? int(report.rows.size()) : -1;
}

int rowsOf(const desk::DaySummary& summary) {
    int rows = 0;
    for (const desk::MoneyLine& line : summary.byOperation)
        rows += line.count;
    return rows;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"count_month", nullptr, [](db::Database& d) { return countInWindow(d, monthWindow()); }},
        {"count_year", nullptr, [](db::Database& d) { return countInWindow(d, yearWindow()); }},
        {"report_month", "count_month", [](db::Database& d) { return transactionReport(d, {}); },
         [](db::Database& d) { return countInWindow(d, monthWindow()); }},
        {"report_month_one_cashier", "count_month",
         [](db::Database& d) { return transactionReport(d, OneCashier); }},
        {"summary_month", "count_month",
         [](db::Database& d) {
             return rowsOf(desk::daySummary(d, monthWindow(), {}, DayStart, {Branch}));
         },
         [](db::Database& d) { return countInWindow(d, monthWindow()); }},
        {"summary_year", "count_year",
         [](db::Database& d) {
             return rowsOf(desk::daySummary(d, yearWindow(), {}, DayStart, {Branch}));
         },
         [](db::Database& d) { return countInWindow(d, yearWindow()); }},
    };
    return all;
}

// Prints the table of each case's time against its baseline's, cold with cold and warm with
// warm, after the usual lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %-5s %12s %12s %8s\n", "case", "cache", "time (ms)", "count (ms)",
                    "ratio");
        for (const Case& c : cases()) {
            if (!c.baseline)
                continue;
            for (const char* cache : {"cold", "warm"}) {
                const auto time = times_.find(std::string(c.name) + "/" + cache);
                const auto base = times_.find(std::string(c.baseline) + "/" + cache);
                if (time == times_.end() || base == times_.end())
                    continue;
                std::printf("%-26s %-5s %12.1f %12.1f %8.1f\n", c.name, cache, time->second,
                            base->second, time->second / base->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

void registerCases() {
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/cold").c_str(),
                                     [&c](benchmark::State& s) { runCold(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(c.name) + "/warm").c_str(),
                                     [&c](benchmark::State& s) { runWarm(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --postgres is this program's own; Google Benchmark must not see it.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--postgres")
            engine() = db::Engine::Postgres;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        if (engine() == db::Engine::Sqlite) {
            databaseFile() = ensureDatabase();
        } else {
#ifdef LANORA_BENCH_POSTGRES
            writePostgresDatabase();
#else
            std::fprintf(stderr, "--postgres needs the build with the tests' support\n");
            return 1;
#endif
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return 1;
    }
    registerCases();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
