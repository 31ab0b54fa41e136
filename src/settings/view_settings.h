#pragma once

#include "settings/records.h"

#include <QString>

#include <array>

namespace lanora::settings {

// The main window's layout and front-desk switches. Defaults that come from the system
// (date format, currency) or from the home folder (backup folder) are filled in by the store.
struct ViewSettings {
    std::array<qint32, 9> QuickTimeButtons{10, 15, 30, 45, 60, 90, 120, 180, 240}; // "b1".."b9"
    QString TimeFormat;
    QString Style;
    QString MonitorBG;
    QString ClientTheme;
    qint32 MonitorColor = 16316664;
    qint32 ViewStyle = 3; // 0 icons, 1 small icons, 2 list, 3 details
    bool GridLines = true;
    bool MonitorTool = true;
    bool AutoArrange = true;
    bool ShowClock = true;
    bool TrayIcon = true;
    bool URLLogActive = true;
    bool AutoHide = false;
    QString Currency;
    qint32 CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    qint32 SyncOption = 0;
    qint32 Dbloption = 0; // 0 login, 1 prepaid login, 2 play and pay
    bool ShowAnim = true;
    bool ToolBarNew = false;
    bool StatusBar = true;
    bool LeftPanel = true;
    qint32 LMenu = 0;
    bool BottomPanel = true;
    bool NoError = false;
    bool ShowTickets = true;
    bool Mlng = true;
    bool Sync_Enabled = true;
    bool Sync_Sch = false;
    qint32 Sync_Sch_Int = 5;
    bool SmallIcons = false;
    bool Sync_Terminate = true;
    qint32 Sync_LogSize = 1000;
    bool Sync_ShowLog = true;
    bool AutoBackup = true;
    QString BackupFile;
    TDownloadInfo ClientVer;
    bool TimerGrid = true;
    bool ShortcutGrid = false;
    qint32 ShortcutDetailed = 0;
    bool DRDWay = true;

    // Single values beside the table, each with its own reader and writer.
    QString NoUpdate;        // per user
    bool AutoDelete = false; // per user
    QString Language;
};

} // namespace lanora::settings
