/*
 * Edits a list of string rows through one line of edit boxes with error labels, Add and Delete
 * buttons, and a read-only table below. rows_ holds the data: add() and removeSelected() change it
 * and then call refresh(), which rebuilds every cell, and setRows() replaces it. Selecting a table
 * row copies its cells back into the boxes.
 */
#include "ui/options_table_editor.h"

#include "lang/translation_table.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace lanora::ui {

namespace {

using lang::tx;

} // namespace

TableEditor::TableEditor(const QString& name, QList<TableColumn> columns, bool numericOrder,
                         QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), numericOrder_(numericOrder),
      table_(new QTableWidget(this)) {
    setObjectName(name);
    // Captions go in grid row 0, edit boxes in row 1, error labels in row 2 and the table in row
    // 3. With two columns the buttons sit in grid columns 2 and 3, and the table spans all four.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    QStringList captions;
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        captions << columns_[i].caption;
        grid->addWidget(new QLabel(columns_[i].caption, this), 0, int(i));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name + columns_[i].name);
        grid->addWidget(edit, 1, int(i));
        auto* error = new QLabel(this);
        error->setObjectName(name + columns_[i].name + QStringLiteral("Error"));
        error->setStyleSheet(QStringLiteral("color: #c00000"));
        error->setWordWrap(true);
        grid->addWidget(error, 2, int(i));
        edits_.push_back(edit);
        errors_.push_back(error);
    }
    const int last = int(columns_.size());
    auto* addButton = new QPushButton(tx("Add"), this);
    addButton->setObjectName(name + QStringLiteral("Add"));
    auto* deleteButton = new QPushButton(tx("Delete"), this);
    deleteButton->setObjectName(name + QStringLiteral("Delete"));
    grid->addWidget(addButton, 1, last);
    grid->addWidget(deleteButton, 1, last + 1);
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { removeSelected(); });

    table_->setObjectName(name + QStringLiteral("Table"));
    table_->setColumnCount(int(columns_.size()));
    table_->setHorizontalHeaderLabels(captions);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->addWidget(table_, 3, 0, 1, last + 2);
    // A selected row comes back into the boxes to be changed and added again.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The row is -1 when the current cell is cleared, so the bounds check skips it. value(i)
        // gives an empty string for a row with fewer cells than columns.
        if (row >= 0 && row < rows_.size())
            for (qsizetype i = 0; i < columns_.size(); ++i)
                edits_[std::size_t(i)]->setText(rows_[row].value(i));
    });
}

void TableEditor::setRows(const QList<QStringList>& rows) {
    rows_ = rows;
    refresh();
}

bool TableEditor::add() {
    QStringList row;
    bool ok = true;
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        // check receives the text by reference, so the stored cell holds whatever check leaves
        // there.
        QString text = edits_[std::size_t(i)]->text().trimmed();
        const QString message = columns_[i].check ? columns_[i].check(text) : QString();
        errors_[std::size_t(i)]->setText(message);
        // check runs for every column even after one fails, so each refused box shows its message
        // and accepted boxes have theirs cleared.
        ok = ok && message.isEmpty();
        row << text;
    }
    if (!ok)
        return false;
    auto key = [this](const QStringList& r) { return numericOrder_ ? r[0].toDouble() : 0.0; };
    qsizetype at = 0;
    for (; at < rows_.size(); ++at) {
        if (rows_[at][0].compare(row[0], Qt::CaseInsensitive) == 0) {
            rows_[at] = row;
            refresh();
            return true;
        }
    }
    at = rows_.size();
    // Numeric order inserts before the first row whose key is not smaller: with keys 1, 5 and 9,
    // adding 6 gives at = 2. Otherwise the row is appended.
    if (numericOrder_) {
        at = 0;
        while (at < rows_.size() && key(rows_[at]) < key(row))
            ++at;
    }
    rows_.insert(at, row);
    refresh();
    return true;
}

bool TableEditor::removeSelected() {
    const int row = table_->currentRow();
    if (row < 0 || row >= rows_.size())
        return false;
    rows_.removeAt(row);
    refresh();
    return true;
}

void TableEditor::refresh() {
    // Blocking the table's signals keeps the rebuild from firing currentCellChanged, which would
    // overwrite the text in the edit boxes.
    const QSignalBlocker block(table_);
    table_->setRowCount(int(rows_.size()));
    for (qsizetype r = 0; r < rows_.size(); ++r)
        for (qsizetype c = 0; c < columns_.size(); ++c)
            table_->setItem(int(r), int(c), new QTableWidgetItem(rows_[r].value(c)));
}

} // namespace lanora::ui
