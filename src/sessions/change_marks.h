#pragma once

#include <QString>

#include <utility>

namespace lanora::sessions {

// The pending marks of sessions that were moved to another PC ("Change") or paid
// ("Payment"), one value per host name in "Data/changepc.ini". The PC may still be showing
// the session when the mark is written; the mark makes its next report empty it. The file is
// read and written around each access, so several servers' tools may share it. A file that
// cannot be written throws std::runtime_error.
class ChangeMarks {
public:
    static inline const QString Change = QStringLiteral("Change");
    static inline const QString Payment = QStringLiteral("Payment");

    explicit ChangeMarks(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    bool has(const QString& section, const QString& host) const;
    void set(const QString& section, const QString& host);
    void remove(const QString& section, const QString& host);
    // Consumes a mark: true when it was there (it is gone afterwards).
    bool take(const QString& section, const QString& host);

private:
    QString path_;
};

} // namespace lanora::sessions
