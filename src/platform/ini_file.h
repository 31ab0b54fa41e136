#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace lanora::platform {

// A small INI file ("[Section]" then "Key=Value" lines) kept in memory in file order.
// Section and key names match without regard to case, as the program's data files expect.
// save() writes a temporary file and renames it over the old one, so a crash never leaves
// half a file. Files are read as UTF-8 (falling back to the ANSI code page for lines that are
// not UTF-8) and written as UTF-8 with "\r\n" line ends.
// Only sections and their keys are kept: comments (";" lines), blank lines and lines outside
// any section are dropped when the file is saved. Of two equal keys the first counts. Line
// breaks in written names and values become spaces, so a value never spills into new lines.
class IniFile {
public:
    explicit IniFile(QString path); // loads the file when it exists
    const QString& path() const { return path_; }

    bool reload();     // false (and empty) when the file is missing or unreadable
    bool save() const; // false when the file cannot be written; the old file stays intact

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal integers; anything that is not one gives the default.
    qint64 readInteger(const QString& section, const QString& key, qint64 def = 0) const;
    // "1"/"0" (also "true"/"false"); anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool def = false) const;
    // Floating point with "." as decimal separator; anything else (also "nan", "inf") gives
    // the default.
    double readFloat(const QString& section, const QString& key, double def = 0.0) const;

    // Writes keep an existing key's place; new keys go to the end of their section, new
    // sections to the end of the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value); // round-trips

    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

private:
    struct Entry {
        QString key, value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QString path_;
    QVector<Section> sections_;

    const Section* find(const QString& section) const;
    Section& findOrAdd(const QString& section);
};

} // namespace lanora::platform
