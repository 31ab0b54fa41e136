#pragma once

#include "ui/options_context.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QStackedWidget;
class QTreeWidget;

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

// The options: a tree of pages on the left, the chosen page on the right. The pages edit a
// copy of the server's settings; OK checks every page, hands what changed to the server,
// saves the settings and the view, tells the client PCs a changed logout rule and pings the
// network. Cancel leaves the server as it was (the operator pages store their own buttons'
// changes at once).
class OptionsDialog : public QDialog {
public:
    OptionsDialog(desk::ServerRuntime& runtime, OptionsPrompts prompts, QWidget* parent = nullptr);

    QStringList pageTitles() const;
    // Shows the page of that title; false when there is none.
    bool selectPage(const QString& title);
    QString currentPage() const;

    // What OK does; false (the dialog stays open on the first refusing page) when a value
    // was refused.
    bool apply();
    void accept() override;

private:
    void applyTables();
    void applySyncComputers();

    desk::ServerRuntime& runtime_;
    OptionsPrompts prompts_;
    OptionsDraft original_;
    OptionsDraft draft_;
    OptionsContext context_;
    QList<OptionsPage> pages_;
    QTreeWidget* tree_;
    QStackedWidget* stack_;
};

// The main window's "Options...": only the administrator (or no installed operator, when
// operator login is off) gets the dialog. True when it was confirmed; the caller then applies
// the view settings to its window.
bool showOptionsDialog(desk::ServerRuntime& runtime, const operators::TCashier* cashier,
                       QWidget* parent);

} // namespace lanora::ui
