#pragma once

#include "platform/paths.h"
#include "settings/records.h"

#include <QStringList>

#include <optional>

namespace lanora::settings {

// A list kept one entry a line, read as UTF-8 or, when it is not, in the ANSI code page (lists
// written by hand on the café's machines). Nothing when the file is missing or unreadable.
std::optional<QStringList> readLines(const QString& path);
// Writes the list as UTF-8, one entry a line, making the folder first.
bool writeLines(const QString& path, const QStringList& lines);

// The bad-word list, one word a line, trimmed, blank lines skipped. Nothing when the file is
// missing or unreadable.
std::optional<QStringList> readBadWords(const platform::HomeFolder& home);
bool writeBadWords(const platform::HomeFolder& home, const QStringList& words);
// The list's order: without regard to case.
void sortBadWords(QStringList& words);

// The dialog font. Nothing when the file is missing or has any size but the record's.
std::optional<DialogFont> readDialogFont(const platform::HomeFolder& home);
bool writeDialogFont(const platform::HomeFolder& home, const DialogFont& font);

} // namespace lanora::settings
