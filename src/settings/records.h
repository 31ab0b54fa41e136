#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace lanora::settings {

// The records kept as binary registry values and data files. Each has an explicit
// little-endian layout; decode() refuses bytes of any other size and leaves the record as it
// was. Short strings are a length byte and ANSI characters; text longer than the field is cut.

// A font as the printer settings and the options dialog describe it.
struct TFontInfo {
    static constexpr int Size = 89;
    QString FontName; // up to 75 characters
    qint32 CharSet = 0;
    qint32 PointSize = 0; // the record's "Size"
    qint32 Color = 0;
    quint8 Style = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    bool operator==(const TFontInfo&) const = default;
};

// The default printer; only its name is used (receipts, tickets, the spooler watcher).
struct TPrinterRecord {
    static constexpr int Size = 353;
    QString Name; // up to 255 characters
    qint32 MarginX = 0;
    qint32 MarginY = 0;
    TFontInfo Font;
    bool operator==(const TPrinterRecord&) const = default;
};

// Filter and bandwidth options sent to the client PCs.
struct TFilterData {
    static constexpr int Size = 781;
    quint32 DataSize = 0; // the record's "Size"
    bool Active = false;
    bool ShowReason = false;
    bool ShowReason2 = false;
    bool ShowReason3 = false;
    QString Reason, Reason2, Reason3; // up to 255 characters each
    bool BWEnabled = false;
    qint32 BWidth = 0;
    bool operator==(const TFilterData&) const = default;
};

// Drives C to Z chosen for the disk protection of the client PCs.
struct TDirs {
    static constexpr int Size = 24;
    std::array<bool, Size> selected{}; // [0] is drive C
    // The selected drive letters in order, e.g. "CE".
    QString letters() const;
    // Letters C..Z in any order and case; false (record unchanged) on anything else.
    bool setLetters(const QString& letters);
    bool operator==(const TDirs&) const = default;
};

// The client update package last downloaded.
struct TDownloadInfo {
    static constexpr int Size = 1030;
    QString sFile, sUrl, sSum, sVersion; // up to 255 characters each
    quint32 sSize = 0;
    bool Server = false;
    bool Succ = false;
    bool operator==(const TDownloadInfo&) const = default;
};

// The dialog font shared by every dialog, kept in its own data file.
struct DialogFont {
    static constexpr int Size = 271;
    quint8 CharSet = 0;
    qint32 Color = 0;
    qint32 Height = 0; // pixels
    QString Name;      // up to 255 characters
    quint8 Pitch = 0;  // 0 default, 1 variable, 2 fixed
    qint32 PointSize = 0;
    quint8 Style = 0; // as TFontInfo::Style
    bool operator==(const DialogFont&) const = default;
};

QByteArray encode(const TFontInfo& r);
QByteArray encode(const TPrinterRecord& r);
QByteArray encode(const TFilterData& r);
QByteArray encode(const TDirs& r);
QByteArray encode(const TDownloadInfo& r);
QByteArray encode(const DialogFont& r);

bool decode(QByteArrayView bytes, TFontInfo& r);
bool decode(QByteArrayView bytes, TPrinterRecord& r);
bool decode(QByteArrayView bytes, TFilterData& r);
bool decode(QByteArrayView bytes, TDirs& r);
bool decode(QByteArrayView bytes, TDownloadInfo& r);
bool decode(QByteArrayView bytes, DialogFont& r);

} // namespace lanora::settings
