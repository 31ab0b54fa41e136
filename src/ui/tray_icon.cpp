/*
 * Connects a tray icon to three callbacks supplied by the window's owner. The one menu item added
 * here calls toggle, which asks windowHidden whether to show or to hide. The item's caption is
 * worked out again each time the menu opens and after each toggle, so it stays right when the
 * window changes state some other way.
 */
#include "ui/tray_icon.h"

#include "lang/translation_table.h"
#include "ui/pc_icons.h"

namespace lanora::ui {

TrayIcon::TrayIcon(std::function<void()> hideWindow, std::function<void()> showWindow,
                   std::function<bool()> windowHidden, QObject* parent)
    : QObject(parent), hide_(std::move(hideWindow)), show_(std::move(showWindow)),
      hidden_(std::move(windowHidden)), toggle_(menu_.addAction(QString())) {
    icon_.setIcon(programIcon());
    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QStringLiteral("Lanora Server"));
    connect(toggle_, &QAction::triggered, this, &TrayIcon::toggle);
    connect(&menu_, &QMenu::aboutToShow, this, &TrayIcon::updateCaption);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double-click only ever shows the window; it never hides a visible one.
                if (reason == QSystemTrayIcon::DoubleClick && hidden_())
                    show_();
            });
    updateCaption();
}

void TrayIcon::toggle() {
    if (hidden_())
        show_();
    else
        hide_();
    updateCaption();
}

void TrayIcon::updateCaption() {
    toggle_->setText(lang::Translate(hidden_() ? QStringLiteral("Show") : QStringLiteral("Hide")));
}

} // namespace lanora::ui
