/*
 * Runs the operator desk's main window. It shows the PCs in a details table and an icon view that
 * share one model and one selection model, and builds the side panel, the pages, the PC context
 * menu from Layout, the main menus, the client toolbar and the status panels. The constructor's
 * build steps depend on one another's widgets, so their order matters. Hub and client-event
 * signals feed the model, the side panel and the toolbar. The current cashier_ decides what may be
 * run, where no cashier counts as full rights. FExit marks shutdown: the timers, closeEvent and
 * ShutdownServer all test it, so the server stops only once.
 */
#include "ui/main_window.h"

#include "desk/client_events.h"
#include "desk/database_watch.h"
#include "desk/operator_startup.h"
#include "desk/print_desk.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "net/client_data.h"
#include "operators/cashier.h"
#include "operators/operator_texts.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "ui/cafe/cafe_editor.h"
#include "ui/error_window.h"
#include "ui/language_dialog.h"
#include "ui/members/member_debts_window.h"
#include "ui/operator_login_dialog.h"
#include "ui/options_dialog.h"
#include "ui/pc_icons.h"
#include "ui/printing/print_request_dialog.h"
#include "ui/remote/countdown_bar.h"
#include "ui/remote/remote_menus.h"
#include "ui/reports/cash_book_dialog.h"
#include "ui/reports/report_window.h"
#include "ui/reports/summary_window.h"
#include "ui/restrictions/server_restrictions_dialog.h"
#include "ui/restrictions/this_desktop.h"
#include "ui/server_status_window.h"
#include "ui/shortcuts/shortcuts_page.h"
#include "ui/tickets/ticket_sales.h"
#include "ui/time_format.h"
#include "ui/translate_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lanora::ui {

using desk::ClientAction;
using enum desk::ClientAction;
using sessions::TVornClient;

namespace {

using lang::tx;

// The context menu's layout: an item, or a sub-menu with its items.
struct MenuNode {
    // The item's own action. For an entry with children it is the action of the sub-menu that
    // holds them.
    ClientAction action;
    // Empty for a plain item. Prepaid and PlayAndPay are still built as sub-menus, by buildMenus,
    // from the quick-time settings.
    std::initializer_list<ClientAction> children;
};

// The context menu in the order shown. menuActions_ is indexed by the action's value, so an action
// listed twice here would keep only its last QAction.
const MenuNode Layout[] = {
    {Wakeup, {}},
    {Login, {}},
    {Prepaid, {}},
    {PlayAndPay, {}},
    {Other, {Game, CustomLogin, AllNetwork, AdminLogin}},
    {Logout, {}},
    {Payment, {}},
    {Relogin, {}},
    {Continue, {}},
    {Time, {AddTime, LimitTime, ConvertToUnlimited, PauseTime, ResumeTime, ChangeStartTime}},
    {ChangePC, {}},
    {SwitchClients, {}},
    {CancelPayment, {}},
    {TransferPayment, {}},
    {AddToMemberDebt, {}},
    {Advanced, {ScreenCapture, ApplicationList,   TerminateActiveApp, InstalledPrograms,
                Restrictions,  SocketInfo,        VisitedWebsites,    VolumeControl,
                Browse,        RemoteManagement,  SendMessage,        ForwardUrl,
                SendFile,      SystemInfo,        UsbProtection,      SendCommand,
                SendBat,       TimefreezeControl, DeepFreezeControl,  ShadowDefenderControl,
                Update}},
    {Control,
     {CloseClient, RebootClient, LogoffClient, ShutdownClient, ChangeAdminInformation,
      ChangeServerClientPassword, ShutdownClientsByTime}},
    {RemoveFromList, {}},
};

// The client bar's buttons in order. SendFile and Security become drop-downs. Security is on the
// bar only and has no place in Layout.
constexpr ClientAction ToolBarButtons[] = {
    Login,        Logout,           Payment,         PauseTime,   ResumeTime, Relogin,
    ChangePC,     ScreenCapture,    ApplicationList, SendMessage, SendFile,   InstalledPrograms,
    Browse,       RemoteManagement, SendCommand,     SendBat,     Wakeup,     CloseClient,
    RebootClient, ShutdownClient,   Security,
};

} // namespace

// unavailable_ shows its text for five seconds in the status bar, and commands_ gets its address
// to report with. cashier_ is looked up by the runtime's operator name and may be null when that
// account is not found.
MainWindow::MainWindow(desk::ServerRuntime& runtime, QWidget* parent)
    : QMainWindow(parent), runtime_(runtime),
      cashier_(runtime.cashiers().GetCashier(runtime.operatorName())),
      model_(std::make_unique<MonitorModel>(runtime.hub().VornClients(), runtime.hub().Currency())),
      unavailable_([this](const QString& text) { statusBar()->showMessage(text, 5000); }),
      commands_(&unavailable_), messages_(messageBoxPrompts(this)), errors_(runtime.home(), clock_),
      positions_(runtime.home().file(platform::files::MonitorsIni)) {
    // Until an operator logs in through SetCashier, the window works for the runtime's one.
    if (cashier_)
        cashier_->SetAuth();
    // A modal Yes/No question that is true only for Yes. closeEvent asks it before shutting down.
    ask_ = [this](const QString& question) {
        return QMessageBox::question(this, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The login prompt that ChangeOperator gives to askLoginThreeTimes.
    login_ = [this] { return askOperatorLogin(runtime_.cashiers(), true, this); };
    // Dropping one PC on another runs ChangePC on the dragged PC through unavailable_. The target
    // is not passed on.
    drop_ = [this](TVornClient& from, TVornClient&) { unavailable_.run(ChangePC, {&from}); };
    auto& store = runtime_.settingsStore();
    // The "no error" choice is read from the view settings on each call, and a change is saved at
    // once.
    errors_.setNoError([&store] { return store.view().NoError; },
                       [&store](bool noError) {
                           store.view().NoError = noError;
                           store.SaveViewSettings();
                       });
    // errors_ learns of shutdown through FExit, which ShutdownServer sets.
    errors_.setShuttingDown([this] { return FExit; });
    errors_.setErrorWindow([this](const QString& file, const QString& block) {
        return ErrorWindow::ask(file, block, this);
    });
    // Loaded before the build steps below, since they read view() for their initial states.
    store.LoadViewSettings();

    setWindowTitle(QStringLiteral("Lanora Server"));
    setWindowIcon(programIcon());
    resize(1200, 700);
    // The ticket seller asks rights through mayUse, so with no cashier every right is granted.
    tickets_ = new TicketSales(runtime_, this);
    tickets_->setRights([this](operators::Right right) { return mayUse(right); });
    // A sale stays in the status bar for thirty seconds.
    connect(tickets_, &TicketSales::sold, this,
            [this](const QString& what) { statusBar()->showMessage(what, 30000); });
    // The order of these steps matters. buildViews makes side_, icons_, details_ and stack_.
    // buildPages makes syncPage_ and shortcutsPage_, and buildMenus makes quickPrepaid_ and
    // quickPlayPay_. buildToolBar makes clientBar_ and ticketButton_. applyViewSettings,
    // applyQuickTimes and ApplyOperatorRights use all of these, so they come after.
    buildViews();
    buildPages();
    buildMenus();
    buildMainMenu();
    buildToolBar();
    buildStatusBar();
    watchPrinting();
    watchDatabase();
    buildTicketKeys();
    applyViewSettings();
    connectHub();
    // The tray icon's callbacks hide, show and report hiddenToTray_, so the tray and the window
    // keep one flag.
    tray_ = new TrayIcon([this] { hideToTray(); }, [this] { showFromTray(); },
                         [this] { return hiddenToTray_; }, this);
    tray_->icon().setIcon(windowIcon());
    // The icon needs the TrayIcon setting or the hidden state before it is shown.
    applyTrayIcon();
    // Gives the side panel its quick-time buttons. The two quick menus were already filled once
    // while buildMenus made them.
    applyQuickTimes();
    // Runs after buildToolBar, so ticketButton_ exists and is hidden or shown along with the Tools
    // menu item.
    ApplyOperatorRights();

    // secondTimer_ drives secondTick: repainting due rows, the other-key panel and the selected
    // PC's times.
    secondTimer_.setInterval(SecondMs);
    connect(&secondTimer_, &QTimer::timeout, this, &MainWindow::secondTick);
    secondTimer_.start();
    // Only connected here. applyClock starts the timer only while ShowClock is set.
    clockTimer_.setInterval(SecondMs);
    connect(&clockTimer_, &QTimer::timeout, this, &MainWindow::clockTick);
    applyClock();
    // These hooks capture this. The destructor clears them, because the settings store belongs to
    // the runtime, which the window only refers to.
    settings::SettingsHooks& hooks = store.hooks();
    hooks.quickTimesChanged = [this] { applyQuickTimes(); };
    hooks.trayIconChanged = [this] { applyTrayIcon(); };
    hooks.clockChanged = [this] { applyClock(); };
    // Fills the count, address and other-key panels before any hub event arrives.
    WriteStatus();
    updateToolBar();
}

// Clears the settings hooks first, so a later settings change calls nothing of this window.
MainWindow::~MainWindow() {
    settings::SettingsHooks& hooks = runtime_.settingsStore().hooks();
    hooks.quickTimesChanged = {};
    hooks.trayIconChanged = {};
    hooks.clockChanged = {};
    // The views ask the model while they go; let them go first.
    delete centralWidget();
}

// Refills the side panel and both quick menus from QuickTimeButtons. It runs at start and whenever
// the settings report a change.
void MainWindow::applyQuickTimes() {
    side_->setQuickTimes(runtime_.settingsStore().view().QuickTimeButtons);
    fillQuickPrepaidMenu(*quickPrepaid_, net::atPrePaid);
    fillQuickPrepaidMenu(*quickPlayPay_, net::atAnonLimited);
}

// Example: with TrayIcon off and the window hidden to the tray, the icon stays visible. Once the
// window is shown again, the icon goes.
void MainWindow::applyTrayIcon() {
    // A window hidden to the tray is found again only there.
    tray_->icon().setVisible(runtime_.settingsStore().view().TrayIcon || hiddenToTray_);
}

// Panel 6 is the clock. Ticking once at once avoids a blank second after the clock is switched on,
// and switching it off empties the panel.
void MainWindow::applyClock() {
    if (runtime_.settingsStore().view().ShowClock) {
        clockTick();
        clockTimer_.start();
    } else {
        clockTimer_.stop();
        panels_[6]->clear();
    }
}

// Builds the monitoring page. The side tabs sit on the left of a splitter, and a stack on the
// right holds the details table and the icon view over the same model. The countdown bar sits
// above both.
void MainWindow::buildViews() {
    auto* splitter = new QSplitter(this);
    sideTabs_ = new QTabWidget(splitter);
    side_ = new SidePanel(runtime_.hub().Currency(), sideTabs_);
    sideTabs_->addTab(side_, tx("Time"));
    orderDesk_ = new OrderDesk(runtime_, *sideTabs_, *model_, *this, [this] { return cashier(); });
    stack_ = new QStackedWidget(splitter);
    details_ = new QTableView(stack_);
    icons_ = new MonitorIconView(positions_, stack_);
    details_->setModel(model_.get());
    icons_->setModel(model_.get());
    // The icon view uses the table's selection model, so a selection made in either view is the
    // same selection. That is why selectedClients and selectionChanged read only details_.
    icons_->setSelectionModel(details_->selectionModel());
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // With nothing selected no menu opens. PopupMenu1Popup sets each item's state for the
        // current selection before the menu is shown.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            if (selectedClients().isEmpty())
                return;
            PopupMenu1Popup();
            menu_->popup(view->viewport()->mapToGlobal(at));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, &MainWindow::doubleClicked);
        // Nothing but PCs of this view can be dropped on it; eventFilter decides where.
        view->setDragEnabled(true);
        // Copy rather than Move, so a finished drag never leads the view to remove the dragged
        // rows from the model.
        view->setDefaultDropAction(Qt::CopyAction);
        view->viewport()->setAcceptDrops(true);
        // The filter on the viewports, not on the views, is where drag events arrive. eventFilter
        // maps each viewport back to its view.
        view->viewport()->installEventFilter(this);
    }
    details_->verticalHeader()->hide();
    // Rows are one font line plus six pixels high.
    details_->verticalHeader()->setDefaultSectionSize(details_->fontMetrics().height() + 6);
    details_->setWordWrap(false);
    // Rows are as many as PCs; the header must not measure them all.
    details_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Only columns with a non-zero width in monitorColumns get one. The others keep the header's
    // default.
    for (int c = 0; c < MonitorColumnCount; ++c)
        if (const int width = monitorColumns()[size_t(c)].width)
            details_->setColumnWidth(c, width);
    details_->horizontalHeader()->setSectionsClickable(true);
    // Clicking a header changes the stored sort and re-sorts the hub's list. The view does not
    // sort by itself.
    connect(details_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MainWindow::columnClicked);
    // Adjust lays the icons out again when the view is resized, and uniform sizes spare measuring
    // every item.
    icons_->setResizeMode(QListView::Adjust);
    icons_->setUniformItemSizes(true);
    icons_->setWordWrap(true);
    stack_->addWidget(details_);
    stack_->addWidget(icons_);
    splitter->addWidget(sideTabs_);
    splitter->addWidget(stack_);
    // Extra width goes to the views, not the side tabs.
    splitter->setStretchFactor(1, 1);
    monitoringPage_ = new QWidget(this);
    auto* page = new QVBoxLayout(monitoringPage_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The shutdown countdown bar spans the page's full width above the splitter.
    countdownBar_ = new CountdownBar(runtime_.shutdownCountdown(), monitoringPage_);
    page->addWidget(countdownBar_);
    page->addWidget(splitter, 1);

    // Because the selection model is shared, this also fires for selections made in the icon view.
    connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::selectionChanged);
    // After the model's rows are reset, the hub's selected PC is selected again if the view has
    // lost its selection.
    connect(model_.get(), &MonitorModel::rowsReset, this, &MainWindow::reselectHubSelection);
}

// Builds the tab pages in the order Monitoring, Timers, Members, Orders, Shortcuts, Sync and
// System Log. The log page is made first but added last. The members, orders and shortcuts pages
// read cashier_ through lambdas, so they always see the current operator, and operatorChanged
// makes them apply its rights.
void MainWindow::buildPages() {
    pages_ = new QTabWidget(this);
    pages_->addTab(monitoringPage_, tx("Monitoring"));
    // The log page reads AutoLog on each use and starts on today's date by the runtime's clock.
    logPage_ = new SystemLogPage(
        runtime_.database(), [this] { return runtime_.settingsStore().server().AutoLog; },
        platform::toQDateTime(runtime_.clock().now()).date(), pages_);
    // The page is translated once here.
    TranslateForm(logPage_);
    membersPage_ = new MembersPage(
        runtime_, [this] { return cashier_.get(); }, pages_);
    connect(this, &MainWindow::operatorChanged, membersPage_, &MembersPage::applyRights);
    // The function keys add a package to the member the page shows, and what they sell (a
    // ticket, a member's minutes) belongs in the grid at once.
    tickets_->setCurrentMember([this] { return membersPage_->currentMember(); });
    // A sale refreshes the members grid, so the sold minutes or ticket are seen at once.
    connect(tickets_, &TicketSales::sold, membersPage_, &MembersPage::refresh);
    timersPage_ = new TimersPage(runtime_, pages_);
    pages_->addTab(timersPage_, tx("Timers"));
    pages_->addTab(membersPage_, tx("Members"));
    ordersPage_ = new OrdersPage(
        runtime_, [this] { return cashier_.get(); }, pages_);
    connect(this, &MainWindow::operatorChanged, ordersPage_, &OrdersPage::applyRights);
    pages_->addTab(ordersPage_, tx("Orders"));
    shortcutsPage_ = new ShortcutsPage(
        runtime_.home().file(platform::files::ShortcutsIni), [this] { return cashier_.get(); },
        pages_);
    connect(this, &MainWindow::operatorChanged, shortcutsPage_, &ShortcutsPage::applyRights);
    pages_->addTab(shortcutsPage_, tx("Shortcuts"));
    syncPage_ = new SyncPage(
        runtime_.syncDesk(), [this] { return runtime_.settingsStore().view().Sync_ShowLog; },
        pages_);
    pages_->addTab(syncPage_, tx("Sync"));
    pages_->addTab(logPage_, tx("System Log"));
    // The tab widget becomes the central widget. The destructor deletes it before the model goes.
    setCentralWidget(pages_);
    controls_.pages = pages_;
    // Maps each window right to its page for the rights code. The Sync page has no entry here.
    controls_.pageWidgets = {{operators::Window::Monitoring, monitoringPage_},
                             {operators::Window::Timers, timersPage_},
                             {operators::Window::Members, membersPage_},
                             {operators::Window::Orders, ordersPage_},
                             {operators::Window::SystemLog, logPage_}};
    controls_.pageWidgets.push_back({operators::Window::Shortcuts, shortcutsPage_});
}

// Builds the PC context menu from Layout and stores each QAction in menuActions_ by action value,
// then adds the File and View menus. Which items are enabled or visible is decided later, per
// pop-up, by PopupMenu1Popup.
void MainWindow::buildMenus() {
    menu_ = new QMenu(this);
    for (const MenuNode& node : Layout) {
        QAction* parentAction;
        // Quick-time sub-menus. Their pointers are kept so that applyQuickTimes can refill them
        // when the settings change.
        if (node.action == Prepaid || node.action == PlayAndPay) {
            QMenu* quick = addQuickPrepaidMenu(
                *menu_, node.action == Prepaid ? net::atPrePaid : net::atAnonLimited,
                tx(actionCaption(node.action)));
            (node.action == Prepaid ? quickPrepaid_ : quickPlayPay_) = quick;
            parentAction = quick->menuAction();
        } else if (node.children.size() == 0) {
            parentAction = menu_->addAction(tx(actionCaption(node.action)));
        } else {
            QMenu* sub = menu_->addMenu(tx(actionCaption(node.action)));
            parentAction = sub->menuAction();
            for (ClientAction child : node.children) {
                // Game becomes its own sub-menu holding GameLogin and GamePrepaid. All three are
                // stored in menuActions_.
                if (child == Game) {
                    QMenu* game = sub->addMenu(tx(actionCaption(Game)));
                    menuActions_[size_t(Game)] = game->menuAction();
                    for (ClientAction g : {GameLogin, GamePrepaid})
                        menuActions_[size_t(g)] = game->addAction(tx(actionCaption(g)));
                    continue;
                }
                // The two limit items call commands_->limitTime directly, with type 1 for Prepaid
                // and 2 for Play and Pay. They are not in menuActions_, so PopupMenu1Popup never
                // changes them.
                if (child == LimitTime) {
                    QMenu* limit = sub->addMenu(tx(actionCaption(LimitTime)));
                    menuActions_[size_t(LimitTime)] = limit->menuAction();
                    for (const auto& [caption, type] :
                         {std::pair{"Prepaid", 1}, {"Play and Pay", 2}})
                        limit->addAction(tx(caption), this, [this, type] {
                            commands_->limitTime(selectedClients(), type);
                        });
                    continue;
                }
                // Both sub-menus start empty. fillCustomLoginMenus fills them from the tariffs on
                // every pop-up.
                if (child == CustomLogin) {
                    QMenu* custom = sub->addMenu(tx(actionCaption(CustomLogin)));
                    menuActions_[size_t(CustomLogin)] = custom->menuAction();
                    customPlayPay_ = custom->addMenu(tx("Play and Pay"));
                    customPrepaid_ = custom->addMenu(tx("Prepaid"));
                    continue;
                }
                // Remote items act through chooseRemote. Items that name the selection go into
                // selectedItems_, whose texts PopupMenu1Popup sets.
                if (node.action == Advanced || node.action == Control) {
                    menuActions_[size_t(child)] =
                        addRemoteItem(*sub, child, chooseRemote(), selectedItems_);
                    continue;
                }
                menuActions_[size_t(child)] = sub->addAction(tx(actionCaption(child)));
            }
        }
        // Stored after its children, under the node's own action.
        menuActions_[size_t(node.action)] = parentAction;
    }
    // Only actions without a sub-menu run anything. Index i is the action's value, so
    // ClientAction(i) gives back the action the item was stored under.
    for (size_t i = 0; i < menuActions_.size(); ++i)
        if (QAction* action = menuActions_[i]; action && !action->menu())
            connect(action, &QAction::triggered, this, [this, i] { run(ClientAction(i)); });

    // Exit goes through close, so closeEvent asks before shutting down.
    QMenu* file = menuBar()->addMenu(tx("File"));
    changeOperatorAction_ =
        file->addAction(tx("Change Operator..."), this, &MainWindow::ChangeOperator);
    file->addSeparator();
    file->addAction(tx("Exit"), this, &QWidget::close);

    QMenu* viewMenu = menuBar()->addMenu(tx("View"));
    // The View menu is registered as a window item for the rights code.
    controls_.windowItems.push_back({operators::Window::View, viewMenu->menuAction()});
    QMenu* monitoring = viewMenu->addMenu(tx("Monitoring"));
    auto& view = runtime_.settingsStore().view();
    // Each toggle writes its setting, saves the view settings and reapplies them all. It refers to
    // the local monitoring menu only while buildMenus runs.
    auto toggle = [&](const char* caption, bool checked, auto apply) {
        QAction* a = monitoring->addAction(tx(caption));
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            apply(on);
            runtime_.settingsStore().SaveViewSettings();
            applyViewSettings();
        });
        return a;
    };
    // Only the action being checked writes ViewStyle. An unchecked action leaves it alone, since
    // the group's other action sets its own value.
    QAction* iconic = toggle("Iconic", view.ViewStyle == 0, [this](bool on) {
        if (on)
            runtime_.settingsStore().view().ViewStyle = 0;
    });
    QAction* detailed = toggle("Detailed", view.ViewStyle == 3, [this](bool on) {
        if (on)
            runtime_.settingsStore().view().ViewStyle = 3;
    });
    // A QActionGroup is exclusive by default, so exactly one of Iconic and Detailed is checked.
    auto* styles = new QActionGroup(this);
    styles->addAction(iconic);
    styles->addAction(detailed);
    iconicAction_ = iconic;
    detailedAction_ = detailed;
    monitoring->addSeparator();
    // The monitoring toolbar's visibility, icon size and grid lines, each saved and applied at
    // once.
    toggle("Toolbar", view.MonitorTool,
           [this](bool on) { runtime_.settingsStore().view().MonitorTool = on; });
    toggle("Use Small Icons", view.SmallIcons,
           [this](bool on) { runtime_.settingsStore().view().SmallIcons = on; });
    toggle("Grid", view.GridLines,
           [this](bool on) { runtime_.settingsStore().view().GridLines = on; });

    // The shortcuts page's own view: large icons or details, with grid lines or not.
    QMenu* shortcuts = viewMenu->addMenu(tx("Shortcuts"));
    // Like toggle, but apply gets the view settings to write into.
    auto shortcutItem = [&](const char* caption, bool checked, auto apply) {
        QAction* a = shortcuts->addAction(tx(caption));
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            apply(runtime_.settingsStore().view(), on);
            runtime_.settingsStore().SaveViewSettings();
            applyViewSettings();
        });
        return a;
    };
    auto* shortcutStyles = new QActionGroup(this);
    // Detailed is checked when ShortcutDetailed is 3, and Iconic for any other value. Example:
    // with ShortcutDetailed 0, Iconic gets (false == false), so it is checked, and Detailed gets
    // (false == true), so it is not.
    for (const auto& [caption, style] : {std::pair{"Iconic", 0}, {"Detailed", 3}})
        shortcutStyles->addAction(shortcutItem(caption,
                                               (view.ShortcutDetailed == 3) == (style == 3),
                                               [style](auto& settings, bool on) {
                                                   if (on)
                                                       settings.ShortcutDetailed = style;
                                               }));
    shortcuts->addSeparator();
    shortcutItem("Grid", view.ShortcutGrid,
                 [](auto& settings, bool on) { settings.ShortcutGrid = on; });
}

// Adds the Tools, Reporting and Help menus and registers their items with controls_ for the rights
// code to show or hide.
void MainWindow::buildMainMenu() {
    using operators::Window;
    QMenu* tools = menuBar()->addMenu(tx("Tools"));
    controls_.windowItems.push_back({Window::Tools, tools->menuAction()});
    optionsAction_ = tools->addAction(tx("Options..."), this, &MainWindow::showOptions);
    // The action also checks for an administrator itself, so a cashier without admin rights gets
    // nothing from it.
    QAction* restrictions = tools->addAction(tx("Restrictions..."), this, [this] {
        if (!cashier_ || !cashier_->Admin())
            return;
        ServerRestrictionsDialog dialog(runtime_.registry(), thisDesktop(),
                                        restrictionsPromptBoxes(this), this);
        dialog.exec();
    });
    // Options and Restrictions are the administrator-only items.
    controls_.adminOnly = {optionsAction_, restrictions};
    tools->addSeparator();
    tools->addAction(tx("Language..."), this, &MainWindow::chooseLanguage);
    // A modal status window, made afresh on each open.
    QAction* status = tools->addAction(tx("Server Status..."), this, [this] {
        ServerStatusWindow window(runtime_, this);
        window.exec();
    });
    controls_.windowItems.push_back({Window::ServerStatus, status});
    tools->addSeparator();
    QMenu* wake = tools->addMenu(tx("Wakeup Clients"));
    // false wakes the whole network, and true asks which computer to wake.
    wake->addAction(tx("All Network"), this, [this] { commands_->wakeupClients(false); });
    wake->addAction(tx("Select Computer..."), this, [this] { commands_->wakeupClients(true); });
    // Runs on the current selection, like the context menu's item of the same action.
    shutdownByTime_ = tools->addAction(tx(actionCaption(ShutdownClientsByTime)), this,
                                       [this] { run(ShutdownClientsByTime); });
    tools->addSeparator();
    ticketMenu_ = tools->addAction(tx("Ticket..."), this, [this] { tickets_->sell(); });
    cafeteriaMenu_ = tools->addAction(tx("Cafeteria..."), this, &MainWindow::editCatalogue);
    controls_.windowItems.push_back({Window::Cafe, cafeteriaMenu_});

    cashMenu_ = tools->addAction(tx("Cash..."), this, &MainWindow::openCashBook);
    controls_.windowItems.push_back({Window::Cash, cashMenu_});

    QMenu* full = menuBar()->addMenu(tx("Reporting"));
    // One sub-menu each for the transaction and cash reports.
    for (const auto& [group, items] :
         {std::pair{"Transactions", transactionReports()}, {"Cash", cashReports()}}) {
        QMenu* sub = full->addMenu(tx(group));
        for (const ReportMenuItem& item : items)
            sub->addAction(tx(item.caption), this, [this, &item] { openReport(item); });
    }
    full->addAction(tx(cafeteriaReport().caption), this, [this] { openReport(cafeteriaReport()); });
    // Opened maximized and modal.
    full->addAction(tx("Member Debts..."), this, [this] {
        MemberDebtsWindow report(runtime_, this);
        report.setWindowState(Qt::WindowMaximized);
        report.exec();
    });
    full->addSeparator();
    full->addAction(tx("Summary..."), this, [this] {
        SummaryWindow summary(runtime_, this);
        summary.setWindowState(Qt::WindowMaximized);
        summary.exec();
    });
    // A second Reporting menu that holds only the operator's own transactions. Both menu actions
    // are handed to controls_ as fullReporting and limitedReporting.
    QMenu* limited = menuBar()->addMenu(tx("Reporting"));
    limited->addAction(tx(ownTransactionsReport().caption), this,
                       [this] { openReport(ownTransactionsReport()); });
    controls_.fullReporting = full->menuAction();
    controls_.limitedReporting = limited->menuAction();

    QMenu* help = menuBar()->addMenu(tx("Help"));
    controls_.windowItems.push_back({Window::Help, help->menuAction()});
    // Shows the server version from net::ServerVersion.
    QAction* about = help->addAction(tx("About..."), this, [this] {
        QMessageBox::about(this, tx("About"),
                           QStringLiteral("Lanora Server %1").arg(QString(net::ServerVersion)));
    });
    controls_.windowItems.push_back({Window::AboutLanora, about});
}

// The currency and the view are applied again only when the dialog is confirmed. The operator's
// account is followed in either case.
void MainWindow::showOptions() {
    const bool confirmed = showOptionsDialog(runtime_, cashier_.get(), this);
    // The operator pages store at once, also when the dialog is cancelled.
    followRenamedOperator();
    if (confirmed) {
        runtime_.applyCurrency();
        applyViewSettings();
    }
}

// When the runtime's operator name no longer matches the cashier's username, the account is loaded
// again under that name and rights, toolbar, panel and pages follow. If no account has that name,
// the current one is kept unchanged.
void MainWindow::followRenamedOperator() {
    if (!cashier_ || cashier_->Username() == runtime_.operatorName())
        return;
    std::unique_ptr<operators::TCashier> renamed =
        runtime_.cashiers().GetCashier(runtime_.operatorName());
    if (!renamed)
        return;
    cashier_ = std::move(renamed);
    cashier_->SetAuth();
    panels_[1]->setText(cashier_->Username());
    ApplyOperatorRights();
    updateToolBar();
    Q_EMIT operatorChanged();
}

// A cancelled dialog or an empty choice changes nothing.
void MainWindow::chooseLanguage() {
    LanguageDialog dialog(runtime_.localisation(), this);
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenFile().isEmpty())
        switchLanguage(dialog.chosenFile());
}

// On failure an error is shown and false is returned, with the language unchanged. On success the
// status panels are written again, since their words pass through tx.
bool MainWindow::switchLanguage(const QString& fileName) {
    const bool switched = runtime_.localisation().selectLanguage(fileName, TranslateOpenWindows);
    if (!switched) {
        messages_.error(lang::Translate(lang::texts::LanguageChangeFailed));
        return false;
    }
    messages_.information(lang::Translate(lang::texts::LanguageSelected));
    WriteStatus();
    return true;
}

// Writes one entry of the given type to the runtime's system log.
void MainWindow::log(const QString& type, const QString& description) {
    runtime_.systemLog().Logyaz(type, description);
}

// With DRDWay set and a non-admin login, the named account is used. Otherwise the administrator's
// account is used. Example: with DRDWay off, any login runs as admin. If the account is not found,
// nothing changes. A logout is logged only after an earlier login through this method, so the
// startup operator gets none.
void MainWindow::SetCashier(const QString& szCashier, bool IsAdmin) {
    operators::CashierStore& accounts = runtime_.cashiers();
    // While login is not required the administrator runs the desk, whoever logs in.
    std::unique_ptr<operators::TCashier> next = runtime_.settingsStore().view().DRDWay && !IsAdmin
                                                    ? accounts.GetCashier(szCashier)
                                                    : accounts.GetAdmin();
    if (!next)
        return;
    if (operatorLoggedIn_ && cashier_)
        log(tx("Cashier Logout"),
            tx("Cashier Logout") + QStringLiteral(": ") + cashier_->Username());
    cashier_ = std::move(next);
    cashier_->SetAuth();
    operatorLoggedIn_ = true;
    runtime_.setOperatorName(cashier_->Username());
    ApplyOperatorRights();
    updateToolBar();
    panels_[1]->setText(cashier_->Username());
    WriteStatus();
    log(tx("Cashier Login"), tx("Cashier login") + QStringLiteral(": ") + cashier_->Username());
    Q_EMIT operatorChanged();
}

// Three failed tries end the session: an error is shown and the server shuts down.
void MainWindow::ChangeOperator() {
    if (const auto result = desk::askLoginThreeTimes(login_)) {
        SetCashier(result->Cashier, result->IsAdmin);
        return;
    }
    messages_.error(tx(operators::texts::InvalidLogin));
    ShutdownServer();
}

// Pushes the cashier's rights to the registered controls, the order desk and the ticket actions.
// With no account, a temporary admin object stands in, so nothing is restricted.
void MainWindow::ApplyOperatorRights() {
    if (cashier_) {
        ui::ApplyOperatorRights(*cashier_, controls_);
    } else {
        // No account at all: nothing to restrict.
        operators::TCashier admin(runtime_.cashiers());
        admin.setAdmin(true);
        ui::ApplyOperatorRights(admin, controls_);
    }
    orderDesk_->applyRights();
    // ticketButton_ is still null when this runs before buildToolBar, hence the null test.
    const bool tickets = mayUse(operators::Right::Ticket);
    for (QAction* action : {ticketMenu_, ticketButton_})
        if (action)
            action->setVisible(tickets);
}

// True with no cashier or for an administrator. Otherwise true unless the right is denied.
bool MainWindow::mayUse(operators::Right right) const {
    return !cashier_ || cashier_->Admin() || !cashier_->Denied(right);
}

// Replaces the member source that buildPages gave the ticket seller.
void MainWindow::setCurrentMember(std::function<QString()> member) {
    tickets_->setCurrentMember(std::move(member));
}

// F1 to F12 sell the prepaid packages wherever the focus is in the window; whether they do
// anything is the settings' choice at the moment of the key.
void MainWindow::buildTicketKeys() {
    // One shortcut per slot in ticketKeys_, starting at F1: slot 0 is F1, slot 11 is F12.
    // WindowShortcut lets them fire wherever the focus is in this window.
    for (int i = 0; i < int(ticketKeys_.size()); ++i) {
        auto* key = new QShortcut(QKeySequence(Qt::Key(Qt::Key_F1 + i)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { tickets_->shortcut(i); });
        ticketKeys_[size_t(i)] = key;
    }
}

// The flag is set before applyTrayIcon, so the icon is shown even when the TrayIcon setting is
// off.
void MainWindow::hideToTray() {
    hiddenToTray_ = true;
    hide();
    applyTrayIcon();
}

// Restores the window from the tray and brings it to the front. The tray icon then follows the
// setting again.
void MainWindow::showFromTray() {
    hiddenToTray_ = false;
    showNormal();
    raise();
    activateWindow();
    applyTrayIcon();
}

// With AutoHide set, minimizing hides the window to the tray. The queued call runs after Qt has
// finished the state change, and shutdown is left alone.
void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !FExit &&
        runtime_.settingsStore().view().AutoHide)
        QTimer::singleShot(0, this, &MainWindow::hideToTray);
}

// Text-only buttons from ToolBarButtons, stored in toolActions_ by action value. Each "&&" in a
// caption becomes "&", so "A && B" shows as "A & B". The ticket, cafeteria and cash buttons are
// then put before the first client button.
void MainWindow::buildToolBar() {
    clientBar_ = addToolBar(tx("Clients"));
    clientBar_->setObjectName(QStringLiteral("clientBar"));
    clientBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (ClientAction a : ToolBarButtons) {
        QString caption = tx(actionCaption(a));
        caption.replace(QLatin1String("&&"), QLatin1String("&"));
        QAction* action = clientBar_->addAction(caption);
        toolActions_[size_t(a)] = action;
        // These buttons get a menu of choices that act on the selection through chooseRemote. They
        // are not connected to run.
        if (a == SendFile || a == Security) {
            // Drop-downs: the button only opens its choices.
            auto* choices = new QMenu(this);
            (a == SendFile ? fillSendFileMenu : fillSecurityMenu)(*choices, chooseRemote());
            action->setMenu(choices);
            if (auto* button = qobject_cast<QToolButton*>(clientBar_->widgetForAction(action)))
                button->setPopupMode(QToolButton::InstantPopup);
            continue;
        }
        // The other buttons run their action on the current selection.
        connect(action, &QAction::triggered, this, [this, a] { run(a); });
    }
    // First on the bar: selling a ticket needs no PC, and the bar's end is cut off on a
    // narrow screen.
    QAction* first = clientBar_->actions().value(0);
    ticketButton_ = new QAction(tx("Ticket"), this);
    connect(ticketButton_, &QAction::triggered, this, [this] { tickets_->sell(); });
    clientBar_->insertAction(first, ticketButton_);
    cafeteriaButton_ = new QAction(tx("Cafeteria"), this);
    connect(cafeteriaButton_, &QAction::triggered, this, &MainWindow::editCatalogue);
    clientBar_->insertAction(first, cafeteriaButton_);
    // The cafeteria and cash buttons follow the same window rights as their Tools items.
    controls_.windowItems.push_back({operators::Window::Cafe, cafeteriaButton_});
    cashButton_ = new QAction(tx("Cash"), this);
    connect(cashButton_, &QAction::triggered, this, &MainWindow::openCashBook);
    clientBar_->insertAction(first, cashButton_);
    controls_.windowItems.push_back({operators::Window::Cash, cashButton_});
    clientBar_->insertSeparator(first);
}

// A modal, maximized report window for one menu item.
void MainWindow::openReport(const ReportMenuItem& item) {
    ReportWindow report(runtime_, item, this);
    report.setWindowState(Qt::WindowMaximized);
    report.exec();
}

void MainWindow::openCashBook() {
    CashBookDialog book(runtime_, this);
    book.exec();
}

// After editing, the orders page is refreshed only while it is visible.
void MainWindow::editCatalogue() {
    CafeEditor editor(runtime_, this);
    editor.exec();
    // The prices and names the order boxes offer come from the catalogue.
    if (ordersPage_->isVisible())
        ordersPage_->refresh();
}

// Sets up eight permanent panels with these minimum widths. Panel 0 shows the address, 1 the
// operator, 2 to 5 the PC counts, 6 the clock (aligned right) and 7 the other-key PCs.
void MainWindow::buildStatusBar() {
    static constexpr int Widths[StatusPanelCount] = {50, 150, 100, 100, 100, 120, 200, 50};
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setMinimumWidth(Widths[i]);
        label->setAlignment(i == 6 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
        // No panel stretches: the width left of them is where the passing messages (what
        // was sold, what is not available yet) are seen.
        statusBar()->addPermanentWidget(label);
        panels_[size_t(i)] = label;
    }
    // The runtime's operator name until SetCashier or a rename writes the cashier's.
    panels_[1]->setText(runtime_.operatorName());
    // PCs cut off by another key must not go unnoticed.
    panels_[7]->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
}

// The PCs' print jobs are asked about here; a printer that cannot be watched is said so in
// the status bar for as long as it lasts, since jobs are then neither asked about nor charged.
void MainWindow::watchPrinting() {
    // printRequests_ handles the PCs' print requests. Only the problem label is kept here.
    desk::PrintDesk& print = runtime_.printDesk();
    printRequests_ = new PrintRequests(print, this);
    printProblem_ = new QLabel(this);
    printProblem_->setObjectName(QStringLiteral("printProblem"));
    printProblem_->setStyleSheet(QStringLiteral("color: #c00000"));
    statusBar()->addWidget(printProblem_);
    // Example: an empty reason hides the label. Any other reason shows "Print monitoring: reason"
    // in it.
    const auto show = [this](const QString& reason) {
        printProblem_->setText(QStringLiteral("%1: %2").arg(tx("Print monitoring"), reason));
        printProblem_->setToolTip(reason);
        printProblem_->setVisible(!reason.isEmpty());
    };
    connect(&print, &desk::PrintDesk::problemChanged, this, show);
    show(print.problem());
}

// A database that cannot be reached is said so in the status bar for as long as it lasts:
// the sessions go on, but nothing is booked until it is back.
void MainWindow::watchDatabase() {
    desk::DatabaseWatch& watch = runtime_.databaseWatch();
    databaseProblem_ = new QLabel(this);
    databaseProblem_->setObjectName(QStringLiteral("databaseProblem"));
    databaseProblem_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    statusBar()->addWidget(databaseProblem_);
    // The watch is captured by reference: it belongs to the runtime, which outlives this window.
    const auto show = [this, &watch] {
        databaseProblem_->setText(watch.statusText());
        databaseProblem_->setVisible(!watch.reachable());
    };
    connect(&watch, &desk::DatabaseWatch::changed, this, show);
    show();
}

// Applies the view and server settings to the views, toolbar, shortcuts page and colours. It runs
// at start and after every view toggle or confirmed options.
void MainWindow::applyViewSettings() {
    syncPage_->refresh(); // "Show Sync log"
    const auto& view = runtime_.settingsStore().view();
    const auto& server = runtime_.settingsStore().server();
    cServerAutoArrange();
    // The details table shows only when AutoArrange is on and ViewStyle is 3, the same test
    // cServerAutoArrange uses.
    const bool detailed = view.AutoArrange && view.ViewStyle == 3;
    const int size = view.SmallIcons ? PcIcons::SmallSize : PcIcons::LargeSize;
    icons_->setIconSize(QSize(size, size));
    // Each grid cell is 72 pixels wider and 40 higher than the icon, leaving room for the wrapped
    // caption.
    icons_->setGridSize(QSize(size + 72, size + 40));
    details_->setIconSize(QSize(24, 24));
    clientBar_->setVisible(view.MonitorTool);
    shortcutsPage_->setView(view.ShortcutDetailed == 3, view.ShortcutGrid);

    const QPalette palette = details_->palette();
    ZebraColors zebra;
    // Zebra rows only in the details view and only without a custom Style.
    zebra.on = server.ZebraStyle && detailed && view.Style.isEmpty();
    zebra.color1 = settingColor(server.ZebraColor1, palette);
    zebra.font1 = settingColor(server.ZebraFont1, palette);
    zebra.color2 = settingColor(server.ZebraColor2, palette);
    zebra.font2 = settingColor(server.ZebraFont2, palette);
    model_->setZebra(zebra);
    QPalette monitor = palette;
    // Both views get the configured background through the Base role.
    monitor.setColor(QPalette::Base, settingColor(view.MonitorColor, palette));
    details_->setPalette(monitor);
    icons_->setPalette(monitor);
}

// Leaving free placement keeps the operator's arrangement for the next time; arriving there
// puts every icon with a stored place back on it. The positions are left alone otherwise:
// an arranged view's grid is no arrangement of the operator's worth storing.
void MainWindow::cServerAutoArrange() {
    // Switches the stack between table and icons, sets the grid lines and handles the change
    // between free placement and arranged view.
    const auto& view = runtime_.settingsStore().view();
    const bool arranged = view.AutoArrange;
    // Only arranged views choose their style; free placement is always iconic.
    for (QAction* style : {iconicAction_, detailedAction_})
        if (style)
            style->setEnabled(arranged);
    const bool detailed = arranged && view.ViewStyle == 3;
    stack_->setCurrentWidget(detailed ? static_cast<QWidget*>(details_) : icons_);
    details_->setShowGrid(arranged && view.GridLines);
    // The early return is taken when the icon view already matches the setting: arranged with free
    // placement off, or not arranged with free placement on. Example: AutoArrange off while free
    // placement is off falls through and turns free placement on.
    if (arranged != icons_->freePlacement())
        return;
    if (!arranged) {
        icons_->setFreePlacement(true);
        return;
    }
    // Saving comes before leaving free placement, so the operator's places survive. Sorting then
    // orders the list for the arranged view.
    icons_->savePositions();
    icons_->setFreePlacement(false);
    runtime_.hub().VornClients().Sort();
}

// A new PC joins an arranged view in host order; in free placement the view's next layout
// puts its icon where it was stored.
void MainWindow::clientAdded() {
    // In free placement nothing is done here. In an arranged view the sort column is set to 0 and
    // the list is sorted again.
    auto& store = runtime_.settingsStore();
    if (!store.view().AutoArrange)
        return;
    store.SetColumnToSort(0);
    runtime_.hub().VornClients().Sort();
}

// Resolves the dragged hosts to PCs, and hosts the hub doesn't know are dropped. An empty result
// returns the default plan. A drop on a PC outside the drag is checked as a ChangePC, where an
// empty refusal text means allowed, and more than one dragged PC is refused. Otherwise it is an
// icon move only in free placement.
MainWindow::DropPlan MainWindow::planDrop(QAbstractItemView& view, QPoint at,
                                          const QMimeData* data) const {
    DropPlan plan;
    const sessions::TVornClients& list = runtime_.hub().VornClients();
    for (const QString& host : MonitorModel::draggedHosts(data))
        if (TVornClient* client = list.GetFromHost(host))
            plan.dragged << client;
    if (plan.dragged.isEmpty())
        return plan;
    const QModelIndex index = view.indexAt(at);
    plan.target = index.isValid() ? model_->clientAt(index.row()) : nullptr;
    if (plan.target && !plan.dragged.contains(plan.target)) {
        plan.why = plan.dragged.size() == 1
                       ? changePcDropRefusal(*plan.dragged.front(), *plan.target)
                       : tx("Only one session can move to another PC at a time");
        plan.kind = plan.why.isEmpty() ? DropPlan::ChangePC : DropPlan::Refused;
    } else if (&view == icons_ && icons_->freePlacement()) {
        plan.kind = DropPlan::MoveIcons;
    }
    return plan;
}

// Carries out planDrop's plan for a finished drop. Onto another PC, one dragged PC goes to drop_
// and several show the refusal. An icon move shifts every dragged icon by the same offset.
void MainWindow::dropped(QAbstractItemView& view, QPoint at, const QMimeData* data) {
    const DropPlan plan = planDrop(view, at, data);
    if (plan.target && !plan.dragged.contains(plan.target)) {
        // Also a refused one: the PCs may have changed since the drag was last let over this
        // one, and the desk says why.
        if (plan.dragged.size() == 1)
            drop_(*plan.dragged.front(), *plan.target);
        else
            messages_.error(plan.why);
        return;
    }
    if (plan.kind != DropPlan::MoveIcons)
        return;
    QList<int> rows;
    for (const TVornClient* client : plan.dragged)
        if (const int row = model_->rowOf(client); row >= 0)
            rows << row;
    // The offset is the drop point minus the point where the drag was pressed. Example: pressed at
    // (10,10) and dropped at (60,30) moves each dragged icon by (50,20). Rows the model no longer
    // has are skipped.
    icons_->moveIcons(rows, icons_->contentsPoint(at) - icons_->pressedAt());
}

// Decides drags over both views' viewports. Every other event goes to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only drags are asked for: the views may be half gone when other events come through.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    QAbstractItemView* view = nullptr;
    if (watched == details_->viewport())
        view = details_;
    else if (watched == icons_->viewport())
        view = icons_;
    if (!view)
        return QMainWindow::eventFilter(watched, event);
    switch (type) {
    // Entry is allowed whenever the data names PCs. Where they may land is judged on each move.
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        enter->setDropAction(Qt::CopyAction);
        enter->setAccepted(!MonitorModel::draggedHosts(enter->mimeData()).isEmpty());
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        // A refused plan rejects the move, and its reason, if any, stays in the status bar for
        // three seconds.
        const DropPlan plan = planDrop(*view, move->position().toPoint(), move->mimeData());
        move->setDropAction(Qt::CopyAction);
        move->setAccepted(plan.kind != DropPlan::Refused);
        if (!plan.why.isEmpty())
            statusBar()->showMessage(plan.why, 3000);
        return true;
    }
    // Every drop is accepted. dropped plans it again, since the PCs may have changed during the
    // drag.
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        dropped(*view, drop->position().toPoint(), drop->mimeData());
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// Wires the hub to the window. Updates go to the model, status changes to the panels, and a
// selection made by the hub to the side panel and order desk. Exceptions go to errors_, and the
// toolbar follows each of the first three signals.
void MainWindow::connectHub() {
    server::TVornClass& hub = runtime_.hub();
    connect(&hub, &server::TVornClass::onUpdate, this, [this](TVornClient* client, bool force) {
        model_->clientUpdated(client, force);
        updateToolBar();
    });
    connect(&hub, &server::TVornClass::onStatus, this, [this](TVornClient*, net::TClientState) {
        WriteStatus();
        model_->repaintDue();
        updateToolBar();
    });
    connect(&hub, &server::TVornClass::onSelect, this, [this](TVornClient* client) {
        side_->showClient(client);
        orderDesk_->showClient(client);
        updateToolBar();
    });
    connect(&hub, &server::TVornClass::onException, this,
            [this](TVornClient* client, const QString& szProc, const QString& message) {
                errors_.HandleServerException(client, szProc, QStringLiteral("Exception"), message);
            });
    // Only the hub's selected PC is shown again, and only while the view has a selection, so an
    // empty selection keeps an empty side panel.
    connect(&hub, &server::TVornClass::onUpdatePanel, this, [this](TVornClient* client) {
        if (client && client == runtime_.hub().VornClients().Selected() &&
            !selectedClients().isEmpty())
            side_->showClient(client);
    });
    connect(&runtime_.clientEvents(), &desk::ClientEvents::clientAdded, this,
            &MainWindow::clientAdded);
}

// Reads full-row selections from the shared selection model. Rows without a PC are skipped.
QList<TVornClient*> MainWindow::selectedClients() const {
    QList<TVornClient*> out;
    for (const QModelIndex& index : details_->selectionModel()->selectedRows())
        if (TVornClient* client = model_->clientAt(index.row()))
            out << client;
    return out;
}

// Selects whole rows from column 0 to the last one. ClearAndSelect replaces any earlier selection.
void MainWindow::selectRows(const QList<int>& rows) {
    QItemSelection selection;
    for (int row : rows)
        selection.select(model_->index(row, 0), model_->index(row, MonitorColumnCount - 1));
    details_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The hub's selected PC is the current row's PC when it is selected, and the first selected one
// otherwise. Example: with rows 2 and 5 selected and the current row 5, it is row 5's PC. With the
// current row 7 not selected, it is the first PC. No selection passes null to the hub, side panel
// and order desk.
void MainWindow::selectionChanged() {
    const QModelIndex current = details_->selectionModel()->currentIndex();
    const QList<TVornClient*> selected = selectedClients();
    TVornClient* client = nullptr;
    if (!selected.isEmpty())
        client = current.isValid() && selected.contains(model_->clientAt(current.row()))
                     ? model_->clientAt(current.row())
                     : selected.front();
    runtime_.hub().VornClients().setSelected(client);
    side_->showClient(client);
    orderDesk_->showClient(client);
    updateToolBar();
}

// Used after a model reset. It doesn't override a selection the view still has.
void MainWindow::reselectHubSelection() {
    const int row = model_->rowOf(runtime_.hub().VornClients().Selected());
    if (row >= 0 && selectedClients().isEmpty())
        selectRows({row});
}

// A button the operator has no right to is hidden, as its item in the client menu is.
void MainWindow::updateToolBar() {
    // The PC's state counts only with exactly one PC selected. With none or several, toolbarState
    // gets null.
    const QList<TVornClient*> selected = selectedClients();
    const desk::ActionSet on =
        desk::toolbarState(selected.size() == 1 ? selected.front() : nullptr);
    for (ClientAction a : ToolBarButtons) {
        // The right alone decides visibility. The right and the PC's state together decide
        // enabling.
        const bool allowed = desk::mayRun(cashier(), a);
        toolActions_[size_t(a)]->setVisible(allowed);
        toolActions_[size_t(a)]->setEnabled(allowed && on.has(a));
    }
}

// Sets every stored item's enabled and visible state from desk::menuState for the current
// selection, cashier and settings. It then renames the selection-naming items and rebuilds the
// custom-tariff menus. It runs just before the menu pops up.
void MainWindow::PopupMenu1Popup() {
    desk::MenuContext context;
    context.guestName = runtime_.settingsStore().server().Anonymous;
    context.canAdminLogin = runtime_.settingsStore().view().Mlng;
    context.customTariffs = !runtime_.tariffs().CustomPricing().isEmpty();
    const desk::MenuState st = desk::menuState(selectedClients(), cashier(), context);
    for (size_t i = 0; i < menuActions_.size(); ++i) {
        if (QAction* action = menuActions_[i]) {
            action->setEnabled(st.enabled.has(ClientAction(i)));
            action->setVisible(st.visible.has(ClientAction(i)));
        }
    }
    menuActions_[size_t(Login)]->setText(tx("Login"));
    const QList<TVornClient*> selected = selectedClients();
    for (QAction* item : selectedItems_)
        item->setText(selected.size() == 1 ? selected.front()->Host() : tx("Selected"));
    fillCustomLoginMenus();
}

// The lambda reads the selection when a choice is made, not when the menu is built.
ChooseRemote MainWindow::chooseRemote() {
    return
        [this](const desk::RemoteChoice& choice) { commands_->remote(choice, selectedClients()); };
}

QMenu* MainWindow::addQuickPrepaidMenu(QMenu& parent, net::TAccountType accountType,
                                       const QString& caption) {
    QMenu* sub = parent.addMenu(caption);
    fillQuickPrepaidMenu(*sub, accountType);
    return sub;
}

// "Login" asks for the time; the others carry the minutes of the quick-time buttons.
void MainWindow::fillQuickPrepaidMenu(QMenu& menu, net::TAccountType accountType) {
    menu.clear();
    menu.addAction(tx("Login"), this,
                   [this, accountType] { commands_->quickPrepaid(accountType, 0); });
    for (const qint32 minutes : runtime_.settingsStore().view().QuickTimeButtons)
        if (minutes > 0)
            menu.addAction(QString::number(minutes), this, [this, accountType, minutes] {
                commands_->quickPrepaid(accountType, minutes);
            });
}

// The tariffs change in the options, so their items are made afresh for every pop-up.
void MainWindow::fillCustomLoginMenus() {
    for (const bool prepaid : {false, true}) {
        QMenu* menu = prepaid ? customPrepaid_ : customPlayPay_;
        menu->clear();
        for (const sessions::CustomTariff& tariff : runtime_.tariffs().CustomPricing())
            menu->addAction(tariff.Name, this,
                            [this, tariff, prepaid] { commands_->customLogin(tariff, prepaid); });
    }
}

// clickedSort turns the click and the previous ColSort into the new column and direction. They are
// saved before the hub's list is sorted.
void MainWindow::columnClicked(int column) {
    auto& store = runtime_.settingsStore();
    const SortOrder order = clickedSort(column, store.server().ColSort);
    store.server().ColumnToSort = order.columnToSort;
    store.server().ColSort = order.colSort;
    store.SaveSettings();
    runtime_.hub().VornClients().Sort();
}

// Acts only when DblClick is on and exactly one PC is selected. The action comes from Dbloption
// and runs only if the cashier may run it.
void MainWindow::doubleClicked() {
    const QList<TVornClient*> selected = selectedClients();
    if (!runtime_.settingsStore().server().DblClick || selected.size() != 1)
        return;
    if (const auto action =
            desk::doubleClickAction(*selected.front(), runtime_.settingsStore().view().Dbloption);
        action && desk::mayRun(cashier(), *action))
        run(*action);
}

// Every menu and toolbar action runs through commands_ on the selection of that moment.
void MainWindow::run(ClientAction action) {
    commands_->run(action, selectedClients());
}

// Writes the PC counts to panels 2 to 5, then the address and other-key panels.
void MainWindow::WriteStatus() {
    const sessions::TVornClients& list = runtime_.hub().VornClients();
    const auto panel = [](const char* word, int count) {
        return QStringLiteral("%1: %2").arg(tx(word)).arg(count);
    };
    panels_[2]->setText(panel("Clients", list.Count()));
    panels_[3]->setText(panel("Online", list.OnlineCount()));
    panels_[4]->setText(panel("Idle", list.WaitingCount()));
    panels_[5]->setText(panel("Unreachable", list.UnreachableCount()));
    writeAddress();
    writeOtherKey();
}

// Panel 0: the address the server reaches the PCs from, and its adapter in the tooltip, so
// that a desk on the wrong network card is seen at a glance.
void MainWindow::writeAddress() {
    const server::TVornClass& hub = runtime_.hub();
    panels_[0]->setText(hub.LocalIP());
    panels_[0]->setToolTip(QStringLiteral("%1: %2\n%3: %4")
                               .arg(tx("Adapter"), hub.MacAddress(), tx("Address"), hub.LocalIP()));
}

// Panel 7: the PCs cut off because they speak another key than the server, named; empty
// while every PC speaks the server's key.
void MainWindow::writeOtherKey() {
    // Example: with five such PCs the panel reads "Other key: 5 - " followed by the first three as
    // "host ip", then ", ...". The tooltip lists all five.
    static constexpr int NamedInPanel = 3;
    const QList<server::WrongKeySenders::Sender> pcs = runtime_.hub().WrongKeyPcs();
    QLabel& label = *panels_[7];
    if (pcs.isEmpty()) {
        label.clear();
        label.setToolTip({});
        return;
    }
    QStringList names;
    for (const server::WrongKeySenders::Sender& pc : pcs)
        names << QStringLiteral("%1 %2").arg(pc.host, pc.ip);
    QString text = QStringLiteral("%1: %2 - %3")
                       .arg(tx("Other key"))
                       .arg(pcs.size())
                       .arg(names.mid(0, NamedInPanel).join(QStringLiteral(", ")));
    if (names.size() > NamedInPanel)
        text += QStringLiteral(", ...");
    label.setText(text);
    label.setToolTip(tx("These PCs speak another key than the server and are cut off until "
                        "they learn its key:") +
                     QLatin1Char('\n') + names.join(QLatin1Char('\n')));
}

// Does nothing once shutdown has begun. The side panel's times refresh only for a selected PC that
// is running or paused.
void MainWindow::secondTick() {
    if (FExit)
        return;
    model_->repaintDue();
    writeOtherKey(); // its datagrams are dropped unseen, so no event tells of it
    TVornClient* selected = runtime_.hub().VornClients().Selected();
    if (selected && (selected->Status() == net::TClientState::csRunning ||
                     selected->Status() == net::TClientState::csPaused))
        side_->refreshTimes(*selected);
}

void MainWindow::clockTick() {
    const QString format = qtTimeFormat(runtime_.settingsStore().view().TimeFormat);
    // The time is formatted by the TimeFormat setting, with a trailing space.
    panels_[6]->setText(platform::toQDateTime(clock_.now()).toString(format) + QLatin1Char(' '));
}

// Once FExit is set the close goes through. Otherwise the close is ignored unless NoConfirm is set
// or the operator answers Yes, and then it shuts down the server.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (FExit) {
        event->accept();
        return;
    }
    // The window never closes by itself: closing is the server's shutdown.
    event->ignore();
    if (runtime_.settingsStore().server().NoConfirm ||
        ask_(tx("Are you sure to close Lanora Server?"))) {
        ShutdownServer();
        event->accept();
    }
}

// FExit makes a second call do nothing. The timers stop first, so no tick touches the closing
// window. Free-placed positions are saved, the window and tray icon are hidden, and the runtime
// shuts down before the event loop is told to quit.
void MainWindow::ShutdownServer() {
    if (FExit)
        return;
    FExit = true;
    secondTimer_.stop();
    clockTimer_.stop();
    if (icons_->freePlacement())
        icons_->savePositions();
    hide();
    tray_->icon().hide();
    runtime_.shutdown();
    QCoreApplication::quit();
}

} // namespace lanora::ui
