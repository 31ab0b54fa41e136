#pragma once

#include "desk/visited_pages.h"

#include <QAbstractTableModel>

#include <memory>

namespace lanora::ui {

// The "WWW" page: a member's visited pages, newest first, read from the URL log as the view
// scrolls to them rather than all at once.
class VisitedPagesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VisitedPagesModel(QObject* parent = nullptr);

    // The log of that member; nothing for an empty name.
    void load(const platform::HomeFolder& home, const QString& name);
    void close();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::unique_ptr<desk::VisitedPages> pages_;
    // The record last read, so that the four columns of a row read it once.
    mutable qint64 cachedRow_ = -1;
    mutable std::optional<desk::VisitedPage> cached_;
};

} // namespace lanora::ui
