#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// A combo box whose list is read afresh each time it drops down, keeping what is typed: the
// PCs and the catalogue change while the window runs.
class ListingCombo : public QComboBox {
public:
    ListingCombo(std::function<QStringList()> list, QWidget* parent = nullptr)
        : QComboBox(parent), list_(std::move(list)) {}

    // Reads the list now.
    void reload();
    void showPopup() override;

private:
    std::function<QStringList()> list_;
};

// Every known PC's host name, in the monitoring view's order.
QStringList hostNames(desk::ServerRuntime& runtime);
// Every catalogue item's name, by name.
QStringList catalogueNames(desk::ServerRuntime& runtime);

} // namespace lanora::ui
