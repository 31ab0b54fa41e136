#include "lang/translation_table.h"

namespace lanora::lang {

namespace {

const QString Dots = QStringLiteral("...");
const QString EscapedLineBreak = QStringLiteral("\\r\\n");
// Texts that start with this word (a warning, "DİKKAT") stay as they are in every language.
const QString NeverTranslated = QStringLiteral("D\u0130KKA");

// The Turkish letters at their Windows-1254 positions and the letters they fold to.
QChar foldTurkish(QChar c) {
    switch (c.unicode()) {
    case 0x00C7:
        return QLatin1Char('C'); // Ç (199)
    case 0x011E:
        return QLatin1Char('G'); // Ğ (208)
    case 0x00D6:
        return QLatin1Char('O'); // Ö (214)
    case 0x00DC:
        return QLatin1Char('U'); // Ü (220)
    case 0x0130:
        return QLatin1Char('I'); // İ (221)
    case 0x015E:
        return QLatin1Char('S'); // Ş (222)
    case 0x00E7:
        return QLatin1Char('c'); // ç (231)
    case 0x011F:
        return QLatin1Char('g'); // ğ (240)
    case 0x00F6:
        return QLatin1Char('o'); // ö (246)
    case 0x00FC:
        return QLatin1Char('u'); // ü (252)
    case 0x0131:
        return QLatin1Char('i'); // ı (253)
    case 0x015F:
        return QLatin1Char('s'); // ş (254)
    default:
        return c;
    }
}

QString withoutDots(QString text) {
    return text.remove(Dots);
}

// The first pair with a key wins; later pairs with the same key are never reached.
void addFirst(QHash<QString, qsizetype>& index, const QString& key, qsizetype position) {
    if (!index.contains(key))
        index.insert(key, position);
}

} // namespace

QString matchKey(const QString& text) {
    QString key = text.toUpper();
    for (QChar& c : key)
        c = foldTurkish(c);
    return key.toUpper();
}

// Texts match when their upper-case forms or their folded forms are equal. The folded form is
// a function of the upper-case form, so equal upper-case forms always give equal folded ones:
// comparing folded forms alone decides the match, and a hash of them finds the first pair.
void TranslationTable::assign(QVector<TLanguage> pairs) {
    QWriteLocker locker(&lock_);
    pairs_ = std::move(pairs);
    byBase_ = {};
    byTranslation_ = {};
    for (qsizetype i = 0; i < pairs_.size(); ++i) {
        const TLanguage& pair = pairs_[i];
        addFirst(byBase_.plain, matchKey(pair.base), i);
        addFirst(byBase_.withoutDots, matchKey(withoutDots(pair.base)), i);
        addFirst(byTranslation_.plain, matchKey(pair.translated), i);
        addFirst(byTranslation_.withoutDots, matchKey(withoutDots(pair.translated)), i);
    }
    loaded_ = true;
}

void TranslationTable::clear() {
    QWriteLocker locker(&lock_);
    pairs_.clear();
    byBase_ = {};
    byTranslation_ = {};
    loaded_ = false;
}

bool TranslationTable::isLoaded() const {
    QReadLocker locker(&lock_);
    return loaded_;
}

qsizetype TranslationTable::size() const {
    QReadLocker locker(&lock_);
    return pairs_.size();
}

QVector<TLanguage> TranslationTable::pairs() const {
    QReadLocker locker(&lock_);
    return pairs_;
}

void TranslationTable::setReverse(bool reverse) {
    QWriteLocker locker(&lock_);
    reverse_ = reverse;
}

bool TranslationTable::isReverse() const {
    QReadLocker locker(&lock_);
    return reverse_;
}

QString TranslationTable::translate(const QString& text) const {
    if (text.startsWith(NeverTranslated))
        return text;
    QReadLocker locker(&lock_);
    if (text.isEmpty() || !loaded_)
        return text;

    // Accelerator marks never take part; line breaks are held escaped in the table, and a
    // trailing "..." is matched without its dots.
    QString stripped = text;
    stripped.remove(QLatin1Char('&'));
    const QString lineBreak =
        stripped.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    stripped.replace(QLatin1String("\r\n"), EscapedLineBreak);
    stripped.replace(QLatin1Char('\n'), EscapedLineBreak);
    const bool hadDots = stripped.contains(Dots);
    stripped.remove(Dots);

    QString result = stripped;
    const Index& index = reverse_ ? byTranslation_ : byBase_;
    const QHash<QString, qsizetype>& keys = hadDots ? index.withoutDots : index.plain;
    const auto hit = keys.constFind(matchKey(stripped));
    if (hit != keys.cend()) {
        const TLanguage& pair = pairs_[*hit];
        result = reverse_ ? pair.base : pair.translated;
    }

    result.replace(EscapedLineBreak, lineBreak);
    if (hadDots && !result.contains(Dots))
        result += Dots;
    return result;
}

TranslationTable& translationTable() {
    static TranslationTable table;
    return table;
}

QString Translate(const QString& text) {
    return translationTable().translate(text);
}

QString tx(const char* text) {
    return Translate(QString::fromUtf8(text));
}

} // namespace lanora::lang
