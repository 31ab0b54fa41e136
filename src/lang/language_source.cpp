/*
 * Converts the translator's tab-separated UTF-8 text into translation pairs and back. Parsing
 * checks each line in turn, keeps the valid pairs in file order and records one numbered problem
 * for each rejected line. Formatting writes the pairs as they stand, without those checks.
 */
#include "lang/language_source.h"

namespace lanora::lang {

LanguageSource parseLanguageSource(const QByteArray& utf8) {
    LanguageSource source;
    const QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Drops the carriage return of a CRLF file, so a line ending in \r\n parses like one
        // ending in \n.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto problem = [&](const QString& what) {
            source.problems.append(QStringLiteral("line %1: %2").arg(i + 1).arg(what));
        };
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            problem(QStringLiteral("no tab between the text and its translation"));
            continue;
        }
        // Only the first tab splits the line; any later tab stays part of the translation.
        const TLanguage pair{line.left(tab), line.mid(tab + 1)};
        if (pair.base.isEmpty() || pair.translated.isEmpty()) {
            problem(QStringLiteral("an empty text"));
            continue;
        }
        // Lookups drop the accelerator marks of the text they look for, so a program text
        // stored with one would never be found.
        if (pair.base.contains(QLatin1Char('&'))) {
            problem(QStringLiteral("the program's text holds an \"&\" and can never match"));
            continue;
        }
        const QString baseProblem = languageTextProblem(pair.base);
        const QString translatedProblem = languageTextProblem(pair.translated);
        if (!baseProblem.isEmpty() || !translatedProblem.isEmpty()) {
            // When both texts fail, only the program text's problem is reported.
            problem(baseProblem.isEmpty() ? QStringLiteral("the translation ") + translatedProblem
                                          : QStringLiteral("the text ") + baseProblem);
            continue;
        }
        source.pairs.append(pair);
    }
    return source;
}

QByteArray formatLanguageSource(const QVector<TLanguage>& pairs) {
    QByteArray out;
    for (const TLanguage& pair : pairs)
        out += (pair.base + QLatin1Char('\t') + pair.translated + QLatin1Char('\n')).toUtf8();
    return out;
}

} // namespace lanora::lang
