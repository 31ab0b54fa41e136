#pragma once

// What every pictures program shares: its two folders from the command line and saving a
// widget as a picture. Header only: each program is one source file of its own.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace lanora::shots {

struct ShotFolders {
    QString home; // the program folder the pictures' runtime uses; empty: the default one
    QString out;  // where the pictures go, made when missing
};

// "--home DIR --out DIR"; nothing, after printing the usage, when there is no usable --out.
inline std::optional<ShotFolders> shotFolders(const QStringList& args, const char* program) {
    auto value = [&](const char* name) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    ShotFolders folders{value("--home"), value("--out")};
    if (folders.out.isEmpty() || !QDir().mkpath(folders.out)) {
        std::fprintf(stderr, "usage: %s --home DIR --out DIR\n", program);
        return std::nullopt;
    }
    return folders;
}

// Shows the widget, lets it lay itself out and paint, and writes it to folder/file.
inline void save(QWidget& widget, const QString& folder, const QString& file) {
    widget.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(file);
    const bool ok = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
}

} // namespace lanora::shots
