/*
 * Builds the bandwidth warning: the café's message in a wrapping label, then a form of the PC's
 * host, user, IP and download/upload counters. values_ keeps the English captions, so shown can
 * look a value up by caption while the form displays translated captions.
 */
#include "ui/remote/bandwidth_notice.h"
#include "ui/remote/reply_format.h"

#include "lang/translation_table.h"
#include "sessions/vorn_client.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

BandwidthNotice::BandwidthNotice(const QString& message, const sessions::TVornClient& pc,
                                 QWidget* parent)
    : QDialog(parent), host_(pc.Host()) {
    makeReplyWindow(*this);
    setWindowTitle(tx("Bandwidth Warning"));
    // Values are copied once here; the dialog does not follow later changes to the PC's counters.
    values_ = {{QStringLiteral("Host"), pc.Host()},
               {QStringLiteral("User"), pc.User()},
               {QStringLiteral("IP"), pc.Ip()},
               {QStringLiteral("Download"), pc.BytesReceivedStr()},
               {QStringLiteral("Upload"), pc.BytesSentStr()}};
    auto* layout = new QVBoxLayout(this);
    auto* text = plainLabel(message);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    for (const auto& [caption, value] : values_)
        form->addRow(lang::Translate(caption), plainLabel(value));
    layout->addLayout(form);
    QDialogButtonBox* buttons = okButtons(*this);
    layout->addWidget(buttons);
}

QString BandwidthNotice::shown(const QString& caption) const {
    // The search is linear and the first match wins; an unknown caption gives an empty string.
    for (const auto& [c, value] : values_)
        if (c == caption)
            return value;
    return {};
}

} // namespace lanora::ui
