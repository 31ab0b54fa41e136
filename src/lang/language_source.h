#pragma once

#include "lang/language_file.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace lanora::lang {

// The text form a translator edits: UTF-8, one pair per line, the program's text and its
// translation separated by a tab. Lines starting with "#" and blank lines are skipped.
// Line breaks inside a text are written as the four characters \r\n, the way the table
// holds them.
struct LanguageSource {
    QVector<TLanguage> pairs;
    QStringList problems; // "line N: ...", one per line that could not be taken
};

LanguageSource parseLanguageSource(const QByteArray& utf8);

// The same text form of a table, one line per pair.
QByteArray formatLanguageSource(const QVector<TLanguage>& pairs);

} // namespace lanora::lang
