#include "ui/desk_commands.h"

#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "sessions/vorn_client.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_payment.h"
#include "ui/dialog_prepaid.h"
#include "ui/login_request_window.h"
#include "ui/main_window.h"
#include "ui/pc_picker.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

namespace lanora::ui {

using desk::ClientAction;
using sessions::TVornClient;
using enum desk::ClientAction;

namespace {

QString tx(const char* text) {
    return lang::Translate(QLatin1String(text));
}

constexpr int stRunning = 0;
constexpr int stFree = 1;
constexpr int stUnreachable = 4;

} // namespace

DeskCommands::DeskCommands(desk::ServerRuntime& runtime, MainWindow& window)
    : runtime_(runtime), window_(window),
      requests_(std::make_unique<LoginRequests>(
          [this](const QString& host, int minutes) { answerCall(host, minutes); })) {
    prompt_.ask = [this](const QString& question) {
        return QMessageBox::question(parentWidget(), tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt_.error = [this](const QString& text) {
        QMessageBox::critical(parentWidget(), tx("Error"), text);
    };
    prompt_.inform = [this](const QString& text) {
        QMessageBox::information(parentWidget(), tx("Information"), text);
    };
    prompt_.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

    window_.setCommands(*this);
    connect(&runtime_.hub(), &server::TVornClass::onPayment, this, [this](TVornClient* client) {
        if (client)
            paymentFlow(*client);
    });
}

DeskCommands::~DeskCommands() = default;

void DeskCommands::setPrompt(DeskPrompt prompt) {
    prompt_ = std::move(prompt);
}

QWidget* DeskCommands::parentWidget() const {
    return &window_;
}

bool DeskCommands::confirm(const QString& question) const {
    return runtime_.settingsStore().server().NoConfirm || prompt_.ask(question);
}

void DeskCommands::run(ClientAction action, const QList<TVornClient*>& clients) {
    if (clients.isEmpty())
        return; // every command works on the selected PCs
    selected_ = clients;
    TVornClient& client = *clients.front();
    switch (action) {
    case Logout:
        logout(clients);
        break;
    case Payment:
        payment(client);
        break;
    case PauseTime:
        client.Pause(net::pmPause);
        break;
    case ResumeTime:
        client.Pause(net::pmResume);
        break;
    case Relogin:
        client.ReLogin(true);
        break;
    case AdminLogin:
        client.AdminLogin();
        break;
    case SwitchClients:
        switchClients(clients);
        break;
    case RemoveFromList:
        removeFromList(client);
        break;
    default:
        window_.statusBar()->showMessage(
            QStringLiteral("%1: %2").arg(tx(actionCaption(action)), tx("not available yet")), 5000);
        break;
    }
    selected_.clear();
}

void DeskCommands::logout(const QList<TVornClient*>& clients) {
    if (!confirm(tx("Are you sure to logout selected user?")))
        return;
    for (TVornClient* c : clients)
        c->Logout(false);
}

void DeskCommands::payment(TVornClient& client) {
    if (confirm(tx("Are you sure to finish session?")))
        client.Payment(); // the hub's payment event opens the dialog
}

void DeskCommands::paymentFlow(TVornClient& client) {
    auto& settings = runtime_.settingsStore().server();
    client.setCafeteria(runtime_.hub().hooks().cafeteriaTotal(client.Host()));
    const desk::PaymentDue due =
        desk::paymentDue(client.Price(), client.Cafeteria(), settings.VatValue);
    const auto cashier = runtime_.cashiers().GetCashier(runtime_.operatorName());
    if (cashier)
        cashier->SetAuth();
    PaymentOptions options;
    options.vatPercent = settings.VatValue;
    options.printReceipt = settings.AutoPrint;
    options.receiptAllowed = !cashier || !cashier->Denied(operators::Right::PrintReceipt);
    options.reboot = settings.RebootOn;
    options.shutdown = settings.ShutDownOn;
    options.today = platform::dateToStr(runtime_.clock().now());
    PaymentDialog dialog(client, due, runtime_.hub().Currency(), options, parentWidget());
    if (exec(dialog)) {
        desk::PaymentDesk desk{runtime_.hub(),   runtime_.journal(), runtime_.systemLog(),
                               runtime_.clock(), settings.VatValue,  runtime_.operatorName()};
        try {
            desk::settlePayment(desk, client, dialog.collected(), dialog.after());
        } catch (const std::exception& e) {
            prompt_.error(QString::fromLocal8Bit(e.what()));
        }
    }
    // Whatever the answer, an unreachable PC is drawn again as it now stands.
    if (client.Status() == stUnreachable)
        client.setStatus(stUnreachable);
}

void DeskCommands::switchClients(const QList<TVornClient*>& clients) {
    if (clients.size() != 2 || clients[0]->Status() != stRunning ||
        clients[1]->Status() != stRunning)
        return;
    const QString question =
        tx("Are you sure to switch clients?") +
        QStringLiteral("\n\n%1 <-> %2").arg(clients[0]->Host(), clients[1]->Host());
    if (confirm(question))
        clients[0]->SwitchClient(*clients[1]);
}

void DeskCommands::removeFromList(TVornClient& client) {
    const auto cashier = runtime_.cashiers().GetCashier(runtime_.operatorName());
    if (cashier)
        cashier->SetAuth();
    if (client.Status() != stUnreachable ||
        (cashier && cashier->Denied(operators::Right::CanDeletePC)))
        return;
    if (!confirm(tx("Are you sure to delete selected client from the list?")))
        return;
    runtime_.hub().VornClients().setSelected(nullptr);
    runtime_.hub().VornClients().RemoveClient(&client);
    window_.selectRows({});
}

void DeskCommands::requestForLogin(TVornClient* client, int minutes) {
    if (!client || runtime_.settingsStore().server().IgnoreRequest ||
        requests_->window(client->Host()))
        return;
    // No sound library here: the system's beep stands for the login sound.
    QApplication::beep();
    requests_->open(client->Host(), client->Ip(), client->Icon(), minutes,
                    window_.frameGeometry().topLeft() + QPoint(25, 25));
}

void DeskCommands::answerCall(const QString& host, int minutes) {
    TVornClient* client = runtime_.hub().VornClients().GetFromHost(host);
    if (!client || client->Status() != stFree)
        return; // the PC went on meanwhile
    switch (callAnswer(client->Icon(), minutes)) {
    case CallAnswer::Relogin:
        client->ReLogin(true);
        break;
    case CallAnswer::TimedLogin:
        prepaidLogin({client}, net::atAnonLimited, false, minutes);
        break;
    case CallAnswer::OpenLogin:
        login({client}, net::atAnonymous);
        break;
    }
}

void DeskCommands::QuickTime(TVornClient& client, int minutes) {
    (void)client;
    (void)minutes;
}

void DeskCommands::quickPrepaid(int accountType, int minutes) {
    (void)accountType;
    (void)minutes;
}

void DeskCommands::customLogin(const sessions::CustomTariff& tariff, bool prepaid) {
    (void)tariff;
    (void)prepaid;
}

void DeskCommands::login(const QList<TVornClient*>& clients, int accountType) {
    (void)clients;
    (void)accountType;
}

void DeskCommands::prepaidLogin(const QList<TVornClient*>& clients, int accountType,
                                bool showDialog, int minutes) {
    (void)clients;
    (void)accountType;
    (void)showDialog;
    (void)minutes;
}

} // namespace lanora::ui
