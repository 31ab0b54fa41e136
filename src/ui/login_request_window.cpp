/*
 * Shows one window per host that asks the operator to answer a PC's login request; LoginRequests
 * keeps track of these windows. A window's button emits pressed with the host and minutes, then
 * closes the window, which deletes itself. LoginRequests passes that to its answer callback. The
 * allowed callback decides, per host and minutes, whether the button may be pressed, and recheck
 * applies it again to every open window.
 */
#include "ui/login_request_window.h"

#include "lang/translation_table.h"
#include "ui/pc_icons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanora::ui {

using enum sessions::TClientIcon;

namespace {

using lang::tx;

} // namespace

CallAnswer callAnswer(sessions::TClientIcon icon, int minutes) {
    if (icon == icHeld) // a held session the PC can take up again
        return CallAnswer::Relogin;
    // A positive count is a timed request: 30 gives TimedLogin, while 0 or less gives OpenLogin.
    return minutes > 0 ? CallAnswer::TimedLogin : CallAnswer::OpenLogin;
}

desk::ClientAction callAction(CallAnswer answer) {
    switch (answer) {
    case CallAnswer::Relogin:
        return desk::ClientAction::Relogin;
    case CallAnswer::TimedLogin:
        return desk::ClientAction::PlayAndPay;
    case CallAnswer::OpenLogin:
        break;
    }
    // OpenLogin leaves the switch and gets the plain login.
    return desk::ClientAction::Login;
}

LoginRequestWindow::LoginRequestWindow(const QString& host, const QString& ip,
                                       sessions::TClientIcon icon, int minutes, PcIcons& icons)
    : QWidget(nullptr, Qt::Window), host_(host), minutes_(minutes), answerable_(icon != icOwed),
      panel_(new QLabel(this)), time_(new QLabel(this)), button_(new QPushButton(this)) {
    setObjectName(QStringLiteral("_loginRequest"));
    // Because the window deletes itself on close, LoginRequests holds QPointers that turn null
    // once a window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(host);

    auto* header = new QLabel(tx("Login Request"), this);
    QFont big = header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    header->setFont(big);
    panel_->setText(minutes > 0 ? tx("Play and Pay") : tx("Login"));
    panel_->setAlignment(Qt::AlignCenter);
    // With no timed minutes, N/A is shown in place of a time.
    time_->setText(minutes > 0 ? QStringLiteral(":   %1").arg(minutes) : QStringLiteral(":   N/A"));
    auto* picture = new QLabel(this);
    // The picture is always the pending-login icon, whatever the session's own icon is.
    picture->setPixmap(icons.pixmap(icLoginPending, PcIcons::LargeSize));

    button_->setText(icon == icHeld ? tx("Relogin") : tx("Login"));
    button_->setEnabled(answerable_);
    button_->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(tx("Time"), time_);
    fields->addRow(tx("Host"), new QLabel(QStringLiteral(":   ") + host, this));
    fields->addRow(tx("IP"), new QLabel(QStringLiteral(":   ") + ip, this));
    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(panel_);
    layout->addLayout(body);
    layout->addWidget(button_);

    connect(button_, &QPushButton::clicked, this, [this] {
        // Host and minutes come from the window's stored copies, so the answer carries what the
        // request showed.
        Q_EMIT pressed(host_, minutes_);
        close();
    });
}

void LoginRequestWindow::allowAnswer(bool allowed) {
    // Both must hold: the session is answerable and the desk allows it.
    button_->setEnabled(answerable_ && allowed);
}

LoginRequests::LoginRequests(std::function<void(const QString&, int)> answer, Allowed allowed)
    : answer_(std::move(answer)), allowed_(std::move(allowed)),
      icons_(std::make_unique<PcIcons>()) {}

LoginRequests::~LoginRequests() {
    // Calls still on the screen go with the desk that answers them.
    for (const QPointer<LoginRequestWindow>& w : std::as_const(open_))
        delete w.data();
}

LoginRequestWindow* LoginRequests::window(const QString& host) const {
    // An unknown host, or a window already closed, gives null.
    return open_.value(host).data();
}

void LoginRequests::recheck() {
    for (const QPointer<LoginRequestWindow>& w : std::as_const(open_))
        if (w)
            w->allowAnswer(!allowed_ || allowed_(w->host(), w->minutes()));
}

LoginRequestWindow* LoginRequests::open(const QString& host, const QString& ip,
                                        sessions::TClientIcon icon, int minutes, const QPoint& at) {
    // One window per host. A second request while that host's window is open gives null; a closed
    // window's entry is replaced by insert.
    if (window(host))
        return nullptr;
    auto* w = new LoginRequestWindow(host, ip, icon, minutes, *icons_);
    connect(w, &LoginRequestWindow::pressed, this,
            [this](const QString& h, int m) { answer_(h, m); });
    open_.insert(host, w);
    w->allowAnswer(!allowed_ || allowed_(host, minutes));
    w->move(at);
    w->show();
    return w;
}

} // namespace lanora::ui
