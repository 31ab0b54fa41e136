#pragma once

#include "desk/cafeteria.h"
#include "ui/desk_commands.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// The catalogue editor ("Cafeteria"): the items the café sells, by name, with their prices,
// stock and barcodes. The name is the key: "Add" on a listed name changes that item.
class CafeEditor : public QDialog {
    Q_OBJECT
public:
    enum Column { NameColumn, PriceColumn, QtyColumn, BarcodeColumn, PlainPriceColumn };

    explicit CafeEditor(desk::ServerRuntime& runtime, QWidget* parent = nullptr);

    void setPrompt(DeskPrompt prompt) { prompt_ = std::move(prompt); }

    // Stores the boxes' item (changed when its name is listed, else new) and lists it;
    // nothing without a name, a price above 0 and a quantity above 0.
    void Add();
    // Deletes the selected item after the question.
    void Delete();
    // Lists the catalogue again.
    void reload();

    QLineEdit& nameEdit() { return *name_; }
    QLineEdit& barcodeEdit() { return *barcode_; }
    QLineEdit& priceEdit() { return *price_; }
    QSpinBox& qtyEdit() { return *qty_; }
    QTreeWidget& list() { return *list_; }
    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }

private:
    void selectionChanged();
    void select(const QString& name);

    desk::ServerRuntime& runtime_;
    desk::CafeCatalogue catalogue_;
    DeskPrompt prompt_;
    QLineEdit* name_;
    QLineEdit* barcode_;
    QLineEdit* price_;
    QSpinBox* qty_;
    QTreeWidget* list_;
    QPushButton* add_;
    QPushButton* delete_;
};

// Message boxes over parent, for the cafeteria windows.
DeskPrompt cafePromptBoxes(QWidget* parent);

} // namespace lanora::ui
