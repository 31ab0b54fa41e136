// lngtool: builds the program's language data files from the text form a translator edits,
// and prints them back in that form.
//
//   lngtool [--codepage NAME] build input.txt output.lng
//   lngtool [--codepage NAME] dump file.lng
//
// The code page is the single-byte code page the program runs with (default WINDOWS-1252).

#include "lang/language_file.h"
#include "lang/language_source.h"
#include "platform/ansi.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

using namespace lanora;

// Adds the newline and always writes UTF-8, whatever code page is selected.
void print(FILE* to, const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Exit code 2 marks bad arguments; file and data failures return 1.
int usage() {
    print(stderr, QStringLiteral("usage: lngtool [--codepage NAME] build input.txt output.lng\n"
                                 "       lngtool [--codepage NAME] dump file.lng"));
    return 2;
}

int build(const QString& input, const QString& output) {
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("lngtool: cannot read %1").arg(input));
        return 1;
    }
    // Every parse problem is printed before giving up, and nothing is written when there is any.
    const lang::LanguageSource source = lang::parseLanguageSource(in.readAll());
    for (const QString& problem : source.problems)
        print(stderr, QStringLiteral("%1: %2").arg(input, problem));
    if (!source.problems.isEmpty())
        return 1;
    // An empty result means the pairs exceed lang::MaxRecords, which is the only reason the error
    // message gives.
    const std::optional<QByteArray> data = lang::encodeLanguageData(source.pairs);
    if (!data) {
        print(stderr, QStringLiteral("lngtool: more than %1 pairs").arg(lang::MaxRecords));
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed
    // build leaves an existing file untouched.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(*data) != data->size() || !out.commit()) {
        print(stderr, QStringLiteral("lngtool: cannot write %1").arg(output));
        return 1;
    }
    print(stdout, QStringLiteral("%1: %2 pairs").arg(output).arg(source.pairs.size()));
    return 0;
}

int dump(const QString& file) {
    const auto pairs = lang::readLanguageFile(file);
    if (!pairs) {
        print(stderr, QStringLiteral("lngtool: %1 is not a language data file").arg(file));
        return 1;
    }
    const QByteArray text = lang::formatLanguageSource(*pairs);
    // The formatted text goes out as raw bytes, with no newline added.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QString codePage = QStringLiteral("WINDOWS-1252");
    // The option is only recognised as the first two arguments: "--codepage X dump a.lng" leaves
    // ["dump", "a.lng"].
    if (args.size() >= 2 && args[0] == QLatin1String("--codepage")) {
        codePage = args[1];
        args.remove(0, 2);
    }
    // The code page is selected before either command runs; an unknown name exits with 2, like bad
    // usage.
    if (!platform::AnsiCodePage::select(codePage)) {
        print(stderr, QStringLiteral("lngtool: unknown single-byte code page %1").arg(codePage));
        return 2;
    }

    // Argument counts must match exactly, so a stray extra argument falls through to usage.
    if (args.size() == 3 && args[0] == QLatin1String("build"))
        return build(args[1], args[2]);
    if (args.size() == 2 && args[0] == QLatin1String("dump"))
        return dump(args[1]);
    return usage();
}
