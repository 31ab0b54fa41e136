#pragma once

#include "platform/clock.h"
#include "platform/paths.h"

#include <QMutex>
#include <QString>

#include <optional>

namespace lanora::desk {

// One visit of the URL log: a fixed record of 4561 bytes, appended in time order.
struct VisitedPage {
    static constexpr qint64 RecordSize = 4561;
    static constexpr int TimeAt = 0, UrlAt = 17, TitleAt = 1041, ApplicationAt = 4452;
    static constexpr int UrlSize = 1024, TitleSize = 255, ApplicationSize = 21;

    platform::TDateTime Time = 0;
    QString Url;
    QString Title;
    QString Application;

    // Nothing when the bytes are not one whole record.
    static std::optional<VisitedPage> decode(QByteArrayView record);
};

// Reads and appends of the URL log files go one at a time, under this lock.
QMutex& urlLogLock();

// The member's "urls.dat": "Db/urls/users/" and the name, encoded so that every name stays one
// folder below "users" (no "/", no "..", nothing beyond ASCII letters and digits as itself).
QString memberUrlLogFile(const platform::HomeFolder& home, const QString& name);

// The member's visited pages as the page's list shows them, newest first: count() records,
// item 0 the last one written. A file that is missing or cannot be read lists nothing; a
// record cut short at the end is not counted.
class VisitedPages {
public:
    VisitedPages(const platform::HomeFolder& home, const QString& name);
    qint64 count() const { return count_; }
    // Nothing when the record cannot be read whole.
    std::optional<VisitedPage> item(qint64 index) const;

private:
    QString file_;
    qint64 count_ = 0;
};

} // namespace lanora::desk
