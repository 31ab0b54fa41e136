#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace lanora::server {

// The program's temporary folder, private to the user; the user's temporary folder itself
// when that cannot be made.
QString tcpTempFolder();

// Creates a new file in `folder` that did not exist before, its name drawn by `nextName`
// until one is free. The file is removed when the returned object goes.
class TempFile {
public:
    enum class Naming { Download, Sync, SharedSyncList };

    static std::unique_ptr<TempFile> create(const QString& folder, Naming naming);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    QFile& file() { return file_; }
    QString path() const { return file_.fileName(); }

private:
    explicit TempFile(const QString& path) : file_(path) {}
    QFile file_;
};

} // namespace lanora::server
