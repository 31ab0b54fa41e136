#pragma once

#include <QString>

namespace lanora::platform {

// The program's home folder (the "program folder" of the design): every data file, the
// registry, the database and the logs live below it. One spelling per folder: "Data/"
// serves the names written "Data\..." and "data\...".
class HomeFolder {
public:
    // --home DIR, else $LANORA_HOME, else $XDG_DATA_HOME/lanora (~/.local/share/lanora).
    static QString resolve(const QString& commandLineHome = {});

    explicit HomeFolder(QString root);

    const QString& root() const { return root_; }
    // Creates the folder with mode 0700 when missing; false when it cannot be made.
    bool ensureExists() const;
    // Absolute path of a name relative to the home folder, in either spelling
    // ("Data\\Data.ini", "data/dbup.ini") -> "<home>/Data/Data.ini".
    QString file(const QString& relative) const;

private:
    QString root_;
};

// Normalises a relative name of the design: backslashes become slashes and the folders
// that the design spells in two ways get one spelling.
QString normaliseRelativeName(const QString& relative);

// The program's own temporary folder: "Lanora" below the user's temporary folder, 0700.
QString programTempFolder();
bool ensurePrivateFolder(const QString& path);

// The relative names the program uses, spelled once.
namespace files {
inline const QString DataIni = QStringLiteral("Data/Data.ini");
inline const QString ChangePcIni = QStringLiteral("Data/changepc.ini");
inline const QString TimersIni = QStringLiteral("Data/Timers.ini");
inline const QString MonitorsIni = QStringLiteral("Data/monitors.ini");
inline const QString DbUpIni = QStringLiteral("Data/dbup.ini");
inline const QString FontDat = QStringLiteral("Data/Font.dat");
inline const QString BadWords = QStringLiteral("Data/badwords.txt");
inline const QString SyncList = QStringLiteral("Data/synclist.dat");
inline const QString SyncSelection = QStringLiteral("Data/synsel.dat");
inline const QString ReceiptRtf = QStringLiteral("Data/receipt.rtf");
inline const QString TmpReceiptRtf = QStringLiteral("Data/tmpreceipt.rtf");
inline const QString TicketRtf = QStringLiteral("Data/ticket.rtf");
inline const QString CommandsTxt = QStringLiteral("Data/commands.txt");
inline const QString ParamsTxt = QStringLiteral("Data/params.txt");
inline const QString BatsTxt = QStringLiteral("Data/bats.txt");
inline const QString BatsFolder = QStringLiteral("bats");
inline const QString UrlList = QStringLiteral("urllist.txt");
inline const QString TmpTicketRtf = QStringLiteral("Data/tmpticket.rtf");
inline const QString LngIni = QStringLiteral("lng.ini");
inline const QString ShortcutsIni = QStringLiteral("shortcuts.ini");
inline const QString MarginsIni = QStringLiteral("margins.ini");
inline const QString Restrictions = QStringLiteral("restrictions.dat");
inline const QString ErrorLog = QStringLiteral("Error.log");
inline const QString DataErrorLog = QStringLiteral("DataError.log");
inline const QString DumpLog = QStringLiteral("Dump.log");
inline const QString Registry = QStringLiteral("registry.db");
inline const QString Database = QStringLiteral("Db/lanora.db");
inline const QString LanguageFolder = QStringLiteral("Language");
inline const QString ControlSocket = QStringLiteral("control.sock");
} // namespace files

} // namespace lanora::platform
