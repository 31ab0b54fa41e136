/*
 * Builds the general option pages and provides formPage, which wraps an OptionsForm in a scroll
 * area and forwards a page's load, check and store callbacks to it. Most forms bind typed rows
 * straight to fields of c.draft.server and c.draft.view. A few rows use custom widgets with three
 * callbacks: one fills the widget from the draft, one validates it, and one writes it back. The
 * lambdas capture the drafts by reference, so the drafts must outlive the forms.
 */
#include "ui/options_pages_general.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "net/adapters.h"
#include "ui/banners/banner_list_editor.h"
#include "ui/options_form.h"
#include "ui/sync/sync_options_page.h"
#include "ui/tickets/bulk_tickets_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;
QString n(const char* name) {
    return QLatin1String(name);
}

OptionsForm* generalForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    settings::ViewSettings& v = c.draft.view;
    f->timeOfDay(n("StartTime"), tx("Reports Start Time"), s.RStartTime);
    f->text(n("TimeFormat"), tx("Date/Time Format"), v.TimeFormat);
    f->text(n("Style"), tx("Style"), v.Style);
    f->text(n("Anonymous"), tx("Guest Username"), s.Anonymous);
    f->heading(tx("Sounds"));
    f->text(n("LoginSound"), tx("Play sound on login request"), s.LoginSound);
    f->text(n("TimerSound"), tx("Play sound on Timer expires"), s.TimerSound);
    f->text(n("OrderSound"), tx("Play sound on Order"), s.OrderSound);
    return f;
}

OptionsForm* clientForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    settings::ViewSettings& v = c.draft.view;
    f->text(n("CLNUser"), tx("Client Admin Username"), s.ClientUsername);
    f->text(n("CLNPass"), tx("Client Admin Password"), s.ClientPassword, -1, true);
    f->text(n("ClientTheme"), tx("Client Style"), v.ClientTheme);
    f->check(n("ShutIDLE"), tx("Shutdown computers by time when they are idle"), s.ShutdownOnIDLE);
    f->integer(n("ShutIDLEMinute"), tx("Idle minutes"), s.ShutdownOnIDLEMinute);
    f->check(n("ShutLogout"), tx("Shutdown computers after logout"), s.ShutdownOnLogout);
    f->integer(n("ShutLogoutMinute"), tx("Minutes after logout"), s.ShutdownOnLogoutMinute);
    f->check(n("WarnUser"), tx("Warn user"), s.WarnUser);
    f->text(n("Speak"), tx("Warning text (# = minutes)"), s.Speak);
    f->check(n("WarnUserOnLogin"), tx("Play sound on login"), s.WarnUserOnLogin);
    f->check(n("WarnUserOnLogout"), tx("Play sound on logout"), s.WarnUserOnLogout);
    f->text(n("ClientLoginSound"), tx("Login sound"), s.ClientLoginSound);
    f->text(n("ClientLogoutSound"), tx("Logout sound"), s.ClientLogoutSound);
    f->heading(tx("Client Options"));
    f->check(n("RebootOn"), tx("Reboot Client on Payment"), s.RebootOn);
    f->check(n("ShutDownOn"), tx("Shutdown Client on Payment"), s.ShutDownOn);
    f->check(n("ShowPCName"), tx("Show PC Name on Screen"), s.ShowPCName);
    f->check(n("TerminateApp"), tx("Terminate applications on Logout"), s.TerminateOnClose);
    f->check(n("Ordering"), tx("Enable ordering from clients"), s.Ordering);
    f->check(n("NoCafe"), tx("Disable cafeteria"), s.NoCafe);
    f->check(n("NoHide"), tx("Disable hide"), s.NoHide);
    f->check(n("NoLogout"), tx("Disable logout"), s.NoLogout);
    f->check(n("NoRequest"), tx("Disable login request"), s.NoRequest);
    f->check(n("NoStartTime"), tx("Hide Start Time"), s.NoStartTime);
    f->check(n("NoRemainTime"), tx("Hide Remaining Time"), s.NoRemainTime);
    f->check(n("NoUsedTime"), tx("Hide Used Time"), s.NoUsedTime);
    f->check(n("NoCost"), tx("Hide Cost"), s.NoCost);
    f->check(n("Shutdown"), tx("Disable Windows shutdown"), s.ShutdownDisabled);
    f->check(n("Mlng"), tx("Enable Admin Login from Server"), v.Mlng);
    f->check(n("URLLogActive"), tx("Enable URL Logging"), v.URLLogActive);
    f->heading(tx("Security"));
    f->text(n("TimeFreezePass"), tx("Timefreeze Password"), s.TimeFreezePass, -1, true);
    f->text(n("ShadowDefenderPass"), tx("Shadow Defender Password"), s.ShadowDefenderPass, -1,
            true);
    f->text(n("DeepFreezePass"), tx("Deepfreeze Password"), s.DeepFreezePass, -1, true);
    // The shadow folders are kept as a drive-letter set rather than as text, so a custom line edit
    // converts between the two.
    auto* dirs = new QLineEdit;
    dirs->setObjectName(n("ShadowDirs"));
    dirs->setPlaceholderText(tx("drive letters, e.g. CD"));
    f->custom(
        dirs, tx("Shadow Defender Folders"), [dirs, &s] { dirs->setText(s.ShadowDirs.letters()); },
        [dirs] {
            // Validation runs setLetters on a throwaway TDirs, so a rejected entry never reaches
            // the draft. The store callback then applies the same trimmed text to the draft's own
            // set.
            settings::TDirs probe;
            return probe.setLetters(dirs->text().trimmed()) ? QString()
                                                            : tx("Drive letters C to Z only.");
        },
        [dirs, &s] { s.ShadowDirs.setLetters(dirs->text().trimmed()); });
    return f;
}

OptionsForm* optionsForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    settings::ViewSettings& v = c.draft.view;
    f->check(n("AutoRun"), tx("Run server at startup"), s.AutoRun);
    f->check(n("DblClick"), tx("Dbl click Login/Payment"), s.DblClick);
    f->choice(n("Dbloption"), tx("Double-click on a free PC"), v.Dbloption,
              {tx("Login"), tx("Prepaid Login"), tx("Play and Pay")});
    f->check(n("TrayIcon"), tx("Show Tray Icon"), v.TrayIcon);
    f->check(n("AutoPrint"), tx("Print receipt on Payment"), s.AutoPrint);
    f->check(n("NoConfirm"), tx("Never ask confirmation"), s.NoConfirm);
    f->check(n("AutoHide"), tx("Auto hide on minimize"), v.AutoHide);
    f->check(n("NoError"), tx("Show error messages"), v.NoError, true);
    f->check(n("ShowClock"), tx("Show Date/Time"), v.ShowClock);
    f->check(n("CaseSensitive"), tx("cAsE Sensitive Username/Password"), s.CaseSensitive);
    f->check(n("AutoLog"), tx("Log events"), s.AutoLog);
    f->check(n("AutoRelogin"), tx("Auto Re-login"), s.AutoRelogin);
    f->check(n("IgnoreRequest"), tx("Ignore Login Requests"), s.IgnoreRequest);
    f->check(n("Zebra"), tx("Use Zebra Style"), s.ZebraStyle);
    f->check(n("DRDWay"), tx("Ask password on startup"), v.DRDWay);
    f->heading(tx("USB"));
    f->check(n("Plugin"), tx("Enable USB Plug-in Warning"), s.USBPluginWarning);
    f->check(n("Plugout"), tx("Enable USB Plug-out Warning"), s.USBPlugoutWarning);
    f->heading(tx("Backup"));
    f->check(n("AutoBackup"), tx("Auto Backup Database"), v.AutoBackup);
    f->text(n("BackupFile"), tx("Backup directory"), v.BackupFile);
    f->heading(tx("Connection"));
    f->text(n("Key"), tx("Server / Client Password"), s.Key, -1, true);
    f->integer(n("ServerUdp"), tx("Server UDP Port"), s.LocalPort);
    f->integer(n("ClientUdp"), tx("Client UDP Port"), s.RemotePort);
    f->integer(n("ServerTcp"), tx("Server TCP Port"), s.TcpPort);
    f->check(n("CompressData"), tx("Use Compressed Data"), s.CompressData);
    return f;
}

OptionsForm* networkForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    auto* adapters = new QComboBox;
    adapters->setObjectName(n("Adapter"));
    // The adapter list is rebuilt on every load. Each item's data holds its MAC address, which is
    // what the store callback writes back.
    f->custom(
        adapters, tx("Select Adapter:"),
        [adapters, &s] {
            adapters->clear();
            net::AdapterList list;
            // ListAdapters fills list and returns a MAC, which is used only when no adapter is
            // stored.
            const QString chosen = net::ListAdapters(list, s.MacAddress);
            for (const net::AdapterEntry& a : list)
                adapters->addItem(QStringLiteral("%1  %2  (%3)").arg(a.mac, a.ip, a.description),
                                  a.mac);
            // A stored adapter that is gone stays selectable, so OK does not change it.
            if (!s.MacAddress.isEmpty() && adapters->findData(s.MacAddress) < 0)
                adapters->addItem(s.MacAddress + QStringLiteral("  ") + tx("(not present)"),
                                  s.MacAddress);
            const QString current = s.MacAddress.isEmpty() ? chosen : s.MacAddress;
            // With no matching item, findData gives -1 and qMax selects the first entry. On an
            // empty combo the index stays at -1.
            adapters->setCurrentIndex(qMax(0, adapters->findData(current)));
        },
        [] { return QString(); },
        [adapters, &s] {
            // An empty combo has index -1, so an empty adapter list leaves the stored MAC
            // unchanged.
            if (adapters->currentIndex() >= 0)
                s.MacAddress = adapters->currentData().toString();
        });
    f->text(n("MultiCastIP"), tx("Multicast group"), s.MulticastIP);
    return f;
}

OptionsPage badWordsPage(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    auto* words = new QPlainTextEdit;
    words->setObjectName(n("BadList"));
    // The words are shown one per line and stored back trimmed, with blank lines dropped; for
    // example, "  foo \n\nbar" is stored as foo and bar.
    f->custom(
        words, tx("Bad words (one a line)"),
        [words, &s] { words->setPlainText(s.BadList.join(QLatin1Char('\n'))); },
        [] { return QString(); },
        [words, &s] {
            QStringList list;
            for (const QString& w : words->toPlainText().split(QLatin1Char('\n')))
                if (!w.trimmed().isEmpty())
                    list << w.trimmed();
            s.BadList = list;
        });
    f->text(n("AutoMsg"), tx("Message"), s.AutoMsg);
    f->check(n("ShowCloseMsg"), tx("Show Message"), s.ShowCloseMsg);
    f->check(n("AutoClose"), tx("Auto Close"), s.AutoClose);
    // This builder returns a whole page, unlike the forms that generalPages wraps itself.
    return formPage(tx("Badwords"), f);
}

OptionsForm* printerForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    f->text(n("PrinterInfo"), tx("Default Printer"), s.PrinterInfo.Name, 255);
    f->check(n("PrintMonitor"), tx("Enable Print Monitoring"), s.PrintMonitor);
    f->check(n("PrintConfirm"), tx("Never ask confirmation"), s.PrintConfirm, true);
    f->number(n("PrintPrice"), tx("Print Price"), s.PrintPrice);
    f->heading(tx("Shortcuts"));
    f->check(n("SCEnabled"), tx("Enable Shortcuts"), s.SCEnabled);
    f->check(n("SCTickets"), tx("Shortcuts make Tickets (else add time to Members)"), s.SCTickets);
    f->heading(tx("Tickets"));
    f->text(n("TicketPrefix"), tx("Username Prefix"), s.TicketPrefix);
    f->integer(n("TicketULen"), tx("Username Length"), s.TicketULen);
    f->integer(n("TicketPLen"), tx("Password Length"), s.TicketPLen);
    f->integer(n("TicketExpires"), tx("Expire (days)"), s.TicketExpires);
    f->text(n("Company"), tx("Company"), s.Company);
    // The ticket file buttons sit in the form as an unlabelled custom row whose load and store do
    // nothing and whose check never fails, so they take no part in loading or storing.
    f->custom(
        ticketFileButtons(c), QString(), [] {}, [] { return QString(); }, [] {});
    return f;
}

OptionsForm* monitoringForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    settings::ViewSettings& v = c.draft.view;
    f->colour(n("MonitorColor"), tx("Monitoring Background Color"), v.MonitorColor);
    f->text(n("MonitorBG"), tx("Monitoring Background Picture"), v.MonitorBG);
    f->check(n("AutoArrange"), tx("Auto Arrange Icons"), v.AutoArrange);
    f->check(n("GridLines"), tx("Grid lines"), v.GridLines);
    f->colour(n("ZColor1"), tx("Zebra Style Color (odd rows)"), s.ZebraColor1);
    f->colour(n("ZColor2"), tx("Zebra Style Color (even rows)"), s.ZebraColor2);
    f->colour(n("ZFont1"), tx("Zebra Font Color (odd rows)"), s.ZebraFont1);
    f->colour(n("ZFont2"), tx("Zebra Font Color (even rows)"), s.ZebraFont2);
    return f;
}

// The service banners' interval above the operator's own banners. The list takes the page's
// height, so the page is laid out here rather than scrolled as one form.
OptionsPage bannersPage(OptionsContext& c) {
    // The form holds only the interval row. The banner editor is built on the runtime's registry
    // and the prompts, not on the draft.
    auto* f = new OptionsForm;
    f->integer(n("MRInterval"), tx("Banner interval (ms)"), c.draft.server.SteInterval);
    auto* editor = new BannerListEditor(c.runtime.registry(), c.prompts);
    auto* page = new QWidget;
    page->setObjectName(tx("Banners"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(f);
    // The heading text is HTML-escaped before being wrapped in bold, so a translation containing <
    // or & shows literally.
    layout->addWidget(
        new QLabel(QStringLiteral("<b>%1</b>").arg(tx("Local banners").toHtmlEscaped())));
    // Stretch factor 1 makes the editor take the page's spare height.
    layout->addWidget(editor, 1);
    auto* hint = new QLabel(tx("The PCs show these banners in this order, each for its period "
                               "(at most 60 seconds). Changes reach them when you press OK."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // The page's load and store callbacks call both the form and the editor, the form first. The
    // check callback consults only the form, so the editor adds no validation at that step.
    return {tx("Banners"),
            QString(),
            page,
            [f, editor] {
                f->load();
                editor->load();
            },
            [f] { return f->check(); },
            [f, editor] {
                f->store();
                editor->store();
            }};
}

OptionsForm* bandwidthForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    // 1048576 is 2 to the 20th, the number of bytes in one megabyte, and it is passed to both
    // traffic rows.
    constexpr qint64 MB = 1048576;
    f->check(n("BWEnabled"), tx("Enable Bandwidth Warning"), s.BWEnabled);
    f->integer(n("BWDownload"), tx("Download (MB/Login)"), s.BWDownload, MB);
    f->integer(n("BWUpload"), tx("Upload (MB/Login)"), s.BWUpload, MB);
    f->check(n("WarnClient"), tx("Warn User on 80%"), s.WarnClient);
    f->check(n("WarnServer"), tx("Warn Server on 80%"), s.WarnServer);
    f->text(n("ClnBWMsg"), tx("Client message"), s.ClnBWMsg);
    f->text(n("SrvBWMsg"), tx("Server message"), s.SrvBWMsg);
    return f;
}

OptionsForm* languageForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    auto* box = new QComboBox;
    box->setObjectName(n("Language"));
    // The language choice is a file name held in c.draft.language. The first item, whose file is
    // empty, stands for the program's own texts.
    QString& chosen = c.draft.language;
    lang::Localisation& localisation = c.runtime.localisation();
    f->custom(
        box, tx("Language"),
        [box, &chosen, &localisation] {
            box->clear();
            box->addItem(tx("(program's own texts)"), QString());
            for (const lang::LanguageDescription& l : localisation.listLanguages())
                box->addItem(l.name.isEmpty() ? l.file : l.name, l.file);
            // An empty or unlisted choice falls back to index 0, the program's own texts, so the
            // store callback then writes an empty string.
            box->setCurrentIndex(qMax(0, box->findData(chosen)));
        },
        [] { return QString(); }, [box, &chosen] { chosen = box->currentData().toString(); });
    return f;
}

} // namespace

// Resizable content lets the form take the scroll area's width. The area is named after the title,
// and the three callbacks only forward to the form.
OptionsPage formPage(const QString& title, OptionsForm* form, const QString& parentTitle) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(title);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    return {title,
            parentTitle,
            scroll,
            [form] { form->load(); },
            [form] { return form->check(); },
            [form] { form->store(); }};
}

QList<OptionsPage> generalPages(OptionsContext& c) {
    // Pages appear in this order. The sync, bad-words and banner pages come from builders that
    // return complete pages rather than forms.
    return {formPage(tx("General"), generalForm(c)),
            formPage(tx("Client"), clientForm(c)),
            formPage(tx("Options"), optionsForm(c)),
            syncOptionsPage(c),
            formPage(tx("Network"), networkForm(c)),
            badWordsPage(c),
            formPage(tx("Printer / Tickets"), printerForm(c)),
            formPage(tx("Monitoring"), monitoringForm(c)),
            bannersPage(c),
            formPage(tx("Bandwidth"), bandwidthForm(c)),
            formPage(tx("Language"), languageForm(c))};
}

} // namespace lanora::ui
