#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace lanora::platform {

// The version resource of a Windows program file, as the client PCs' programs carry it: the
// string values of its string table (FileDescription, FileVersion, ...). The table read is the
// one of the first translation entry, or "040904E4" when the resource names none. A file
// without a version resource, or one that is not a program file at all, gives empty texts.
// The reader never looks outside the bytes of the file, whatever its headers claim.
class TVersionObject {
public:
    TVersionObject() = default;
    // Files larger than this are not program files the PCs would take as an update.
    static constexpr qint64 MaxFileSize = 256LL * 1024 * 1024;

    static TVersionObject read(const QString& fileName);
    static TVersionObject parse(QByteArrayView file);

    // A standard string value by name (case does not matter); empty when missing.
    QString value(const QString& name) const;
    QString FileDescription() const { return value(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return value(QStringLiteral("FileVersion")); }
    bool isEmpty() const { return values_.isEmpty(); }

private:
    QHash<QString, QString> values_; // by upper-case name
};

} // namespace lanora::platform
