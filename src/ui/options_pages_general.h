#pragma once

#include "ui/options_context.h"

#include <QList>

namespace lanora::ui {

// A page made of one form: loads, checks and keeps the form.
class OptionsForm;
OptionsPage formPage(const QString& title, OptionsForm* form, const QString& parentTitle = {});

// The settings pages: General, Client, Options, Sync, Network, Badwords, Printer / Tickets,
// Monitoring, Banners, Bandwidth and Language.
QList<OptionsPage> generalPages(OptionsContext& context);

} // namespace lanora::ui
