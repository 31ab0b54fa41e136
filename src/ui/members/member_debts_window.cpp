/*
 * Builds a read-only dialog with one row per entry of desk::memberDebts over the runtime's
 * database: names, creation date, member price, times, discount and debt, plus a bold footer with
 * the row count and the report's total. Everything is filled once, in the constructor, and nothing
 * refreshes it later. Money cells go through sessions::FormatMoney with the hub's currency.
 * TranslateForm runs before the column widths are measured.
 */
#include "ui/members/member_debts_window.h"

#include "desk/members.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "ui/translate_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

MemberDebtsWindow::MemberDebtsWindow(desk::ServerRuntime& runtime, QWidget* parent)
    : QDialog(parent), grid_(new QTableView(this)), count_(new QLabel(this)),
      total_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Member Debts"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    model_.setHorizontalHeaderLabels({QStringLiteral("Username"), QStringLiteral("Last Name"),
                                      QStringLiteral("First Name"), QStringLiteral("Create Date"),
                                      QStringLiteral("Member Price"),
                                      QStringLiteral("Remaining Time"), QStringLiteral("Used Time"),
                                      QStringLiteral("Discount"), QStringLiteral("Debt")});

    // money captures currency by reference and is only called inside this constructor, so the
    // reference is still in scope on every call.
    const net::TCurrencyInfo& currency = runtime.hub().Currency();
    auto money = [&](double amount) { return sessions::FormatMoney(amount, currency); };
    const desk::MemberDebts report = desk::memberDebts(runtime.database());
    const QLocale locale;
    for (const desk::Member& m : report.members) {
        // A CreateDate of 0 or less leaves the cell empty instead of being converted to a date.
        const QString created =
            m.CreateDate > 0
                ? locale.toString(platform::toQDateTime(m.CreateDate).date(), QLocale::ShortFormat)
                : QString();
        QList<QStandardItem*> cells;
        // The nine texts follow the header labels' order; the column index c below depends on it.
        for (const QString& text :
             {m.UserName, m.LastName, m.FirstName, created, money(m.MemberPrice),
              QString::number(m.RemainTime), QString::number(m.UsedTime),
              QString::number(m.Discount), money(m.Debt)}) {
            auto* cell = new QStandardItem(text);
            cell->setEditable(false);
            cells << cell;
        }
        // Columns 4 to 8 (Member Price through Debt) hold numbers and are right-aligned, while the
        // names and date stay left.
        for (int c = 4; c < cells.size(); ++c)
            cells[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model_.appendRow(cells);
    }
    grid_->setModel(&model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    // Row height is the font height plus 8 pixels; for example, a 16-pixel font gives 24-pixel
    // rows.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setWordWrap(false);

    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    total_->setFont(bold);
    auto* footer = new QHBoxLayout;
    footer->addWidget(count_);
    footer->addStretch();
    footer->addWidget(total_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(footer);
    resize(900, 500);
    TranslateForm(this);
    // resizeColumnsToContents runs after TranslateForm, so the widths are measured on the header
    // text TranslateForm leaves. No column is narrowed below 80 pixels.
    grid_->horizontalHeader()->setMinimumSectionSize(80);
    grid_->resizeColumnsToContents();
    // The names take the room the numbers leave.
    for (int column : {1, 2})
        grid_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    // Both footer labels are filled after TranslateForm, with their words already passed through
    // tx. The three spaces keep the text off the dialog's edges.
    count_->setText(QStringLiteral("   %1: %2").arg(tx("Count")).arg(report.members.size()));
    total_->setText(QStringLiteral("%1: %2   ").arg(tx("Total"), money(report.total)));
}

} // namespace lanora::ui
