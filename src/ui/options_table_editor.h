#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace lanora::ui {

// One column of a table editor. check() may tidy the typed text (a number written plainly)
// and returns a message when the text is refused.
struct TableColumn {
    QString name; // after the editor's name, the object name of the column's edit box
    QString caption;
    std::function<QString(QString& text)> check;
};

// A list of rows typed into a line of edit boxes: "Add" puts the typed row in, replacing the
// row whose first column is the same (without regard to case), "Delete" removes the selected
// one. With numericOrder the rows are kept in ascending order of the first column.
class TableEditor : public QWidget {
public:
    TableEditor(const QString& name, QList<TableColumn> columns, bool numericOrder,
                QWidget* parent = nullptr);

    void setRows(const QList<QStringList>& rows);
    const QList<QStringList>& rows() const { return rows_; }

    // The buttons' actions: false (with a message beside the refused box) when nothing changed.
    bool add();
    bool removeSelected();

    QTableWidget* table() const { return table_; }
    QLineEdit* edit(int column) const { return edits_.at(std::size_t(column)); }

private:
    void refresh();

    QList<TableColumn> columns_;
    bool numericOrder_;
    QList<QStringList> rows_;
    QTableWidget* table_;
    std::vector<QLineEdit*> edits_;
    std::vector<QLabel*> errors_;
};

} // namespace lanora::ui
