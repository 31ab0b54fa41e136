/*
 * Keeps an INI file in memory as an ordered list of sections, each holding an ordered list of
 * key/value entries, and matches section and key names without regard to case. The constructor
 * calls reload, which parses the file line by line into sections_. The typed reads convert the
 * text from readString, and the typed writes format a value and hand it to writeString. Nothing
 * reaches the disk until save writes the whole list out through a QSaveFile. find and findOrAdd
 * are the shared lookups, and findOrAdd is the only place a section is added.
 */
#include "platform/ini_file.h"

#include "platform/ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace lanora::platform {

namespace {

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line that is not UTF-8 comes from an older file written in the ANSI code page.
QString decodeLine(QByteArrayView bytes) {
    // A fresh decoder is made for each line, so hasError reports only on these bytes; when they
    // are not valid UTF-8, the whole line is decoded again with fromAnsi.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = utf8(bytes);
    return utf8.hasError() ? fromAnsi(bytes) : line;
}

// A line break inside a name or a value would start a new line of the file on save and
// turn the rest of the value into keys or sections of its own.
QString oneLine(QString s) {
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    reload();
}

bool IniFile::reload() {
    // Clearing first means a file that is missing or cannot be opened leaves the object empty, not
    // holding the previous contents.
    sections_.clear();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // Drops a UTF-8 byte order mark; otherwise the first line would begin with it, and a
    // "[Section]" header there would not be recognised.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    Section* current = nullptr;
    // Splits on "\n" only; the "\r" of a CRLF line end is removed by trimmed() below.
    for (QByteArrayView raw : bytes.split('\n')) {
        const QString line = decodeLine(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            // The name is the text between "[" and the last "]", or the rest of the line when
            // there is no "]". For example, "[ Main ]" gives close = 7, mid(1, 6) = " Main ",
            // trimmed to "Main".
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // findOrAdd makes a section header that repeats later in the file continue the first
            // section with that name, not start a second one.
            current = &findOrAdd(name);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 also drops a line that starts with "=", since its key would be empty.
        if (current == nullptr || eq <= 0)
            continue; // keys before the first section and lines without "=" mean nothing
        // Only the first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins, as the lookup on the original platform does.
        const bool known = std::any_of(current->entries.cbegin(), current->entries.cend(),
                                       [&](const Entry& e) { return same(e.key, key); });
        if (!key.isEmpty() && !known)
            current->entries.append({key, line.mid(eq + 1).trimmed()});
    }
    return true;
}

bool IniFile::save() const {
    QByteArray out;
    for (const Section& s : sections_) {
        // Puts a blank line between sections, with none before the first.
        if (!out.isEmpty())
            out += "\r\n";
        out += '[' + s.name.toUtf8() + "]\r\n";
        for (const Entry& e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + "\r\n";
    }
    // Creates the parent folder so that a first save to a new location can succeed; if that fails,
    // the open below reports it.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file and replaces path_ only on commit().
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out) != out.size()) {
        // Discards the temporary file, so a short write never replaces the existing file.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Sections are added only through findOrAdd, which reuses any case-insensitive match, so at most
// one section can match here.
const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections_)
        if (same(s.name, section))
            return &s;
    return nullptr;
}

IniFile::Section& IniFile::findOrAdd(const QString& section) {
    for (Section& s : sections_)
        if (same(s.name, section))
            return s;
    // The new section goes to the end, so sections keep the order of the file followed by the
    // order in which they were first written.
    sections_.append({oneLine(section), {}});
    return sections_.last();
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            names << e.key;
    return names;
}

bool IniFile::hasSection(const QString& section) const {
    return find(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    // keys() is empty for a missing section, so a missing section gives false.
    return keys(section).contains(key, Qt::CaseInsensitive);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (same(e.key, key))
                return e.value;
    return def;
}

qint64 IniFile::readInteger(const QString& section, const QString& key, qint64 def) const {
    bool ok = false;
    // A missing key reads as the empty string, which fails to convert and gives def, as do text
    // such as "12abc" and numbers outside the qint64 range.
    const qint64 value = readString(section, key).toLongLong(&ok, 10);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    const QString value = readString(section, key);
    // Only exact "1"/"0" or "true"/"false" in any case count, so "yes" or "2" give def.
    if (value == QLatin1String("1") || same(value, QStringLiteral("true")))
        return true;
    if (value == QLatin1String("0") || same(value, QStringLiteral("false")))
        return false;
    return def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    bool ok = false;
    const double value = readString(section, key).toDouble(&ok); // always "." whatever the locale
    // The isfinite check is what turns a value such as "inf" or "nan" into def.
    return ok && std::isfinite(value) ? value : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& s = findOrAdd(section);
    // Overwrites the first matching entry in place, so the key keeps its position and the spelling
    // it already had. For example, writing "PORT" over "Port" leaves "Port=".
    for (Entry& e : s.entries)
        if (same(e.key, key)) {
            e.value = oneLine(value);
            return;
        }
    s.entries.append({oneLine(key), oneLine(value)});
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    // The fewest digits that read back as the same double: plain notation for the everyday
    // range ("3", "0.25", "1500000"), the exponent form only for the extremes.
    const double magnitude = std::fabs(value);
    // 0.25 and 1500000 fall in the plain range and are written with 'f', while 2e15 or 1e-6 take
    // the 'g' form.
    const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
    writeString(section, key,
                QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    for (Section& s : sections_)
        if (same(s.name, section))
            s.entries.removeIf([&](const Entry& e) { return same(e.key, key); });
}

void IniFile::eraseSection(const QString& section) {
    // Does nothing when no section matches.
    sections_.removeIf([&](const Section& s) { return same(s.name, section); });
}

} // namespace lanora::platform
