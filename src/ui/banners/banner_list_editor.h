#pragma once

#include "desk/local_banners.h"
#include "platform/registry.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace lanora::ui {

struct OptionsPrompts;

// The operator's own banners as the options dialog edits them: a working copy of the list
// in the registry, changed by "Add...", "Edit..." and "Remove" and written back by store(),
// so that nothing reaches the PCs before the dialog's OK.
class BannerListEditor : public QWidget {
public:
    BannerListEditor(platform::Registry& registry, OptionsPrompts& prompts,
                     QWidget* parent = nullptr);

    // The list as the registry holds it now.
    void load();
    // The differences to what load() read: removed banners are unlisted, added ones listed
    // with a count of 0, edited ones get their folder and period; the rest keep their counts.
    void store();

    // The buttons' actions: false when nothing changed.
    bool addBanner();
    bool editSelected();
    bool removeSelected();

    QList<desk::LocalBanner> banners() const;
    QTreeWidget* list() const { return list_; }

private:
    struct Row {
        desk::LocalBanner banner;
        bool added = false; // listed anew on store, even over a banner of the same name
    };
    void refresh();
    int selectedRow() const;
    qsizetype rowNamed(const QString& name) const;

    desk::LocalBanners banners_;
    OptionsPrompts& prompts_;
    QList<desk::LocalBanner> loaded_;
    QList<Row> rows_;
    QTreeWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
};

} // namespace lanora::ui
