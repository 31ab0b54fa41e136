#pragma once

#include "sync/sync_definitions.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace lanora::ui {

// "Add new folder": a folder of this server's disk chosen in a tree, the folder the PCs keep
// it in, and the programs inside it that get a desktop shortcut on the PCs. Used for adding
// and for editing a folder; what it returns is checked by the desk, not here.
class SyncFolderDialog : public QDialog {
    Q_OBJECT
public:
    enum ShortcutColumn { NameColumn, ShortcutColumn };

    // Where the PCs keep a new folder until the operator chooses one.
    static inline const QString RemoteStart = QStringLiteral("C:\\");

    explicit SyncFolderDialog(QWidget* parent = nullptr);

    // Fills the dialog with a folder that is already defined.
    void setDraft(const sync::SyncFolderDraft& draft);
    sync::SyncFolderDraft draft() const;

    // A folder chosen in the tree: it becomes the local folder, the remote one follows it
    // while the operator has not typed a remote folder of his own, and the shortcuts, which
    // belong to the old folder, go.
    void chooseFolder(const QString& path);
    // A program for a shortcut: taken only from inside the local folder. False, after saying
    // why, when it is outside.
    bool addShortcutFile(const QString& file);

    // How "Add" asks for a program (a file dialog opened in `folder`; empty: cancelled) and
    // how the dialog says why it refused one. Tests answer in their place.
    void setFilePicker(std::function<QString(const QString& folder)> pick) {
        pickFile_ = std::move(pick);
    }
    void setMessage(std::function<void(const QString&)> say) { say_ = std::move(say); }

    QTreeView& folderTree() { return *tree_; }
    QLineEdit& localEdit() { return *local_; }
    QLineEdit& remoteEdit() { return *remote_; }
    QCheckBox& shortcutBox() { return *createShortcut_; }
    QTreeWidget& shortcutList() { return *shortcuts_; }
    QPushButton& addButton() { return *add_; }
    QAction& deleteAction() { return *delete_; }
    QAction& renameAction() { return *rename_; }

private:
    void treeChosen(const QModelIndex& index);
    void shortcutToggled(bool on);
    void addShortcut();
    void deleteSelected();
    void renameCurrent();
    void addShortcutRow(const sync::SyncShortcut& shortcut);
    void showInTree(const QString& path);
    QString localFolder() const; // the local edit's folder, ending in "/"

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLineEdit* local_;
    QLineEdit* remote_;
    QCheckBox* createShortcut_;
    QTreeWidget* shortcuts_;
    QPushButton* add_;
    QAction* delete_;
    QAction* rename_;
    QString lastAutoRemote_; // what the remote edit was last set to by a chosen folder
    bool filling_ = false;   // the tree follows setDraft: no folder is being chosen
    QString revealing_;      // the folder the tree was opened at, kept in sight
    std::function<QString(const QString&)> pickFile_;
    std::function<void(const QString&)> say_;
};

} // namespace lanora::ui
