#pragma once

#include "lang/translation_table.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace lanora::ui {

// "OK" (or the given caption) and "Cancel" of the remote commands' dialogs.
inline QDialogButtonBox* remoteDialogButtons(QDialog* dialog, const char* ok = "OK") {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(lang::tx(ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang::tx("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace lanora::ui
