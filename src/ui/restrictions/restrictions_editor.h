#pragma once

#include "net/restriction_record.h"
#include "restrictions/desktop_lockdown.h"
#include "ui/restrictions/restrictions_prompt.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace lanora::ui {

// The pages that edit one restriction set, shared by the dialog for the client PCs and the
// one for this machine: three check lists of flags in record order, the two drive lists and
// the program list, with the file operations both dialogs offer.
class RestrictionsEditor : public QWidget {
    Q_OBJECT
public:
    explicit RestrictionsEditor(RestrictionsPrompt prompt, QWidget* parent = nullptr);
    void setPrompt(RestrictionsPrompt prompt) { prompt_ = std::move(prompt); }

    void load(const net::TRestrictionRecord& set);
    // Everything the pages show; the reboot flag is the caller's question.
    net::TRestrictionRecord record() const;
    // Unchecks every flag and drive; the program list stays.
    void clearFlags();

    // The client dialog keeps the program page out of sight: what was loaded goes back as is.
    void showApplicationPage(bool shown);
    // Two groups may name the same policy value: their checks then move together, and a loaded
    // set that disagrees takes the later group's value, the one that is applied last.
    void tieSharedPolicies();
    // Shows which entries are only stored on this machine: flags without a desktop
    // counterpart, the drives and the program list.
    void markNoEffect(const std::function<bool(restrictions::FlagGroup, int)>& hasEffect);

    // "File" > "Open" / "Save": configuration files, chosen by the operator.
    void openConfig();
    void saveConfig();
    // False, after telling the operator, when the file is refused or cannot be written.
    bool openConfigFile(const QString& path);
    bool saveConfigFile(const QString& path);

    // The program page's buttons. addApp is false when the name is empty or already listed.
    bool addApp();
    void removeApp();
    void pickProgram();
    void loadAppList();
    void saveAppList();

    // The widgets, for the dialogs' layout and for tests.
    QTabWidget& pages() const { return *pages_; }
    QListWidget& flags(restrictions::FlagGroup group) const;
    QListWidget& hiddenDrives() const { return *hidden_; }
    QListWidget& preventedDrives() const { return *prevented_; }
    QCheckBox& appRestrictions() const { return *appRestrictions_; }
    QLineEdit& appName() const { return *appName_; }
    QListWidget& apps() const { return *apps_; }
    QStringList appNames() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* flagPage(QListWidget*& list, QLabel*& note, const QStringList& captions);
    QWidget* drivePage();
    QWidget* applicationPage();
    QListWidget* driveList();
    void driveChanged(QListWidget& list, QListWidgetItem& item);
    void flagChanged(restrictions::FlagGroup group, const QListWidgetItem& item);
    void setChecked(QListWidget& list, int row, bool on);
    void loadMask(QListWidget& list, quint64 mask);
    void followLaterGroup();

    RestrictionsPrompt prompt_;
    QTabWidget* pages_;
    QListWidget* general_ = nullptr;
    QListWidget* internetExplorer_ = nullptr;
    QListWidget* controlPanel_ = nullptr;
    QLabel* generalNote_ = nullptr;
    QLabel* internetExplorerNote_ = nullptr;
    QLabel* controlPanelNote_ = nullptr;
    QListWidget* hidden_ = nullptr;
    QListWidget* prevented_ = nullptr;
    QLabel* driveNote_ = nullptr;
    QCheckBox* appRestrictions_ = nullptr;
    QLineEdit* appName_ = nullptr;
    QListWidget* apps_ = nullptr;
    QLabel* appNote_ = nullptr;
    int applicationIndex_ = -1;
    // Row in the General list and row in the Control Panel list of one shared policy value.
    QList<std::pair<int, int>> tied_;
    // Set while the pages change their own checks, so that the change does not spread again.
    bool quiet_ = false;
};

// The menu both restriction dialogs open with: "File" > "Open", "Save" and "Exit".
void addFileMenu(QBoxLayout& layout, QDialog& dialog, RestrictionsEditor& editor);

} // namespace lanora::ui
