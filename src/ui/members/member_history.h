#pragma once

#include <QStandardItemModel>
#include <QString>

#include <functional>

namespace lanora::db {
class Database;
}

namespace lanora::ui {

// The "History" page's rows: the member's transactions by date, read-only.
class MemberHistory : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int DescriptionColumn = 4;

    // money writes an amount in the café's currency.
    MemberHistory(db::Database& db, std::function<QString(double)> money,
                  QObject* parent = nullptr);

    // The rows of that user name; none for an empty name.
    void load(const QString& name);
    void close();

private:
    db::Database& db_;
    std::function<QString(double)> money_;
};

} // namespace lanora::ui
