#pragma once

#include "desk/shortcuts.h"
#include "operators/rights.h"

#include <QAction>
#include <QListView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>

class QInputDialog;

namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

// How the shortcuts page reaches the operator and the desktop; tests answer in their place.
// Texts arrive translated.
struct ShortcutsPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    // An input box with its title, prompt and first text; none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label,
                                         const QString& text)>
        input;
    std::function<QString(const QString& title)> openFile; // empty when none was chosen
    std::function<bool(const QString& target)> open;       // OpenShortcut
};
ShortcutsPrompt shortcutsPromptBoxes(QWidget* parent);
// The input box of "New Shortcut" and "WWW", ready to be shown.
void prepareInputBox(QInputDialog& box, const QString& title, const QString& label,
                     const QString& text);

// The "Shortcuts" page: the operator's own launcher of programs, documents and web addresses
// kept in "shortcuts.ini". The list is read from the file while the page is shown and let go
// when it is hidden; one model serves the icon view and the details view.
class ShortcutsPage : public QWidget {
    Q_OBJECT
public:
    enum Column { CaptionColumn, TargetColumn, ColumnCount };

    // cashier: the operator at the desk, whose rights enable the buttons (none: all).
    ShortcutsPage(QString iniPath, std::function<const operators::TCashier*()> cashier,
                  QWidget* parent = nullptr);

    void setPrompt(ShortcutsPrompt prompt) { prompt_ = std::move(prompt); }
    ShortcutsPrompt& prompt() { return prompt_; }

    // The list again from the file, nothing selected.
    void LoadShortcuts();
    // The operator's rights, again: after another operator logs in.
    void applyRights();
    // Details (with grid lines or not) or large icons.
    void setView(bool detailed, bool grid);

    // The page's commands: "New Shortcut", "WWW", "Delete Shortcut", "Run".
    void NewShortcut();
    void AddWeb();
    void DeleteShortcut();
    void Run();

    const QList<desk::ShortcutRow>& rows() const { return rows_; }
    // The row of that caption; -1 when the list has none.
    int rowOf(const QString& caption) const;
    void selectRow(int row);
    QStandardItemModel& model() { return model_; }
    // The view the operator sees now ("lstShortcuts").
    QAbstractItemView& lstShortcuts();
    QListView& iconView() { return *icons_; }
    QTableView& detailsView() { return *details_; }
    QAction& wwwAction() { return *www_; }
    QAction& newAction() { return *new_; }
    QAction& deleteAction() { return *delete_; }
    QAction& runAction() { return *run_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void clearList();
    void selectionChanged();
    const desk::ShortcutRow* selectedRow() const;
    bool denied(operators::Right right) const;
    void add(const QString& description, const QString& path);

    desk::Shortcuts shortcuts_;
    std::function<const operators::TCashier*()> cashier_;
    ShortcutsPrompt prompt_;
    QList<desk::ShortcutRow> rows_;
    QStandardItemModel model_;
    QStackedWidget* stack_;
    QListView* icons_;
    QTableView* details_;
    QAction* www_;
    QAction* new_;
    QAction* delete_;
    QAction* run_;
};

} // namespace lanora::ui
