/*
 * Wraps a member's visited-pages log as a four-column table whose rows are read only when the view
 * asks for them. load and close reset the model around a change of log. data keeps the last record
 * read, so the four cells of one row need a single read.
 */
#include "ui/members/visited_pages_model.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"

#include <QLocale>

#include <limits>

namespace lanora::ui {

namespace {

const char* const Titles[] = {"Time", "Title", "Url", "Application"};

} // namespace

VisitedPagesModel::VisitedPagesModel(QObject* parent) : QAbstractTableModel(parent) {}

void VisitedPagesModel::load(const platform::HomeFolder& home, const QString& name) {
    beginResetModel();
    // An empty name leaves no log, so there are zero rows.
    pages_ = name.isEmpty() ? nullptr : std::make_unique<desk::VisitedPages>(home, name);
    // The cache is cleared because its row number referred to the previous log.
    cachedRow_ = -1;
    cached_.reset();
    endResetModel();
}

void VisitedPagesModel::close() {
    beginResetModel();
    pages_.reset();
    cachedRow_ = -1;
    cached_.reset();
    endResetModel();
}

int VisitedPagesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !pages_)
        return 0;
    // The log count is 64-bit; it is capped at the largest int a model row can take.
    return int(std::min<qint64>(pages_->count(), std::numeric_limits<int>::max()));
}

int VisitedPagesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(Titles));
}

QVariant VisitedPagesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !pages_ || !index.isValid())
        return {};
    // A different row replaces the cached record; the same row reuses it for every column.
    if (index.row() != cachedRow_) {
        cachedRow_ = index.row();
        cached_ = pages_->item(index.row());
    }
    if (!cached_)
        return {}; // a record that cannot be read whole leaves its row empty
    switch (index.column()) {
    case 0:
        return QLocale().toString(platform::toQDateTime(cached_->Time), QLocale::ShortFormat);
    case 1:
        return cached_->Title;
    case 2:
        return cached_->Url;
    case 3:
        return cached_->Application;
    default:
        return {};
    }
}

QVariant VisitedPagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= int(std::size(Titles)))
        return {};
    // Headers are translated on each request.
    return lang::tx(Titles[section]);
}

} // namespace lanora::ui
