/*
 * Asks the operator, one dialog at a time, whether each held print job may print. PrintRequests
 * queues the desk's printRequest signals, shows the first request still waiting at the desk, and
 * when that dialog finishes passes the answer to the desk by job id before moving on to the next.
 */
#include "ui/printing/print_request_dialog.h"

#include "lang/localisation.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

using lang::tx;

PrintRequestDialog::PrintRequestDialog(const desk::PrintRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("PrintRequest"));
    setWindowTitle(tx("Print Request"));
    setMinimumWidth(380); // the question reads on two lines, not four
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tx("A Print request has been received. Please click Print if you "
                                "like to print this document."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    const auto field = [form](const char* caption, const QString& value, const char* name) {
        auto* label = new QLabel(value);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tx(caption), label);
    };
    field("Document", request.job.document, "document");
    field("Host", request.host, "host");
    field("IP", request.ip, "ip");
    // The Pages row appears only when the job has charged pages; zero hides it.
    if (request.job.chargedPages() > 0)
        field("Pages", QString::number(request.job.chargedPages()), "pages");
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox;
    QPushButton* print = buttons->addButton(tx("Print"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("print"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    // Print is the default button, so Enter prints.
    print->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PrintRequests::PrintRequests(desk::PrintDesk& desk, QWidget* window)
    : QObject(window), desk_(desk), window_(window) {
    connect(&desk, &desk::PrintDesk::printRequest, this, &PrintRequests::arrived);
}

void PrintRequests::arrived(const desk::PrintRequest& request) {
    queue_.append(request);
    // A request arriving while a question is open only waits in the queue; the finishing dialog's
    // handler reaches it.
    if (!open_)
        next();
}

void PrintRequests::next() {
    // Only jobs that still wait for an answer are asked about.
    const QList<desk::PrintRequest> waiting = desk_.waiting();
    while (!queue_.isEmpty()) {
        const desk::PrintRequest request = queue_.takeFirst();
        const bool stillWaiting =
            std::any_of(waiting.begin(), waiting.end(), [&](const desk::PrintRequest& w) {
                return w.job.key() == request.job.key();
            });
        // Requests whose job key is no longer among the waiting ones are dropped; with A and B
        // queued and B answered elsewhere, finishing A's dialog finds nothing to show.
        if (!stillWaiting)
            continue;
        auto* dialog = new PrintRequestDialog(request, window_);
        // The dialog deletes itself once closed, and open_, a guarded pointer, then empties.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        open_ = dialog;
        connect(dialog, &QDialog::finished, this, [this, id = request.job.id](int result) {
            // Accepted means print; Cancel or closing the window sends false.
            desk_.answer(id, result == QDialog::Accepted);
            next();
        });
        dialog->show();
        dialog->raise();
        return;
    }
}

} // namespace lanora::ui
