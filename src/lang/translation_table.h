#pragma once

#include "lang/language_file.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <QVector>

namespace lanora::lang {

// The loaded language: an ordered list of pairs and the lookup every shown, logged or printed
// text passes through. Without a loaded language every text comes back as it was given.
// The table changes on the main thread only; lookups may come from any thread.
class TranslationTable {
public:
    // Replaces the table with the pairs of a language; the language counts as loaded even
    // when it holds no pairs.
    void assign(QVector<TLanguage> pairs);
    // Back to no language.
    void clear();

    bool isLoaded() const;
    qsizetype size() const;
    QVector<TLanguage> pairs() const;

    // Set while open windows are translated back to the base texts: lookups then match the
    // translated side and give the base side.
    void setReverse(bool reverse);
    bool isReverse() const;

    QString translate(const QString& text) const;

private:
    // Position of the first pair per match key, for the compared side with and without "...".
    struct Index {
        QHash<QString, qsizetype> plain;
        QHash<QString, qsizetype> withoutDots;
    };

    mutable QReadWriteLock lock_;
    QVector<TLanguage> pairs_;
    Index byBase_, byTranslation_;
    bool loaded_ = false;
    bool reverse_ = false;
};

// Sets the direction flag for its lifetime: cleared again also when translating the windows
// back throws.
class ReverseLookup {
public:
    explicit ReverseLookup(TranslationTable& table) : table_(table) { table_.setReverse(true); }
    ~ReverseLookup() { table_.setReverse(false); }
    ReverseLookup(const ReverseLookup&) = delete;
    ReverseLookup& operator=(const ReverseLookup&) = delete;

private:
    TranslationTable& table_;
};

// The key two texts match on: upper case, then the Turkish letters folded to their Latin base
// letters, then upper case again.
QString matchKey(const QString& text);

// The process-wide table (created on first use, freed at exit) and the lookup the program
// calls for every text it shows, logs or prints.
TranslationTable& translationTable();
QString Translate(const QString& text);
// The same for a text written in the program's source.
QString tx(const char* text);

} // namespace lanora::lang
