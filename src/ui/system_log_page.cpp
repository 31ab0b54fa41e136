/*
 * Lists the log entries a desk::SystemLogPage query returns in a read-only table. Showing the
 * page, hiding it, changing either picker and clicking "Show All" each pass the current dates to
 * the query object and then call refill, which rebuilds the model from page_.rows(). The Columns
 * table is the one place that decides the headers, the widths and which record fields fill each
 * cell. BusyCursor wraps every call that runs a query.
 */
#include "ui/system_log_page.h"

#include "platform/datetime.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

struct Column {
    const char* field;
    const char* title;
    int width;
};
// The order here is the column order: titles, widths and cells are all built by walking this
// array, so a new entry adds a header, a width and a field read together.
constexpr Column Columns[] = {
    {"DDate", "Date", 100},
    {"DTime", "Time", 100},
    {"DType", "Type", 100},
    {"DDesc", "Description", 400},
};

// The stored date-times are day counts; a date column shows the day, a time column the time.
QString cellText(const QString& field, const QVariant& value) {
    // Both fields carry the same stored day count. For a value like 45000.75, the date column
    // shows that day and the time column shows 18:00:00.
    if (field == QLatin1String("DDate") || field == QLatin1String("DTime")) {
        // An empty field stays an empty cell rather than being converted from zero.
        if (value.isNull())
            return {};
        const QDateTime at = platform::toQDateTime(value.toDouble());
        return field == QLatin1String("DDate")
                   ? QLocale().toString(at.date(), QLocale::ShortFormat)
                   : QLocale().toString(at.time(), QStringLiteral("HH:mm:ss"));
    }
    return value.toString();
}

// The busy cursor while a query runs, restored however it ends.
class BusyCursor {
public:
    // Being an object on the stack, the cursor is restored when the scope ends, even when the
    // query throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is blocked so that one set of the cursor is never restored twice.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

SystemLogPage::SystemLogPage(db::Database& db, std::function<bool()> autoLog, const QDate& today,
                             QWidget* parent)
    : QWidget(parent), page_(db, std::move(autoLog)), dp1_(new QDateEdit(today, this)),
      dp2_(new QDateEdit(today, this)), CheckBox2_(new QCheckBox(QStringLiteral("Show All"), this)),
      grid_(new QTableView(this)) {
    setObjectName(QStringLiteral("tabLog"));
    for (QDateEdit* picker : {dp1_, dp2_}) {
        picker->setCalendarPopup(true);
        // Both pickers call the same handler, which always passes both dates.
        connect(picker, &QDateEdit::dateChanged, this, &SystemLogPage::dp1Change);
    }
    connect(CheckBox2_, &QCheckBox::clicked, this, &SystemLogPage::CheckBox2Click);

    QStringList titles;
    for (const Column& c : Columns)
        titles << QLatin1String(c.title);
    model_.setHorizontalHeaderLabels(titles);
    grid_->setModel(&model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    // With Stretch on the last section, Description takes whatever width the first three fixed
    // columns leave.
    grid_->horizontalHeader()->setStretchLastSection(true);
    QFont bold = grid_->horizontalHeader()->font();
    bold.setBold(true);
    grid_->horizontalHeader()->setFont(bold);
    for (int c = 0; c < int(std::size(Columns)); ++c)
        grid_->setColumnWidth(c, Columns[c].width);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(new QLabel(QStringLiteral("From"), this));
    pickers->addWidget(dp1_);
    pickers->addWidget(new QLabel(QStringLiteral("To"), this));
    pickers->addWidget(dp2_);
    pickers->addWidget(CheckBox2_);
    pickers->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pickers);
    layout->addWidget(grid_);
}

void SystemLogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    BusyCursor busy;
    // The query opens before the grid is filled, so the first refill already has rows.
    page_.Shown(dp1_->date(), dp2_->date());
    refill();
}

void SystemLogPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    page_.Hidden();
    // Refill runs after Hidden too, so the grid shows only what the query yields once it is
    // closed.
    refill();
}

void SystemLogPage::dp1Change() {
    BusyCursor busy;
    page_.dp1Change(dp1_->date(), dp2_->date());
    refill();
}

void SystemLogPage::CheckBox2Click() {
    BusyCursor busy;
    page_.CheckBox2Click(CheckBox2_->isChecked(), dp1_->date(), dp2_->date());
    refill();
}

void SystemLogPage::refill() {
    // Errors leave the grid as the query left it: empty when it could not open.
    model_.removeRows(0, model_.rowCount());
    for (const QSqlRecord& record : page_.rows()) {
        QList<QStandardItem*> cells;
        for (const Column& c : Columns) {
            const QString field = QLatin1String(c.field);
            // Cells are made in Columns order, so each one lands under the header with the same
            // index.
            cells << new QStandardItem(cellText(field, record.value(field)));
        }
        model_.appendRow(cells);
    }
}

} // namespace lanora::ui
