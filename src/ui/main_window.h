#pragma once

#include "desk/error_log.h"
#include "desk/menu_rules.h"
#include "operators/cashier_store.h"
#include "platform/clock.h"
#include "ui/cafe/orders_page.h"
#include "ui/client_commands.h"
#include "ui/members/members_page.h"
#include "ui/monitor_icon_view.h"
#include "ui/monitor_model.h"
#include "ui/monitor_positions.h"
#include "ui/operator_prompts.h"
#include "ui/operator_rights.h"
#include "ui/orders/order_desk.h"
#include "ui/remote/remote_menus.h"
#include "ui/reports/report_menu_item.h"
#include "ui/side_panel.h"
#include "ui/sync/sync_page.h"
#include "ui/system_log_page.h"
#include "ui/timers/timers_page.h"
#include "ui/tray_icon.h"

#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <functional>
#include <memory>

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

class CountdownBar;
class PrintRequests;
class ShortcutsPage;
class TicketSales;

// The front desk: the monitoring view of every client PC with its context menu and tool
// bar, the selected PC's side panel, the status bar and the window's timers. The server
// behind it is a started ServerRuntime; closing the window is its one shutdown path.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int StatusPanelCount = 8;
    static constexpr int SecondMs = 1000;

    explicit MainWindow(desk::ServerRuntime& runtime, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where client commands go; by default each reports that it is not available yet.
    void setCommands(ClientCommands& commands) { commands_ = &commands; }
    // What dropping one PC's row onto another does; by default it says that it is not
    // available.
    void setDropHandler(
        std::function<void(sessions::TVornClient& from, sessions::TVornClient& to)> drop) {
        drop_ = std::move(drop);
    }
    // Asks a yes/no question titled "Confirm"; by default a message box.
    void setPrompt(std::function<bool(const QString&)> ask) { ask_ = std::move(ask); }
    // The error and information boxes; by default message boxes.
    void setMessages(OperatorPrompts messages) { messages_ = std::move(messages); }
    // The login dialog that "Change Operator..." opens; by default "Operator Login".
    void setLoginDialog(std::function<operators::LoginResult()> ask) { login_ = std::move(ask); }
    // The member the Members page shows, for the function keys that add time to members.
    void setCurrentMember(std::function<QString()> member);
    // The error window of the program's error handling; by default the dialog.
    void setErrorWindow(desk::ErrorHandler::ErrorWindow window) {
        errors_.setErrorWindow(std::move(window));
    }

    // Installs the operator who logged in (the administrator when login is not required).
    void SetCashier(const QString& szCashier, bool IsAdmin);
    // "Change Operator...": three tries; after the third failure the server shuts down.
    void ChangeOperator();
    // Shows and hides menus, pages and buttons for the installed operator.
    void ApplyOperatorRights();
    const operators::TCashier* currentCashier() const { return cashier_.get(); }
    // After the options: the installed operator follows a rename of the account (the
    // administrator renamed on the "Administrator" tab keeps running the desk).
    void followRenamedOperator();

    // The language dialog's choice: the window goes back to the base texts and forward to
    // the new language. False when the language could not be loaded.
    bool switchLanguage(const QString& fileName);

    // The tray: hide the window to it, show the window again from it.
    void hideToTray();
    void showFromTray();
    bool hiddenToTray() const { return hiddenToTray_; }
    TrayIcon& tray() { return *tray_; }

    desk::ErrorHandler& errors() { return errors_; }
    QTabWidget& pages() { return *pages_; }
    QWidget& monitoringPage() { return *monitoringPage_; }
    SystemLogPage& systemLogPage() { return *logPage_; }
    ShortcutsPage& shortcutsPage() { return *shortcutsPage_; }
    MembersPage& membersPage() { return *membersPage_; }
    OrdersPage& ordersPage() { return *ordersPage_; }
    SyncPage& syncPage() { return *syncPage_; }
    // "Tools" > "Cafeteria..." and the tool button: the catalogue editor.
    QAction* cafeteriaMenuAction() const { return cafeteriaMenu_; }
    QAction* cafeteriaToolAction() const { return cafeteriaButton_; }
    // "Tools" > "Cash..." and the tool button: the cash book.
    QAction* cashMenuAction() const { return cashMenu_; }
    QAction* cashToolAction() const { return cashButton_; }
    TimersPage& timersPage() { return *timersPage_; }
    QAction* fullReportingMenu() const { return controls_.fullReporting; }
    QAction* limitedReportingMenu() const { return controls_.limitedReporting; }
    QAction* optionsAction() const { return optionsAction_; }
    QAction* changeOperatorAction() const { return changeOperatorAction_; }

    MonitorModel& model() { return *model_; }
    QTableView& detailsView() { return *details_; }
    MonitorIconView& iconView() { return *icons_; }
    SidePanel& sidePanel() { return *side_; }
    // The "Time", "Orders" and "Queue" tabs beside the monitoring view.
    QTabWidget& sideTabs() { return *sideTabs_; }
    OrderDesk& orderDesk() { return *orderDesk_; }
    QMenu& clientMenu() { return *menu_; }
    // The monitoring page's bar of the shutdown by time.
    CountdownBar& countdownBar() { return *countdownBar_; }
    // The tools menu's "Shutdown Clients by Time".
    QAction* shutdownByTimeAction() const { return shutdownByTime_; }
    // "Ticket" and F1 to F12.
    TicketSales& ticketSales() { return *tickets_; }
    QAction* ticketMenuAction() const { return ticketMenu_; }
    QAction* ticketToolAction() const { return ticketButton_; }
    QShortcut* ticketKey(int index) const { return ticketKeys_.at(size_t(index)); }
    QAction* menuAction(desk::ClientAction a) const { return menuActions_[size_t(a)]; }
    QAction* toolAction(desk::ClientAction a) const { return toolActions_[size_t(a)]; }
    QString statusPanel(int panel) const { return panels_[size_t(panel)]->text(); }
    QString statusPanelHint(int panel) const { return panels_[size_t(panel)]->toolTip(); }
    // What the status bar says about print monitoring; empty while it works or is off.
    QString printProblem() const {
        return printProblem_->isHidden() ? QString() : printProblem_->text();
    }
    // What the status bar says about the database; empty while it is reachable.
    QString databaseProblem() const {
        return databaseProblem_->isHidden() ? QString() : databaseProblem_->text();
    }
    PrintRequests& printRequests() { return *printRequests_; }
    bool shuttingDown() const { return FExit; }

    QList<sessions::TVornClient*> selectedClients() const;
    void selectRows(const QList<int>& rows);

    // Status panels 2-5: the client counts; panel 7: the PCs that speak another key.
    void WriteStatus();
    // Arranges the monitoring view as `AutoArrange` says: in list order, or placed freely.
    void cServerAutoArrange();
    // Prepares the context menu for the current selection (what opening it does).
    void PopupMenu1Popup();
    // The timers' work, callable on their own.
    void secondTick();
    void clockTick();
    // The one shutdown path; runs once.
    void ShutdownServer();

    // What the settings of the window's own parts say now: the minute buttons and quick login
    // items (b1..b9), the tray icon and the clock. Bound to the settings' changes, so that the
    // options and the control channel take effect at once.
    void applyQuickTimes();
    void applyTrayIcon();
    void applyClock();

Q_SIGNALS:
    // Another operator is installed (or the installed one was renamed): what depends on the
    // rights must be asked again.
    void operatorChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Drags and drops on the monitoring view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    void buildPages();
    void buildMenus();
    void buildMainMenu();
    void showOptions();
    void chooseLanguage();
    void editCatalogue();
    void openReport(const ReportMenuItem& item);
    void openCashBook();
    void log(const QString& type, const QString& description);
    void buildToolBar();
    void buildStatusBar();
    void watchDatabase();
    void watchPrinting();
    void buildTicketKeys();
    bool mayUse(operators::Right right) const;
    void writeAddress();
    void writeOtherKey();
    void connectHub();
    void applyViewSettings();
    void clientAdded();
    // What a drop of a drag from the monitoring view at a point of a view would do.
    struct DropPlan {
        enum Kind { Refused, MoveIcons, ChangePC } kind = Refused;
        QList<sessions::TVornClient*> dragged;
        sessions::TVornClient* target = nullptr;
        QString why; // of a refusal, when there is something to say
    };
    DropPlan planDrop(QAbstractItemView& view, QPoint at, const QMimeData* data) const;
    void dropped(QAbstractItemView& view, QPoint at, const QMimeData* data);
    void updateToolBar();
    void selectionChanged();
    void reselectHubSelection();
    void columnClicked(int column);
    void doubleClicked();
    void run(desk::ClientAction action);
    // What a remote command's sub-menu item runs: the choice on the selected PCs.
    ChooseRemote chooseRemote();
    QMenu* addQuickPrepaidMenu(QMenu& parent, net::TAccountType accountType,
                               const QString& caption);
    void fillQuickPrepaidMenu(QMenu& menu, net::TAccountType accountType);
    void fillCustomLoginMenus();
    const operators::TCashier* cashier() const { return cashier_.get(); }

    desk::ServerRuntime& runtime_;
    platform::SystemClock clock_;
    std::unique_ptr<operators::TCashier> cashier_;
    std::unique_ptr<MonitorModel> model_;
    UnavailableCommands unavailable_;
    ClientCommands* commands_;
    std::function<bool(const QString&)> ask_;
    OperatorPrompts messages_;
    std::function<operators::LoginResult()> login_;
    desk::ErrorHandler errors_;
    MonitorPositions positions_;
    std::function<void(sessions::TVornClient&, sessions::TVornClient&)> drop_;
    bool operatorLoggedIn_ = false; // a SetCashier has run: the next one logs the logout

    QTabWidget* pages_ = nullptr;
    QWidget* monitoringPage_ = nullptr;
    SystemLogPage* logPage_ = nullptr;
    ShortcutsPage* shortcutsPage_ = nullptr;
    MembersPage* membersPage_ = nullptr;
    OrdersPage* ordersPage_ = nullptr;
    SyncPage* syncPage_ = nullptr;
    QAction* cafeteriaMenu_ = nullptr;
    QAction* cafeteriaButton_ = nullptr;
    QAction* cashMenu_ = nullptr;
    QAction* cashButton_ = nullptr;
    TimersPage* timersPage_ = nullptr;
    OperatorControls controls_;
    QAction* optionsAction_ = nullptr;
    QAction* changeOperatorAction_ = nullptr;
    QAction* iconicAction_ = nullptr;
    QAction* detailedAction_ = nullptr;
    TrayIcon* tray_ = nullptr;
    bool hiddenToTray_ = false;
    QStackedWidget* stack_ = nullptr;
    QTableView* details_ = nullptr;
    MonitorIconView* icons_ = nullptr;
    SidePanel* side_ = nullptr;
    QTabWidget* sideTabs_ = nullptr;
    OrderDesk* orderDesk_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* customPlayPay_ = nullptr; // "Custom Login" -> "Play and Pay" -> a tariff
    QMenu* customPrepaid_ = nullptr; // "Custom Login" -> "Prepaid" -> a tariff
    QMenu* quickPrepaid_ = nullptr;  // "Prepaid" -> "Login", b1..b9
    QMenu* quickPlayPay_ = nullptr;  // "Play and Pay" -> "Login", b1..b9
    QToolBar* clientBar_ = nullptr;
    QList<QAction*> selectedItems_; // the sub-menus' "Selected" items
    CountdownBar* countdownBar_ = nullptr;
    QAction* shutdownByTime_ = nullptr;
    TicketSales* tickets_ = nullptr;
    PrintRequests* printRequests_ = nullptr;
    QLabel* printProblem_ = nullptr;    // shown while print monitoring cannot watch its printer
    QLabel* databaseProblem_ = nullptr; // shown while the database cannot be reached
    QAction* ticketMenu_ = nullptr;
    QAction* ticketButton_ = nullptr;
    std::array<QShortcut*, 12> ticketKeys_{};
    using ActionTable = std::array<QAction*, size_t(desk::ClientAction::Count)>;
    ActionTable menuActions_{};
    ActionTable toolActions_{};
    std::array<QLabel*, StatusPanelCount> panels_{};
    QTimer secondTimer_; // tmrSecond
    QTimer clockTimer_;  // Timer2
    bool FExit = false;
};

} // namespace lanora::ui
