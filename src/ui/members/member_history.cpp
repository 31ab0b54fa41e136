/*
 * A read-only table model of one user's Transactions rows, ordered by DDate then DTime. The
 * Columns list drives both the header titles and, for each row, which field is read and how it
 * becomes text: dates and instants use the locale's short format, money uses the injected
 * formatter, and the rest are shown as stored. load always empties the model first, so calling it
 * again for another user replaces the rows.
 */
#include "ui/members/member_history.h"

#include "db/database.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include <QLocale>

namespace lanora::ui {

namespace {

// Chooses how a field becomes text. Minutes is shown as its stored text but right-aligned like
// Money.
enum class Kind { Date, DateTime, Text, Minutes, Money };
struct Column {
    const char* field;
    const char* title;
    Kind kind;
};
// The entries' order is the model's column order. MemberHistory::DescriptionColumn (4) points at
// "DDesc", so reordering or inserting entries before it moves that column.
constexpr Column Columns[] = {
    {"DDate", "Date", Kind::Date},
    {"DHostName", "Hostname", Kind::Text},
    {"DStartTime", "Start At", Kind::DateTime},
    {"DEndTime", "End At", Kind::DateTime},
    {"DDesc", "Description", Kind::Text},
    {"DUsedTime", "Used", Kind::Minutes},
    {"DCost", "Cost", Kind::Money},
    {"DCollected", "Collected", Kind::Money},
};

} // namespace

MemberHistory::MemberHistory(db::Database& db, std::function<QString(double)> money,
                             QObject* parent)
    : QStandardItemModel(parent), db_(db), money_(std::move(money)) {
    QStringList titles;
    for (const Column& c : Columns)
        titles << QLatin1String(c.title);
    setHorizontalHeaderLabels(titles);
}

void MemberHistory::close() {
    // Only the rows are removed; the header titles set in the constructor stay.
    removeRows(0, rowCount());
}

void MemberHistory::load(const QString& name) {
    close();
    // An empty name leaves the model empty without querying the database.
    if (name.isEmpty())
        return;
    // The name is bound as the :U parameter rather than spliced into the SQL text.
    const QList<QSqlRecord> rows = db_.rows(QStringLiteral("Select * from Transactions "
                                                           "where DUserName = :U "
                                                           "order by DDate, DTime"),
                                            {{QStringLiteral("U"), name}});
    const QLocale locale;
    for (const QSqlRecord& row : rows) {
        QList<QStandardItem*> cells;
        for (const Column& c : Columns) {
            const QVariant value = row.value(QLatin1String(c.field));
            QString text;
            switch (c.kind) {
            case Kind::Date:
                // Only a null DDate gives an empty cell. A DDate of 0 is still converted, unlike
                // the DateTime case below.
                if (!value.isNull())
                    text = locale.toString(platform::toQDateTime(value.toDouble()).date(),
                                           QLocale::ShortFormat);
                break;
            case Kind::DateTime:
                // An instant of 0 is the journal's "no time".
                if (value.toDouble() != 0)
                    text = locale.toString(platform::toQDateTime(value.toDouble()),
                                           QLocale::ShortFormat);
                break;
            case Kind::Money:
                // Money is stored as an integer and converted by fromCurrency before formatting; a
                // null field reads as 0 and shows a formatted zero.
                text = money_(platform::fromCurrency(value.toLongLong()));
                break;
            case Kind::Text:
            case Kind::Minutes:
                text = value.toString();
                break;
            }
            auto* cell = new QStandardItem(text);
            cell->setEditable(false);
            // Money and minute cells are right-aligned; text and dates keep the default alignment.
            if (c.kind == Kind::Money || c.kind == Kind::Minutes)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cells << cell;
        }
        appendRow(cells);
    }
}

} // namespace lanora::ui
