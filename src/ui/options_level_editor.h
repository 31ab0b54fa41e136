#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;

namespace lanora::ui {

// "Operator Level": a level's name and its two check lists, "Restrictions" (the rights in
// bit order) and "Invisible Windows" (the windows without the reserved bits).
class LevelEditor : public QDialog {
public:
    explicit LevelEditor(QWidget* parent = nullptr);

    void setLevel(const QString& name, qint64 restrictions, qint64 windows);
    QString levelName() const;
    // Sum of 2 to the power of the bit of every checked item.
    qint64 restrictions() const;
    qint64 windows() const;

private:
    QLineEdit* name_;
    QListWidget* rights_;
    QListWidget* windows_;
};

// "Add/Edit Operator": the fields of a new account; the level is one of the stored levels.
class OperatorEditor : public QDialog {
public:
    OperatorEditor(const QStringList& levels, QWidget* parent = nullptr);

    QString field(const char* name) const; // the text of the box of that object name
};

} // namespace lanora::ui
