#pragma once

#include "desk/sync_desk.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace lanora::ui {

class SyncFolderDialog;

// How the Sync page reaches the operator; tests answer in its place. Texts arrive translated.
struct SyncPrompt {
    std::function<bool(const QString& question)> ask;   // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;     // titled "Error"
    std::function<bool(SyncFolderDialog& dialog)> exec; // runs the folder dialog; true on OK
};
SyncPrompt syncPromptBoxes(QWidget* parent);

// The "Sync" page: the server's folders mirrored to the PCs, every PC that takes part with
// its state and progress, and the log. Everything it does goes through the desk's SyncDesk,
// and it shows what the desk reports.
class SyncPage : public QWidget {
    Q_OBJECT
public:
    // What the buttons and the menu items run, by the control's tag.
    enum Tag {
        SyncAll = 0,
        CheckAll = 1,
        StopAll = 2,
        SyncSelected = 3,
        CheckSelected = 4,
        StopSelected = 5
    };
    enum FolderColumn { FolderNameColumn, LocalColumn, RemoteColumn, KeyColumn };
    enum ClientColumn { HostColumn, InfoColumn, StatusColumn, StartedColumn, EstimatedColumn };
    enum LogColumn { TimeColumn, LogHostColumn, TextColumn };

    // showLog: the setting "Show Sync log", read whenever the log changes.
    SyncPage(desk::SyncDesk& desk, std::function<bool()> showLog, QWidget* parent = nullptr);

    void setPrompt(SyncPrompt prompt) { prompt_ = std::move(prompt); }
    SyncPrompt& prompt() { return prompt_; }

    // The action of a button or menu item with that tag.
    void run(int tag);
    void addFolder();
    // Double-click on a folder row.
    void editFolder(QTreeWidgetItem* row);
    // "Delete" and the Delete key: the selected folders, after asking.
    void deleteFolders();

    // Everything again from the desk: after the options changed "Show Sync log".
    void refresh();

    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }
    QPushButton& analyzeButton() { return *analyze_; }
    QToolButton& syncButton() { return *sync_; }
    QToolButton& stopButton() { return *stop_; }
    QTreeWidget& folderList() { return *folders_; }
    QTreeWidget& clientList() { return *clients_; }
    QTreeWidget& logList() { return *log_; }

protected:
    // The Delete key in the folder list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* tagMenu(int allTag, int selectedTag);
    void showFolders();
    void showRows();
    void showLogLines();
    void showEnabled(bool enabled);
    void clientSelectionChanged();
    void writeRow(QTreeWidgetItem& item, const desk::SyncRow& row);

    desk::SyncDesk& desk_;
    std::function<bool()> showLog_;
    SyncPrompt prompt_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* analyze_;
    QToolButton* sync_;
    QToolButton* stop_;
    QTreeWidget* folders_;
    QTreeWidget* clients_;
    QTreeWidget* log_;
    bool showingRows_ = false; // the rows are being written: their selection is not the operator's
};

} // namespace lanora::ui
