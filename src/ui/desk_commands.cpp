/*
 * Carries out the front desk's session commands by joining the main window, its side panel and the
 * server hub to the desk's operations. Each entry point follows one path: check the installed
 * operator's right with may, ask through prompt_, run a modal dialog through exec, then call a
 * desk operation inside attempt, which shows a refusal through prompt_.error and returns false.
 * Remote actions go to RemoteDeskCommands, which gets the same runtime, window and prompt. Calls
 * from PCs go through LoginRequests, which calls back answerCall and mayAnswer. A session's
 * payment dialog starts from the hub's onPayment event, not directly from the Payment command.
 */
#include "ui/desk_commands.h"

#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "sessions/vorn_client.h"
#include "ui/attempt.h"
#include "ui/dialog_add_time.h"
#include "ui/dialog_payment.h"
#include "ui/dialog_prepaid.h"
#include "ui/login_request_window.h"
#include "ui/main_window.h"
#include "ui/pc_picker.h"
#include "ui/receipt_printer.h"
#include "ui/remote/remote_desk_commands.h"
#include "ui/remote/remote_replies.h"

#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QStatusBar>

#include <exception>

namespace lanora::ui {

using desk::ClientAction;
using sessions::TVornClient;
using enum desk::ClientAction;
using enum net::TClientState;

namespace {

using lang::tx;

// This is a base text. dropOnto translates it first and appends the host names afterwards, so the
// names never pass through the translation table.
const QString ChangePcQuestion = QStringLiteral("Are you sure to change PC?");

} // namespace

// LoginRequests gets two callbacks: one that answers a PC's call and one that tells whether the
// current operator may answer it. recheck uses the second when the operator changes.
DeskCommands::DeskCommands(desk::ServerRuntime& runtime, MainWindow& window)
    : runtime_(runtime), window_(window),
      requests_(std::make_unique<LoginRequests>(
          [this](const QString& host, int minutes) { answerCall(host, minutes); },
          [this](const QString& host, int minutes) { return mayAnswer(host, minutes); })) {
    // The default prompts are Qt message boxes parented to the main window. setPrompt can replace
    // all of them at once, so tests run without a person.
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
    // A dialog counts as accepted only when it closes with Accepted; closing it any other way
    // reads as cancel.
    prompt_.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    prompt_.openFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parentWidget(), title, {}, filter);
    };
    // prompt_ is filled before this line, so the remote commands are handed the message-box
    // prompts and not empty functions.
    remote_ = std::make_unique<RemoteDeskCommands>(runtime_, window_, prompt_);

    // From here on the window's menu, tool bar and double-click reach run, quickPrepaid and the
    // other ClientCommands entries of this object.
    window_.setCommands(*this);
    window_.setDropHandler([this](TVornClient& from, TVornClient& to) { dropOnto(from, to); });
    // A null client from the hub is ignored. The Payment command only asks the PC to pay, and the
    // dialog opens when this event arrives.
    connect(&runtime_.hub(), &server::TVornClass::onPayment, this, [this](TVornClient* client) {
        if (client)
            paymentFlow(*client);
    });

    SidePanel& side = window_.sidePanel();
    // The quick-time buttons act on the hub's single selected PC, not on every selected row.
    // QuickTime checks the right itself.
    connect(&side, &SidePanel::quickTime, this, [this](int minutes) {
        if (TVornClient* client = runtime_.hub().VornClients().Selected())
            QuickTime(*client, minutes);
    });
    // The button does not pass through run, so the LimitTime right is checked here before the same
    // Prepaid-type (1) dialog that the menu opens.
    connect(&side, &SidePanel::limitTime, this, [this] {
        if (TVornClient* client = runtime_.hub().VornClients().Selected(); client && may(LimitTime))
            addSessionTime(*client, 1, true, 0);
    });
    connect(&side, &SidePanel::convertToUnlimited, this, [this] {
        if (TVornClient* client = runtime_.hub().VornClients().Selected())
            convertToUnlimited(*client);
    });
    // The time controls depend on the selection, the "Play and Pay" box and the operator's rights,
    // so each change redraws them.
    connect(&side, &SidePanel::playAndPayToggled, this, &DeskCommands::refreshTimeControls);
    connect(window_.detailsView().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeskCommands::refreshTimeControls);
    // A new operator may hold different rights, so open login requests are checked again through
    // mayAnswer.
    connect(&window_, &MainWindow::operatorChanged, this, [this] {
        refreshTimeControls();
        requests_->recheck();
    });
    // The first call gives the panel its state before any selection or operator signal arrives.
    refreshTimeControls();
}

DeskCommands::~DeskCommands() = default;

void DeskCommands::refreshTimeControls() {
    window_.sidePanel().enableTimeControls(window_.selectedClients(), window_.currentCashier());
}

bool DeskCommands::may(ClientAction action) const {
    // The right is looked up for whoever is the current cashier at call time, so a change of
    // operator takes effect at once.
    return desk::mayRun(window_.currentCashier(), action);
}

bool DeskCommands::mayAnswer(const QString& host, int minutes) const {
    const TVornClient* client = runtime_.hub().VornClients().GetFromHost(host);
    // This uses the same callAnswer choice that answerCall makes, so the right checked matches the
    // action that would run. An unknown host gives false.
    return client && may(callAction(callAnswer(client->Icon(), minutes)));
}

void DeskCommands::setPrompt(DeskPrompt prompt) {
    prompt_ = std::move(prompt);
}

QWidget* DeskCommands::parentWidget() const {
    return &window_;
}

bool DeskCommands::confirm(const QString& question) const {
    // When the server setting NoConfirm is on, the question is not shown and counts as yes. ask
    // never skips.
    return runtime_.settingsStore().server().NoConfirm || ask(question);
}

bool DeskCommands::ask(const QString& question) const {
    // The question is translated here, so callers pass base texts. Questions that hold host names
    // call prompt_.ask directly instead.
    return prompt_.ask(lang::Translate(question));
}

bool DeskCommands::attempt(const std::function<void()>& operation) const {
    // Failures are reported through prompt_.error, so a replaced prompt also catches refusals.
    return ui::attempt(prompt_.error, operation);
}

void DeskCommands::notAvailable(ClientAction action) const {
    // The message stays in the status bar for 5000 ms, that is five seconds.
    window_.statusBar()->showMessage(notAvailableText(action), 5000);
}

void DeskCommands::setReplyWindows(ReplyWindows* replies) {
    remote_->setReplyWindows(replies);
}

void DeskCommands::showReplies(RemoteReplies& replies) {
    setReplyWindows(&replies);
    SidePanel& side = window_.sidePanel();
    // The selection is read again at each signal, so a picture or volume reported by a PC that is
    // no longer selected is dropped.
    const auto selected = [this] { return runtime_.hub().VornClients().Selected(); };
    connect(&replies, &RemoteReplies::sidePicture, this,
            [&side, selected](TVornClient* pc, const QImage& picture) {
                if (pc == selected())
                    side.showPicture(picture);
            });
    connect(&replies, &RemoteReplies::volumeReported, this,
            [&side, selected](TVornClient* pc, int volume) {
                if (pc == selected())
                    side.volume().showVolume(volume);
            });
    connect(&side.volume(), &VolumeSlider::volumeChosen, this, [this, selected](int volume) {
        // The right is checked for each slider move, not once when the window is set up.
        if (TVornClient* pc = selected(); pc && may(VolumeControl))
            runtime_.remote().SetVolume(*pc, volume);
    });
    connect(&side, &SidePanel::pictureClicked, this, [this, selected] {
        // A click goes through run like the menu item, so it gets the same right check and remote
        // handling.
        if (TVornClient* pc = selected())
            run(ScreenCapture, {pc});
    });
    // The selection moves often: only a PC that can send a thumbnail is asked, once per
    // selection, and only while the operator may see screens.
    connect(window_.detailsView().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, selected] {
                // thumbnailAsked_ is updated even when nothing is sent, so only a change of
                // selected PC asks again. For example, if A is selected, then none, then A again,
                // A is asked twice. If the rows change while A stays the selected PC, A is not
                // asked again.
                TVornClient* pc = selected();
                if (pc && pc != thumbnailAsked_ && pc->NewClient() &&
                    runtime_.settingsStore().view().BottomPanel && may(ScreenCapture))
                    runtime_.remote().CaptureThumbnail(*pc);
                thumbnailAsked_ = pc;
            });
}

void DeskCommands::remote(const desk::RemoteChoice& choice, const QList<TVornClient*>& clients) {
    remote_->run(choice, clients);
}

void DeskCommands::wakeupClients(bool choose) {
    remote_->wakeupClients(choose);
}

void DeskCommands::run(ClientAction action, const QList<TVornClient*>& clients) {
    // Remote commands check their own selection: some go out without one.
    if (RemoteDeskCommands::handles(action)) {
        remote_->run({action}, clients);
        return;
    }
    // The tool bar, a double-click and the menu all end here: the right is asked once.
    if (clients.isEmpty() || !may(action))
        return; // every command works on the selected PCs
    // Most actions use only the first selected PC. Login, the prepaid logins, Logout and
    // SwitchClients take the whole list.
    TVornClient& client = *clients.front();
    switch (action) {
    case Login:
        login(clients, net::atAnonymous);
        break;
    case GameLogin:
        login(clients, net::atGame);
        break;
    case Prepaid:
        prepaidLogin(clients, net::atPrePaid, true, 0);
        break;
    case PlayAndPay:
        prepaidLogin(clients, net::atAnonLimited, true, 0);
        break;
    case GamePrepaid:
        prepaidLogin(clients, net::atPrePaidGame, true, 0);
        break;
    case AdminLogin:
        // Nothing is sent unless the view setting Mlng is on.
        if (runtime_.settingsStore().view().Mlng)
            client.AdminLogin(); // sent only to an idle PC
        break;
    case Logout:
        // The operator is asked once for the whole selection, then every PC is logged out.
        if (confirm(desk::questions::Logout))
            for (TVornClient* c : clients)
                c->Logout(false);
        break;
    case Payment:
        if (confirm(desk::questions::FinishSession))
            client.Payment(); // the hub's payment event opens the dialog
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
    case Continue:
        continueSession(client);
        break;
    case AddTime:
        addSessionTime(client, 0, true, 0);
        break;
    case LimitTime:
        addSessionTime(client, 1, true, 0);
        break;
    case ConvertToUnlimited:
        convertToUnlimited(client);
        break;
    case ChangeStartTime:
        changeStartTime(client);
        break;
    case ChangePC:
        changePC(client);
        break;
    case SwitchClients:
        switchClients(clients);
        break;
    case TransferPayment:
        transferPayment(client);
        break;
    case CancelPayment:
        // The question is always asked here, even with NoConfirm, unlike AddToMemberDebt below,
        // which uses confirm.
        if (ask(desk::questions::CancelPayment))
            attempt([&] { desk::CancelPayment(runtime_, client); });
        break;
    case AddToMemberDebt:
        if (confirm(desk::questions::FinishSession))
            attempt([&] { desk::AddToMemberDebt(runtime_, client); });
        break;
    case RemoveFromList:
        // The && makes the removal run only after a yes, and the selection is cleared only when
        // the removal succeeded.
        if (ask(desk::questions::RemoveClient) &&
            attempt([&] { desk::RemoveFromList(runtime_, client); }))
            window_.selectRows({});
        break;
    default:
        // Any action without a case here, such as Other or Time, only shows the not-available
        // message.
        notAvailable(action);
        break;
    }
}

// ---- logins ---------------------------------------------------------------------------------

void DeskCommands::login(const QList<TVornClient*>& clients, net::TAccountType type) {
    // The loop stops at the first refusal. With three PCs, if the second is refused, the first
    // stays logged in, the error is shown once and the third is not tried.
    for (TVornClient* c : clients)
        if (!attempt([&] { desk::AnonymousLogin(runtime_, *c, type); }))
            break;
}

void DeskCommands::prepaidLogin(const QList<TVornClient*>& clients, net::TAccountType type,
                                bool showDialog, int minutes) {
    if (clients.isEmpty())
        return;
    PrepaidDialog dialog(desk::prepaidForm(runtime_, type), runtime_.tariffs().Prepaids(),
                         desk::OperatorMay(runtime_, operators::Right::AutoCalculate),
                         parentWidget());
    // One PC's dialog is captioned with its host; several PCs share the translated MultiLogin
    // caption.
    dialog.setCaptionFor(clients.size() == 1 ? clients.front()->Host()
                                             : lang::Translate(desk::timetexts::MultiLogin));
    desk::TimeAnswer answer;
    // atPrePaid always shows the dialog. For example, quickPrepaid(atPrePaid, 30) opens it with 30
    // filled in, while quickPrepaid(atAnonLimited, 30) skips it and logs in for 30 minutes at the
    // form's pricing type.
    if (showDialog || type == net::atPrePaid) {
        // A prepaid sale is always seen by the operator: the quick minutes arrive priced.
        if (!showDialog)
            dialog.setMinutes(minutes);
        if (!exec(dialog))
            return;
        answer = dialog.answer();
    } else {
        answer.minutes = minutes;
        answer.pricingType = desk::prepaidForm(runtime_, type).FPricingType;
    }
    // An answer of zero minutes logs no PC in.
    if (answer.minutes > 0)
        attempt([&] { desk::AdvPrepaidLogin(runtime_, clients, type, answer); });
}

void DeskCommands::quickPrepaid(net::TAccountType accountType, int minutes) {
    // atPrePaid needs the Prepaid right and every other type needs PlayAndPay. Minutes of 0 ask
    // through the dialog.
    if (may(accountType == net::atPrePaid ? Prepaid : PlayAndPay))
        prepaidLogin(window_.selectedClients(), accountType, minutes == 0, minutes);
}

void DeskCommands::limitTime(const QList<TVornClient*>& clients, int type) {
    if (!clients.isEmpty() && may(LimitTime))
        addSessionTime(*clients.front(), type, true, 0);
}

void DeskCommands::customLogin(const sessions::CustomTariff& tariff, bool prepaid) {
    // Custom logins act on the hub's single selected PC. Play and Pay starts at once with no
    // dialog; Prepaid first asks for the time.
    TVornClient* client = runtime_.hub().VornClients().Selected();
    if (!client)
        return;
    if (!prepaid) {
        attempt([&] { desk::CustomPlayPayLogin(runtime_, *client, tariff); });
        return;
    }
    PrepaidDialog dialog(desk::prepaidForm(runtime_, tariff), runtime_.tariffs().Prepaids(),
                         desk::OperatorMay(runtime_, operators::Right::AutoCalculate),
                         parentWidget());
    dialog.setCaptionFor(client->Host());
    // The PC may have changed state while the dialog was open, so the login runs only if it is
    // still free and the answer has time.
    if (exec(dialog) && dialog.answer().minutes > 0 && client->Status() == csFree)
        attempt([&] { desk::CustomPrepaidLogin(runtime_, *client, tariff, dialog.answer()); });
}

void DeskCommands::QuickTime(TVornClient& client, int minutes) {
    const bool playAndPay = window_.sidePanel().playAndPay();
    // When QuickTimeAction names no action, no right is checked.
    if (const auto action = desk::QuickTimeAction(client, playAndPay); action && !may(*action))
        return;
    desk::QuickTimeOutcome outcome = desk::QuickTimeOutcome::Nothing;
    if (!attempt([&] { outcome = desk::QuickTime(runtime_, client, minutes, playAndPay); }))
        return;
    switch (outcome) {
    // Both dialog outcomes pass showDialog false. For atPrePaid the prepaid dialog still opens
    // with the minutes filled in, and the add-time dialog is filled the same way unless the PC is
    // on atAnonLimited, which gets the time directly.
    case desk::QuickTimeOutcome::ShowPrepaidDialog:
        prepaidLogin({&client}, net::atPrePaid, false, minutes);
        break;
    case desk::QuickTimeOutcome::ShowAddTimeDialog:
        addSessionTime(client, 0, false, minutes);
        break;
    case desk::QuickTimeOutcome::Nothing:
    case desk::QuickTimeOutcome::Done:
        break;
    }
}

void DeskCommands::requestForLogin(TVornClient* client, int minutes) {
    // Calls are dropped when the server's IgnoreRequest setting is on, and while a window for that
    // host is open, so each host has at most one open request.
    if (!client || runtime_.settingsStore().server().IgnoreRequest ||
        requests_->window(client->Host()))
        return;
    // There is no sound library in this build: the system's beep stands for the login sound.
    QApplication::beep();
    // The request window opens 25 pixels right of and below the main window's top-left corner.
    requests_->open(client->Host(), client->Ip(), client->Icon(), minutes,
                    window_.frameGeometry().topLeft() + QPoint(25, 25));
}

void DeskCommands::answerCall(const QString& host, int minutes) {
    TVornClient* client = runtime_.hub().VornClients().GetFromHost(host);
    // The PC is looked up again by host, because the call window outlives any state it was opened
    // with.
    if (!client || client->Status() != csFree)
        return; // the PC moved on while the call was open
    const CallAnswer answer = callAnswer(client->Icon(), minutes);
    // The right is checked again at answer time, since the operator may have changed while the
    // window was open.
    if (!may(callAction(answer)))
        return;
    switch (answer) {
    case CallAnswer::Relogin:
        client->ReLogin(true);
        break;
    case CallAnswer::TimedLogin:
        // With showDialog false and atAnonLimited, no dialog opens: the called minutes are used as
        // they are, and zero minutes logs nothing in.
        prepaidLogin({client}, net::atAnonLimited, false, minutes);
        break;
    case CallAnswer::OpenLogin:
        login({client}, net::atAnonymous);
        break;
    }
}

// ---- time -----------------------------------------------------------------------------------

void DeskCommands::addSessionTime(TVornClient& client, int type, bool showDialog, int minutes) {
    // A quick add on a Play and Pay session adds the minutes directly, with no form or dialog.
    if (!showDialog && client.AccountType() == net::atAnonLimited) {
        attempt([&] { desk::AddSessionTimeDirect(client, minutes); });
        return;
    }
    // When the desk says no dialog is needed for this PC and type, nothing more happens.
    if (!desk::AddTimeNeedsDialog(client, type))
        return;
    AddTimeDialog dialog(desk::addTimeForm(runtime_, client, type, showDialog),
                         runtime_.tariffs().Prepaids(), client.User(), prompt_.error,
                         parentWidget());
    if (!showDialog)
        dialog.setMinutes(minutes);
    if (!exec(dialog))
        return;
    // The limit buttons are disabled only after the time was added.
    if (attempt([&] { desk::AddSessionTime(runtime_, client, type, dialog.answer()); }))
        window_.sidePanel().disableLimitButtons();
}

void DeskCommands::continueSession(TVornClient& client) {
    if (!desk::CanContinue(client))
        return;
    // Continuing uses the Play and Pay form with no prepaid tariffs and no auto-calculation, and
    // the amount cannot be edited.
    PrepaidDialog dialog(desk::prepaidForm(runtime_, net::atAnonLimited), {}, false,
                         parentWidget());
    dialog.setCaptionFor(client.Host());
    dialog.lockAmount();
    // The PC must still be free when the dialog closes, and the minutes are cast to int for the
    // desk operation.
    if (exec(dialog) && dialog.answer().minutes > 0 && client.Status() == csFree)
        attempt([&] { desk::ContinueSession(runtime_, client, int(dialog.answer().minutes)); });
}

void DeskCommands::convertToUnlimited(TVornClient& client) {
    if (!ask(desk::questions::ConvertToUnlimited))
        return;
    // The limit buttons are disabled before the operation runs, whatever its result; the next
    // refreshTimeControls sets them again.
    window_.sidePanel().disableLimitButtons();
    attempt([&] { desk::ConvertToUnlimited(runtime_, client); });
}

void DeskCommands::changeStartTime(TVornClient& client) {
    // Only a running session that is not a member's can have its start time changed.
    if (client.Status() != csRunning || client.AccountType() == net::atMember)
        return;
    StartTimePicker picker(platform::toQDateTime(client.StartTime()), parentWidget());
    // The status is checked again after the picker, since the session may have ended while it was
    // open.
    if (!exec(picker) || client.Status() != csRunning)
        return;
    // This does not go through attempt: any std::exception is shown as the fixed InvalidDateTime
    // notice, not as the exception's own text.
    try {
        desk::ChangeStartTime(runtime_, client, platform::toTDateTime(picker.chosen()));
    } catch (const std::exception&) {
        prompt_.error(lang::Translate(desk::notices::InvalidDateTime));
    }
}

// ---- moving sessions and money ----------------------------------------------------------------

TVornClient* DeskCommands::pick(const char* caption, const QList<TVornClient*>& candidates,
                                const QString& noneText) {
    // With no candidates the operator is told why, and no picker opens. A cancelled picker also
    // gives null, so callers do nothing.
    if (candidates.isEmpty()) {
        prompt_.inform(lang::Translate(noneText));
        return nullptr;
    }
    PcPicker picker(tx(caption), candidates, parentWidget());
    return exec(picker) ? picker.chosen() : nullptr;
}

void DeskCommands::changePC(TVornClient& client) {
    // Only idle PCs are offered as the new seat.
    if (TVornClient* target =
            pick("Change PC", desk::IdleClients(runtime_), desk::notices::NoIdleClients))
        attempt([&] { desk::ChangePC(runtime_, client, *target); });
}

void DeskCommands::dropOnto(TVornClient& from, TVornClient& to) {
    // A non-empty reason means the drop is refused, and the reason is shown as it is.
    if (const QString why = changePcDropRefusal(from, to); !why.isEmpty()) {
        prompt_.error(why);
        return;
    }
    // The question is translated, the host names stay as they are.
    const QString question = lang::Translate(ChangePcQuestion) + QStringLiteral("\n\n") +
                             from.Host() + QStringLiteral(" -> ") + to.Host();
    // prompt_.ask is called directly because the question is already translated; ask would also
    // pass the host names through the translation.
    if (prompt_.ask(question))
        attempt([&] { desk::ChangePC(runtime_, from, to); });
}

void DeskCommands::transferPayment(TVornClient& client) {
    // The candidates are the desk's online clients, given the source PC.
    if (TVornClient* target = pick("Transfer Payment", desk::OnlineClients(runtime_, &client),
                                   desk::notices::NoOnlineClients))
        attempt([&] { desk::TransferPayment(runtime_, client, *target); });
}

void DeskCommands::switchClients(const QList<TVornClient*>& clients) {
    // Exactly two selected PCs are needed, both with running sessions; otherwise nothing happens
    // and no message is shown.
    if (clients.size() != 2 || clients[0]->Status() != csRunning ||
        clients[1]->Status() != csRunning)
        return;
    // The question's first line is translated, the two host names stay as they are.
    QString question = desk::questions::switchClients(clients[0]->Host(), clients[1]->Host());
    // Only the untranslated first line is swapped for its translation, so the host names under it
    // stay unchanged.
    question.replace(desk::questions::SwitchClients,
                     lang::Translate(desk::questions::SwitchClients));
    if (prompt_.ask(question))
        attempt([&] { desk::SwitchClients(runtime_, *clients[0], *clients[1]); });
}

// ---- payment --------------------------------------------------------------------------------

void DeskCommands::paymentFlow(TVornClient& client) {
    desk::PaymentDesk desk = desk::paymentDesk(runtime_);
    desk::PaymentDue due;
    // If the desk refuses to start the payment, the function returns and no dialog opens.
    if (!attempt([&] { due = desk::beginPayment(desk, client); }))
        return;
    const auto& settings = runtime_.settingsStore().server();
    // The dialog's options come from the server settings, plus whether the operator holds the
    // PrintReceipt right and today's date from the runtime clock.
    PaymentOptions options;
    options.vatPercent = settings.VatValue;
    options.printReceipt = settings.AutoPrint;
    options.receiptAllowed = desk::OperatorMay(runtime_, operators::Right::PrintReceipt);
    options.reboot = settings.RebootOn;
    options.shutdown = settings.ShutDownOn;
    options.today = platform::dateToStr(runtime_.clock().now());
    PaymentDialog dialog(client, due, runtime_.hub().Currency(), options, parentWidget());
    // The receipt prints only when finishing succeeded and the dialog's receipt box is checked.
    if (exec(dialog)) {
        desk::PaymentResult result;
        if (attempt([&] {
                result = desk::finishPayment(desk, client, due, dialog.collected(), dialog.after());
            }) &&
            dialog.printReceipt().isChecked())
            printReceipt(result);
    }
    // Reached after both OK and cancel, so the desk learns that the dialog has closed either way.
    desk::paymentDialogClosed(client);
}

void DeskCommands::printReceipt(const desk::PaymentResult& result) {
    QString error;
    // Only a Failed result shows an error, with the text the printer filled in.
    if (ui::printReceipt(runtime_, result.records.usage, result.cafeteriaLines, &error) ==
        ReceiptPrint::Failed)
        prompt_.error(error);
}

} // namespace lanora::ui
