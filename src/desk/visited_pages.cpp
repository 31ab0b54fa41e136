/*
 * Reads a member's URL log, a file of fixed-size records appended oldest first, and hands the
 * records back newest first. The constructor counts the whole records once. item seeks back from
 * the end under the shared lock, and decode splits a record into its time and its zero-terminated
 * ANSI text fields.
 */
#include "desk/visited_pages.h"

#include "platform/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <cstring>

namespace lanora::desk {

namespace {

// The characters of a zero-terminated field, in the ANSI code page.
QString textField(QByteArrayView record, int at, int size) {
    const QByteArrayView field = record.sliced(at, size);
    // A field that fills its whole width has no terminator, and then all of its bytes are used.
    const qsizetype end = field.indexOf('\0');
    return platform::fromAnsi(end < 0 ? field : field.first(end));
}

} // namespace

std::optional<VisitedPage> VisitedPage::decode(QByteArrayView record) {
    if (record.size() != RecordSize)
        return std::nullopt;
    VisitedPage page;
    // The time is read as eight little-endian bytes and copied bit for bit into Time, not
    // converted as a number.
    const quint64 bits = qFromLittleEndian<quint64>(record.data() + TimeAt);
    std::memcpy(&page.Time, &bits, sizeof bits);
    page.Url = textField(record, UrlAt, UrlSize);
    page.Title = textField(record, TitleAt, TitleSize);
    page.Application = textField(record, ApplicationAt, ApplicationSize);
    return page;
}

QMutex& urlLogLock() {
    static QMutex lock;
    return lock;
}

QString memberUrlLogFile(const platform::HomeFolder& home, const QString& name) {
    // Percent-encoding leaves letters, digits and "-._~"; the dot and the tilde are encoded
    // too, so that "." and ".." are names like any other.
    const QByteArray folder = QUrl::toPercentEncoding(name, QByteArray(), "._~");
    return home.file(QStringLiteral("Db/urls/users/%1/urls.dat").arg(QString::fromLatin1(folder)));
}

VisitedPages::VisitedPages(const platform::HomeFolder& home, const QString& name)
    : file_(memberUrlLogFile(home, name)) {
    // An empty name keeps the count at 0, so nothing is listed.
    if (name.isEmpty())
        return;
    QMutexLocker locked(&urlLogLock());
    const QFileInfo info(file_);
    if (info.isFile())
        count_ = info.size() / VisitedPage::RecordSize;
}

std::optional<VisitedPage> VisitedPages::item(qint64 index) const {
    if (index < 0 || index >= count_)
        return std::nullopt;
    QMutexLocker locked(&urlLogLock());
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly) ||
        !file.seek((count_ - index - 1) * VisitedPage::RecordSize))
        return std::nullopt;
    // A short read gives fewer than RecordSize bytes, and decode then returns nothing.
    return VisitedPage::decode(file.read(VisitedPage::RecordSize));
}

} // namespace lanora::desk
