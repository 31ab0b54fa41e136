#pragma once

#include "platform/paths.h"

#include <QString>
#include <QStringList>

namespace lanora::desk {

// What the operator typed into the remote commands before, kept in the server's home: the
// programs and parameters of "Send Command" ("Data/commands.txt", "Data/params.txt"), the
// stored batch files of "Send BAT" (their names in "Data/bats.txt", the files in "bats/") and
// the forwarded web addresses ("urllist.txt"). Lists are compared and sorted without regard
// to case.
class CommandHistory {
public:
    explicit CommandHistory(const platform::HomeFolder& home) : home_(home) {}

    // "Send Command": the programs and the parameters typed before, sorted.
    QStringList commands() const;
    QStringList params() const;
    // Adds each text to its list when it is not there yet; an empty text is not kept.
    void rememberCommand(const QString& command, const QString& param) const;

    // "Send BAT": the stored batches whose file still exists, sorted.
    QStringList batNames() const;
    QString batText(const QString& name) const;
    // The name a batch is stored under: the typed name, with ".bat" appended unless its
    // extension is exactly ".bat"; for an empty name the first of "1.bat", "2.bat", ... that is
    // not `taken`. The batch stays inside "bats/": a name that holds a folder separator or ".."
    // is refused.
    struct BatName {
        QString name;
        QString refusal; // why the typed name cannot be used; empty when it can
    };
    static BatName batName(const QString& typed, const QStringList& taken);
    // Stores the batch (lines joined by CR LF, in the ANSI code page, as the PCs run it) and
    // lists its name; the file's path, empty when it could not be written.
    QString saveBat(const QString& name, const QString& text) const;
    // The batch's file goes; its name stays listed and is skipped while its file is missing.
    void deleteBat(const QString& name) const;

    // "URL Forwarding": the addresses forwarded before, in the order they were added.
    QStringList urls() const;
    // The address as it goes out: trimmed, with "http://" in front when it holds no "://". It
    // joins the history when it is new.
    QString rememberUrl(const QString& typed) const;
    // "Clear List": the history is emptied and its file deleted.
    void clearUrls() const;

    static const QString BadBatName;

private:
    QString batPath(const QString& name) const;
    QStringList read(const QString& file) const;
    void add(const QString& file, const QString& entry) const;

    const platform::HomeFolder& home_;
};

} // namespace lanora::desk
