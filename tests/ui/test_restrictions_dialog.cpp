/*
 * Tests the restrictions editor and the two dialogs built around it: one sends a set to a client
 * PC, the other stores it on the server. RestrictionsEditor turns a TRestrictionRecord into
 * checkable lists, drive lists and a program list, and back again through record().
 * RestrictionsDialog asks the reboot question through its prompt and passes the edited set to a
 * send callback. ServerRestrictionsDialog reads and writes the set through PolicyStore on a
 * file-backed registry and hands it to a DesktopEffect. Every user question, error and file choice
 * goes through the RestrictionsPrompt callbacks, which the fixture records so the tests can check
 * them.
 */
#include "qt_app.h"
#include "support/files.h"
#include "support/started_runtime.h"
#include "support/temp_home.h"
#include "support/text.h"

#include "net/restriction_files.h"
#include "platform/registry.h"
#include "restrictions/policy_store.h"
#include "restrictions/policy_table.h"
#include "ui/remote/remote_replies.h"
#include "ui/restrictions/restrictions_dialog.h"
#include "ui/restrictions/restrictions_editor.h"
#include "ui/restrictions/server_restrictions_dialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;
using net::TAppName;
using net::TRestrictionRecord;
using restrictions::FlagGroup;
using ui::RestrictionsEditor;

namespace {

// The rows of one shared policy value in the General and the Control Panel lists.
constexpr int GeneralBand = 0, ControlPanelBand = 34;

// Toggles a row the way a user click would, so the editor's item-change handling runs as it would
// for a click.
void check(QListWidget& list, int row, bool on = true) {
    list.item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool checked(const QListWidget& list, int row) {
    return list.item(row)->checkState() == Qt::Checked;
}

// Sends a Return key press straight to the widget, which is how the tests press Enter in the
// program name box.
void enter(QWidget& widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

QStringList texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Sets a few values in every part of the record, so a round trip covers each page. HiddenDrives 5
// is A: and C:, and bit 25 of PreventedDrives is Z:, the last letter row.
TRestrictionRecord sampleSet() {
    TRestrictionRecord set;
    set.General[1] = set.General[29] = 1;
    set.InternetExplorer[0] = set.InternetExplorer[58] = 1;
    set.ControlPanel[19] = set.ControlPanel[66] = 1;
    set.HiddenDrives = 5;
    set.PreventedDrives = quint64(1) << 25;
    set.AppRestrictions = true;
    set.Apps = {TAppName::fromText(s("notepad.exe")), TAppName::fromText(s("calc.exe"))};
    return set;
}

class RestrictionsDialogTest : public ::testing::Test {
protected:
    // Calls test::qtApp before each test builds any widget.
    void SetUp() override { test::qtApp(); }

    // The first callback logs the question and returns `answer`, and the second logs an error
    // text. The two file callbacks log the filter they are given and return `chosen`, so the tests
    // can tell which file dialog was asked for.
    ui::RestrictionsPrompt prompt() {
        return {[this](const QString& q) {
                    questions << q;
                    return answer;
                },
                [this](const QString& t) { errors << t; },
                [this](const QString&, const QString& filter) {
                    filters << filter;
                    return chosen;
                },
                [this](const QString&, const QString& filter) {
                    filters << filter;
                    return chosen;
                }};
    }

    test::TempHome home;
    bool answer = false;
    QString chosen;
    QStringList questions, errors, filters;
};

// The five tabs come in record order, and the Application page is index 4, which the dialog tests
// show or hide.
TEST_F(RestrictionsDialogTest, FlagPagesListThePolicyCaptionsInRecordOrder) {
    RestrictionsEditor editor(prompt());
    EXPECT_EQ(editor.pages().count(), 5);
    const QStringList pages{s("General"), s("Internet Explorer"), s("Control Panel"),
                            s("Disk Restrictions"), s("Application")};
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(editor.pages().tabText(i), pages[i]);
    const auto captions = [](const auto& table) {
        QStringList out;
        for (const auto& entry : table)
            out << s(entry.caption);
        return out;
    };
    EXPECT_EQ(texts(editor.flags(FlagGroup::General)), captions(restrictions::GeneralPolicies));
    EXPECT_EQ(texts(editor.flags(FlagGroup::InternetExplorer)),
              captions(restrictions::InternetExplorerPolicies));
    EXPECT_EQ(texts(editor.flags(FlagGroup::ControlPanel)),
              captions(restrictions::ControlPanelPolicies));
    EXPECT_EQ(editor.hiddenDrives().item(0)->text(), s("A:"));
    EXPECT_EQ(editor.hiddenDrives().item(25)->text(), s("Z:"));
    EXPECT_EQ(editor.hiddenDrives().item(26)->text(), s("ALL"));

    // What is loaded is what the pages give back, byte for byte.
    editor.load(sampleSet());
    EXPECT_TRUE(checked(editor.flags(FlagGroup::ControlPanel), 66));
    // Loading the sample and reading it back must give the same bytes, so no page may drop or
    // reorder a field.
    EXPECT_EQ(editor.record(), sampleSet());
}

TEST_F(RestrictionsDialogTest, AllSetsEveryDriveOfItsListAndShowsForAFullLoadedMask) {
    RestrictionsEditor editor(prompt());
    check(editor.hiddenDrives(), net::AllDrivesBit);
    // 134217727 is 2^27 − 1, bits 0 to 26: the 26 letter rows plus the ALL row itself.
    EXPECT_EQ(editor.record().HiddenDrives, 134217727u);
    EXPECT_EQ(editor.record().PreventedDrives, 0u);
    check(editor.hiddenDrives(), net::AllDrivesBit, false);
    EXPECT_EQ(editor.record().HiddenDrives, 0u);

    // A letter alone moves nothing else.
    check(editor.preventedDrives(), 2);
    // Row 2 is C:, so only bit 2 (value 4) appears.
    EXPECT_EQ(editor.record().PreventedDrives, 4u);

    struct Case {
        quint64 mask;
        bool all;
        quint64 readBack;
    };
    // 67108863 (2^26 − 1) has every letter set, so loading shows ALL and reads back with the ALL
    // bit added. 5 and 67108862 (every letter but A:) leave ALL unchecked and read back unchanged.
    for (const Case& c : {Case{67108863, true, 134217727}, Case{134217727, true, 134217727},
                          Case{5, false, 5}, Case{67108862, false, 67108862}}) {
        TRestrictionRecord set;
        set.HiddenDrives = c.mask;
        editor.load(set);
        // Row A: follows bit 0 of the loaded mask.
        EXPECT_EQ(checked(editor.hiddenDrives(), 0), (c.mask & 1) != 0) << c.mask;
        EXPECT_EQ(checked(editor.hiddenDrives(), net::AllDrivesBit), c.all) << c.mask;
        EXPECT_EQ(editor.record().HiddenDrives, c.readBack) << c.mask;
    }

    editor.load(sampleSet());
    // clearFlags unchecks the flag and drive lists but keeps AppRestrictions and the program list,
    // so only those survive in the expected record.
    editor.clearFlags();
    TRestrictionRecord cleared;
    cleared.AppRestrictions = true;
    cleared.Apps = sampleSet().Apps;
    EXPECT_EQ(editor.record(), cleared); // "Clear" leaves the program list
}

TEST_F(RestrictionsDialogTest, ConfigFilesRoundTripAndABadTrailerChangesNothing) {
    const QString path = home.file(s("set.lnf"));
    RestrictionsEditor writer(prompt());
    writer.load(sampleSet());
    // The chosen name has no suffix, so saveConfig appends ".lnf" and the file lands at `path`.
    chosen = home.file(s("set")); // the suffix is added
    writer.saveConfig();
    // The save dialog uses the singular filter text; the open dialog below uses the plural.
    EXPECT_EQ(filters, QStringList{s("Config File (*.lnf)")});
    // The exact length is pinned, so any change to the file layout fails here.
    ASSERT_EQ(test::readAll(path).size(), 179 + 2 * 31 + 4);

    RestrictionsEditor reader(prompt());
    chosen = path;
    reader.openConfig();
    EXPECT_EQ(filters.last(), s("Config Files (*.lnf)"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(reader.record(), sampleSet());

    // A file whose trailer is not its size is refused whole.
    QByteArray bad = test::readAll(path);
    // Bumps the byte four from the end, inside the trailer, which no longer matches the file's
    // size.
    bad[bad.size() - 4] = char(bad[bad.size() - 4] + 1);
    test::writeAll(home.file(s("bad.lnf")), bad);
    TRestrictionRecord other;
    other.General[3] = 1;
    reader.load(other);
    // The refused file returns false, reports one error and leaves the editor holding `other`, as
    // loaded before.
    EXPECT_FALSE(reader.openConfigFile(home.file(s("bad.lnf"))));
    EXPECT_EQ(errors, QStringList{s("Invalid application list file")});
    EXPECT_EQ(reader.record(), other);
}

TEST_F(RestrictionsDialogTest, AddListsATrimmedLowerCaseNameOnce) {
    RestrictionsEditor editor(prompt());
    editor.appName().setText(s("  NotePad.EXE "));
    // A name is trimmed and lower-cased before it is listed, and a successful add empties the box.
    EXPECT_TRUE(editor.addApp());
    EXPECT_TRUE(editor.appName().text().isEmpty());
    editor.appName().setText(s("notepad.exe"));
    // The same name after normalising is refused, and so is a name that is only spaces.
    EXPECT_FALSE(editor.addApp());
    editor.appName().setText(s("   "));
    EXPECT_FALSE(editor.addApp());
    EXPECT_EQ(editor.appNames(), QStringList{s("notepad.exe")});

    // Typing shows lower case; "..." takes the chosen program's file name.
    Q_EMIT editor.appName().textEdited(s("Calc.EXE"));
    EXPECT_EQ(editor.appName().text(), s("calc.exe"));
    chosen = s("/mnt/share/Games/Solitaire.EXE");
    // pickProgram takes only the file name of the path returned by the file callback, lower-cased.
    editor.pickProgram();
    EXPECT_EQ(editor.appName().text(), s("solitaire.exe"));
    enter(editor.appName());
    EXPECT_EQ(editor.appNames(), (QStringList{s("notepad.exe"), s("solitaire.exe")}));

    // The list goes to a plain file and comes back in order.
    chosen = home.file(s("apps.lnf"));
    // The list is written as plain text, one name per line, in list order.
    editor.saveAppList();
    EXPECT_EQ(test::readAll(chosen).split('\n').first(), QByteArray("notepad.exe"));
    editor.apps().clear();
    editor.loadAppList();
    EXPECT_EQ(editor.appNames(), (QStringList{s("notepad.exe"), s("solitaire.exe")}));
}

TEST_F(RestrictionsDialogTest, ApplyAsksForTheRebootAndHandsTheSetOn) {
    struct Sent {
        TRestrictionRecord set;
        bool all;
    };
    QList<Sent> sent;
    server::RemoteResult result{true, {}};
    // `result` is captured by reference, so switching it to a refusal below changes what later
    // sends return.
    const auto send = [&](const TRestrictionRecord& set, bool all) {
        sent.append({set, all});
        return result;
    };

    for (const bool all : {false, true}) {
        for (const bool reboot : {true, false}) {
            ui::RestrictionsDialog dialog(s("PC02"), sampleSet(), send, prompt());
            EXPECT_EQ(dialog.windowTitle(), s("Restrictions (PC02)"));
            // The client dialog hides the Application tab (index 4), yet the program list still
            // travels in the set it sends.
            EXPECT_FALSE(dialog.editor().pages().isTabVisible(4));
            check(dialog.editor().flags(FlagGroup::InternetExplorer), 5);
            // The reply to the reboot question becomes the record's Reboot field.
            answer = reboot;
            questions.clear();
            dialog.apply(all);
            // Sending to all PCs asks without the PC-name prefix; sending to one prefixes the name
            // given to the dialog.
            EXPECT_EQ(questions,
                      QStringList{all ? s("Reboot Client?") : s("PC02: Reboot Client?")});
            ASSERT_FALSE(sent.isEmpty());
            TRestrictionRecord expected = sampleSet();
            expected.InternetExplorer[5] = 1;
            expected.Reboot = reboot;
            EXPECT_EQ(sent.last().set, expected); // the hidden program list goes back as it came
            EXPECT_EQ(sent.last().all, all);
            // Apply accepts the dialog whether or not a reboot was chosen.
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
    EXPECT_TRUE(errors.isEmpty());

    // A refusal is shown, and the dialog closes all the same.
    result = server::RemoteResult::refused(s("PC not found"));
    // An empty initial set is enough here: only the error path of a refused send is checked.
    ui::RestrictionsDialog dialog(s("PC02"), {}, send, prompt());
    dialog.apply(false);
    EXPECT_EQ(errors, QStringList{s("PC not found")});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

class ServerRestrictionsTest : public RestrictionsDialogTest {
protected:
    // Only Control Panel row 24 reports a desktop counterpart. The second callback logs each set
    // it is asked to apply and returns `desktopWorks`, so a test can make the desktop refuse.
    ui::DesktopEffect desktop() {
        return {[](FlagGroup group, int index) {
                    return group == FlagGroup::ControlPanel && index == 24;
                },
                [this](const TRestrictionRecord& set) {
                    applied.append(set);
                    return desktopWorks;
                }};
    }

    // A registry kept in a file under the temporary home, so each test starts from an empty store.
    platform::Registry registry{home.file(s("registry.db"))};
    QList<TRestrictionRecord> applied;
    bool desktopWorks = true;
};

TEST_F(ServerRestrictionsTest, OkStoresTheSetAsItReadsBack) {
    TRestrictionRecord before;
    before.General[5] = 1;
    // A set stored before the dialog opens must be what the editor shows on construction.
    ASSERT_TRUE(restrictions::PolicyStore(registry).apply(before));

    ui::ServerRestrictionsDialog dialog(registry, desktop(), prompt());
    EXPECT_EQ(dialog.windowTitle(), s("Server Restrictions"));
    EXPECT_TRUE(dialog.editor().pages().isTabVisible(4));
    EXPECT_EQ(dialog.editor().record(), before);

    TRestrictionRecord set = sampleSet();
    // Both rows of the shared policy value are set alike, so the tie between them cannot alter the
    // set on read-back.
    set.ControlPanel[ControlPanelBand] = set.General[GeneralBand] = 1;
    dialog.editor().load(set);
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty());

    // The run-only list keeps this program.
    set.Apps.append(TAppName::fromText(s("lanora-server")));
    EXPECT_EQ(restrictions::PolicyStore(registry).read(), set);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first(), set);

    // An empty program list switches the restriction off.
    ui::ServerRestrictionsDialog again(registry, desktop(), prompt());
    EXPECT_EQ(again.editor().record(), set);
    // With no names left, apply stores AppRestrictions as false even though it was on before.
    again.editor().apps().clear();
    ASSERT_TRUE(again.apply());
    EXPECT_FALSE(restrictions::PolicyStore(registry).read().AppRestrictions);
}

// Enter in the name box adds the name and nothing else: the dialog stays open, unapplied.
TEST_F(ServerRestrictionsTest, EnterInTheNameBoxOnlyAddsTheName) {
    ui::ServerRestrictionsDialog dialog(registry, desktop(), prompt());
    // The dialog is shown and the Application tab selected so the name box is visible and can hold
    // focus, as when a user presses Enter there.
    dialog.show();
    dialog.editor().pages().setCurrentIndex(4);
    dialog.editor().appName().setText(s("Steam.exe"));
    dialog.editor().appName().setFocus();
    enter(dialog.editor().appName());
    EXPECT_EQ(dialog.editor().appNames(), QStringList{s("steam.exe")});
    EXPECT_TRUE(dialog.isVisible());
    // Enter must not reach a default button: the dialog is neither accepted nor applied to the
    // desktop.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(applied.isEmpty());
}

TEST_F(ServerRestrictionsTest, ADesktopThatRefusesIsReportedAndTheDialogStaysOpen) {
    desktopWorks = false;
    ui::ServerRestrictionsDialog dialog(registry, desktop(), prompt());
    check(dialog.editor().flags(FlagGroup::ControlPanel), 24);
    // When the desktop callback returns false, apply fails, one error is reported and the dialog
    // stays unaccepted.
    EXPECT_FALSE(dialog.apply());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(ServerRestrictionsTest, OnePolicyValueInTwoGroupsIsOneCheck) {
    ui::ServerRestrictionsDialog dialog(registry, desktop(), prompt());
    QListWidget& general = dialog.editor().flags(FlagGroup::General);
    QListWidget& controlPanel = dialog.editor().flags(FlagGroup::ControlPanel);
    // Checking the shared value on one page checks it on the other, and clearing either clears
    // both.
    check(general, GeneralBand);
    EXPECT_TRUE(checked(controlPanel, ControlPanelBand));
    check(controlPanel, ControlPanelBand, false);
    EXPECT_FALSE(checked(general, GeneralBand));

    // A set that disagrees takes the Control Panel's value, the one applied last.
    for (const bool on : {true, false}) {
        TRestrictionRecord set;
        // Each pass gives the two rows opposite values; after load both show the Control Panel
        // byte.
        set.General[GeneralBand] = on ? 0 : 1;
        set.ControlPanel[ControlPanelBand] = on ? 1 : 0;
        dialog.editor().load(set);
        EXPECT_EQ(checked(general, GeneralBand), on);
        EXPECT_EQ(checked(controlPanel, ControlPanelBand), on);
    }

    // The client dialog sends both bytes as they are: no tie there.
    ui::RestrictionsDialog client(s("PC02"), {}, {}, prompt());
    check(client.editor().flags(FlagGroup::General), GeneralBand);
    EXPECT_FALSE(checked(client.editor().flags(FlagGroup::ControlPanel), ControlPanelBand));
}

TEST_F(ServerRestrictionsTest, FlagsWithoutADesktopCounterpartShowTheyAreOnlyStored) {
    ui::ServerRestrictionsDialog dialog(registry, desktop(), prompt());
    const QListWidget& controlPanel = dialog.editor().flags(FlagGroup::ControlPanel);
    // Row 24, the only row the desktop callback accepts, has no tooltip. Other rows are marked as
    // stored only, and the client dialog marks none.
    EXPECT_TRUE(controlPanel.item(24)->toolTip().isEmpty());
    EXPECT_EQ(controlPanel.item(23)->toolTip(), s("No effect on this machine"));
    EXPECT_EQ(dialog.editor().flags(FlagGroup::General).item(0)->toolTip(),
              s("No effect on this machine"));

    ui::RestrictionsDialog client(s("PC02"), {}, {}, prompt());
    EXPECT_TRUE(client.editor().flags(FlagGroup::General).item(0)->toolTip().isEmpty());
}

// A PC's answer opens its dialog, and what the dialog sends is the file the PCs fetch. Opens
// the server's sockets: skips outside scripts/netns-run.
class RestrictionsCaptureTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        sessions::TVornClient& c = *runtime->hub().VornClients().Add(s("PC02"));
        c.setIp(s("127.0.0.2"));
        c.setStatus(net::TClientState::csRunning);
        pc = &c;
        replies = std::make_unique<ui::RemoteReplies>(*runtime, nullptr);
    }
    // The replies are destroyed before the runtime they were built on.
    void TearDown() override {
        replies.reset();
        runtime.reset();
    }

    sessions::TVornClient* pc = nullptr;
    std::unique_ptr<ui::RemoteReplies> replies;
};

TEST_F(RestrictionsCaptureTest, AnAnswerOpensTheDialogAndApplyWritesTheFileThePcsFetch) {
    if (!started())
        return;
    // The answer stops inside the drive masks: the rest reads as zero.
    const QByteArray whole = sampleSet().encode();
    // Cutting one byte past HiddenDrivesAt keeps HiddenDrives 5 whole but drops PreventedDrives,
    // which decodes as 0 rather than the sample's Z: bit.
    const QByteArray cut = whole.left(net::TRestrictionRecord::HiddenDrivesAt + 1);
    Q_EMIT runtime->tcp().onRestrictionsCapture(pc, cut);
    // The open dialog is looked up by the PC's name.
    ui::RestrictionsDialog* dialog = replies->restrictionsDialog(s("PC02"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), s("Restrictions (PC02)"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->editor().record(), TRestrictionRecord::decode(cut));
    EXPECT_EQ(dialog->editor().record().HiddenDrives, 5u);
    EXPECT_EQ(dialog->editor().record().PreventedDrives, 0u);

    // A newer answer of the PC takes the dialog's place.
    Q_EMIT runtime->tcp().onRestrictionsCapture(pc, whole);
    dialog = replies->restrictionsDialog(s("PC02"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->editor().record(), sampleSet());

    QStringList questions, errors;
    // Only the question and error callbacks are given; apply needs no file choice.
    dialog->setPrompt({[&](const QString& q) {
                           questions << q;
                           return true;
                       },
                       [&](const QString& t) { errors << t; },
                       {},
                       {}});
    dialog->apply(false);
    EXPECT_EQ(questions, QStringList{s("PC02: Reboot Client?")});
    EXPECT_TRUE(errors.isEmpty());
    TRestrictionRecord sent = sampleSet();
    sent.Reboot = true;
    // Applying to one PC writes the encoded set, with Reboot taken from the reboot answer, to
    // restrictions.dat in the runtime's home.
    EXPECT_EQ(test::readAll(home.file(s("restrictions.dat"))), sent.encode());
}

} // namespace
