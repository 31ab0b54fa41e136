/*
 * Checks ClientAdminDialog in its plain form and in its key form: row captions, which fields are
 * masked, and that apply accepts only a form that passes. It also checks that showKeyChangeOutcome
 * reports a key change as news or as an error. Prompts go to recording lists, so no message box
 * opens.
 */
#include "qt_app.h"
#include "support/text.h"
#include "ui/remote/admin_dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;

namespace {

// The captions of the dialog's rows, top to bottom.
QStringList captions(QDialog& dialog) {
    QStringList out;
    // Only rows whose label role holds a QLabel count. Without a QFormLayout the list comes back
    // empty.
    const auto* form = dialog.findChild<QFormLayout*>();
    for (int row = 0; form && row < form->rowCount(); ++row)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                out << label->text();
    return out;
}

class AdminDialogsTest : public ::testing::Test {
protected:
    // Makes sure the QApplication exists before any widget is built.
    void SetUp() override { test::qtApp(); }
    ui::OperatorPrompts recordingPrompts() {
        // The callbacks are given by position: the first records errors, the second infos.
        return {[this](const QString& t) { errors << t; },
                [this](const QString& t) { infos << t; }};
    }
    QStringList errors, infos;
};

TEST_F(AdminDialogsTest, BothDialogsAskTheirFieldsWithEverySecretMasked) {
    ui::ClientAdminDialog admin(false);
    EXPECT_EQ(admin.windowTitle(), s("Admin Information"));
    EXPECT_EQ(captions(admin),
              (QStringList{s("Admin Username"), s("Admin Password"), s("Re-enter Password")}));
    // The plain dialog has no key field. In the key dialog the key row sits between the password
    // and its repeat.
    EXPECT_EQ(admin.key(), nullptr);
    EXPECT_EQ(admin.user().echoMode(), QLineEdit::Normal);
    EXPECT_EQ(admin.password().echoMode(), QLineEdit::Password);
    EXPECT_EQ(admin.repeat().echoMode(), QLineEdit::Password);

    ui::ClientAdminDialog key(true);
    EXPECT_EQ(key.windowTitle(), s("Server / Client Password"));
    EXPECT_EQ(captions(key), (QStringList{s("Admin Username"), s("Admin Password"),
                                          s("Server / Client Password"), s("Re-enter Password")}));
    ASSERT_NE(key.key(), nullptr);
    EXPECT_EQ(key.key()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key.password().echoMode(), QLineEdit::Password);
    EXPECT_EQ(key.repeat().echoMode(), QLineEdit::Password);
}

// The repetition belongs to the key in the key dialog: a repeated password is refused there.
TEST_F(AdminDialogsTest, OkClosesOnlyAFormThatCanGoOut) {
    ui::ClientAdminDialog dialog(true);
    dialog.setPrompts(recordingPrompts());
    dialog.user().setText(s("admin"));
    dialog.password().setText(s("pw"));
    dialog.key()->setText(s("NEWKEY"));
    dialog.repeat().setText(s("pw"));
    // The repeat matches the password but not the key, so the one error is raised and the dialog
    // stays open.
    dialog.apply();
    EXPECT_EQ(errors, QStringList{s("All fields are required. Passwords must be equal.")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.repeat().setText(s("NEWKEY"));
    dialog.apply();
    // The error count stays at 1, so the second apply raised nothing new, and form() returns the
    // fields exactly as typed.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const desk::ClientAdminForm form = dialog.form();
    EXPECT_EQ(form.user, s("admin"));
    EXPECT_EQ(form.password, s("pw"));
    EXPECT_EQ(form.key, s("NEWKEY"));
    EXPECT_EQ(form.repeat, s("NEWKEY"));
}

TEST_F(AdminDialogsTest, TheEndOfAKeyChangeIsNewsOrAWarningByWhoAnswered) {
    // The messages show the third member as the PCs that took the key and the fourth as those that
    // did not answer.
    desk::KeyChangeOutcome all{true, true, {s("PC1"), s("PC2")}, {}};
    ui::showKeyChangeOutcome(all, recordingPrompts());
    EXPECT_EQ(infos, QStringList{s("The server and 2 PC(s) speak the new key.")});
    EXPECT_TRUE(errors.isEmpty());

    infos.clear();
    // One PC that did not answer is enough to turn the report into an error, which names that PC.
    desk::KeyChangeOutcome one{true, true, {s("PC1")}, {s("PC2")}};
    ui::showKeyChangeOutcome(one, recordingPrompts());
    EXPECT_EQ(errors,
              QStringList{s("The server and 1 PC(s) speak the new key. Did not answer: PC2.")});

    errors.clear();
    // When no PC took the key, the error says the server keeps its own and lists every PC that did
    // not answer.
    desk::KeyChangeOutcome none{true, false, {}, {s("PC1"), s("PC2")}};
    ui::showKeyChangeOutcome(none, recordingPrompts());
    EXPECT_EQ(errors, QStringList{s("No PC took the new key, so the server keeps its own. Did "
                                    "not answer: PC1, PC2.")});
    EXPECT_TRUE(infos.isEmpty());
}

} // namespace
