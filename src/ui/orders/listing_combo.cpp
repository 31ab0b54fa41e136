/*
 * Provides combo boxes that call a list function on every reload and every drop-down, plus two
 * such lists read from the running server: the clients' host names and the catalogue's item names.
 */
#include "ui/orders/listing_combo.h"

#include "desk/cafeteria.h"
#include "desk/server_runtime.h"
#include "server/vorn_class.h"
#include "sessions/vorn_clients.h"

#include <QSignalBlocker>

namespace lanora::ui {

void ListingCombo::reload() {
    const QString typed = currentText();
    {
        // Refilling is no choice of the operator's.
        const QSignalBlocker quiet(this);
        clear();
        addItems(list_());
        if (isEditable())
            setEditText(typed);
        else
            setCurrentIndex(std::max(0, findText(typed)));
    }
}

void ListingCombo::showPopup() {
    reload();
    QComboBox::showPopup();
}

QStringList hostNames(desk::ServerRuntime& runtime) {
    QStringList hosts;
    const sessions::TVornClients& clients = runtime.hub().VornClients();
    for (int i = 0; i < clients.Count(); ++i)
        hosts << clients.GetItem(i)->Host();
    return hosts;
}

QStringList catalogueNames(desk::ServerRuntime& runtime) {
    QStringList names;
    for (const desk::CafeItem& item : desk::CafeCatalogue{runtime.database()}.LoadCafeItems())
        names << item.name;
    return names;
}

} // namespace lanora::ui
