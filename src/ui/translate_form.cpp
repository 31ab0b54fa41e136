#include "ui/translate_form.h"

#include "lang/translation_table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace lanora::ui {

namespace {

QString tr(const QString& text) {
    return lang::Translate(text);
}

// Column titles of a view whose model keeps them as items.
void translateHeaders(QAbstractItemView& view) {
    if (auto* table = qobject_cast<QTableWidget*>(&view)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                item->setText(tr(item->text()));
        return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(&view)) {
        if (QTreeWidgetItem* header = tree->headerItem())
            for (int c = 0; c < header->columnCount(); ++c)
                header->setText(c, tr(header->text(c)));
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(&view)) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(tr(list->item(i)->text()));
        return;
    }
    if (auto* model = qobject_cast<QStandardItemModel*>(view.model())) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (QStandardItem* item = model->horizontalHeaderItem(c))
                item->setText(tr(item->text()));
    }
}

void translateWidget(QWidget& w) {
    if (!w.toolTip().isEmpty())
        w.setToolTip(tr(w.toolTip()));
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if (!label->text().isEmpty())
            label->setText(tr(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
        // A tool button that shows an action follows the action's caption.
        auto* tool = qobject_cast<QToolButton*>(&w);
        if ((!tool || !tool->defaultAction()) && !button->text().isEmpty())
            button->setText(tr(button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(&w)) {
        group->setTitle(tr(group->title()));
    } else if (auto* tabs = qobject_cast<QTabBar*>(&w)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, tr(tabs->tabText(i)));
    } else if (auto* edit = qobject_cast<QLineEdit*>(&w)) {
        if (!edit->placeholderText().isEmpty())
            edit->setPlaceholderText(tr(edit->placeholderText()));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&w)) {
        translateHeaders(*view);
    }
}

void translateAction(QAction& action) {
    if (action.isSeparator() || action.text().isEmpty())
        return;
    // Menu captions keep a literal "&" written as "&&"; the lookup strips single ones.
    QString text = tr(action.text());
    action.setText(text);
}

} // namespace

void TranslateForm(QWidget* form) {
    if (!form)
        return;
    if (!form->windowTitle().isEmpty())
        form->setWindowTitle(tr(form->windowTitle()));
    // Each action once, wherever it is shown (a menu's caption is its own action).
    QList<QAction*> actions = form->findChildren<QAction*>();
    for (QAction* action : form->actions())
        if (!actions.contains(action))
            actions << action;
    for (QAction* action : actions)
        translateAction(*action);
    for (QWidget* child : form->findChildren<QWidget*>()) {
        // Combo boxes hold data to choose from, and their inner widgets are not the form's.
        if (qobject_cast<QComboBox*>(child->parentWidget()))
            continue;
        if (qobject_cast<QMenu*>(child))
            continue; // its caption is its menu action's
        translateWidget(*child);
    }
}

void TranslateOpenWindows() {
    // Menus and dialogs with a parent are translated with their parent's window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            TranslateForm(window);
}

} // namespace lanora::ui
