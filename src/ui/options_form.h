#pragma once

#include "settings/setting_rules.h"

#include <QGridLayout>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace lanora::ui {

// A column of captioned controls, each bound to a field of the dialog's working copy of the
// settings. load() shows the fields, check() puts a message beside every refused value and
// store() writes the controls back; nothing reaches the fields before store(). Every control
// is named after the setting it edits, so that tests and pictures can find it.
class OptionsForm : public QWidget {
public:
    explicit OptionsForm(QWidget* parent = nullptr);

    void heading(const QString& caption);
    QCheckBox* check(const QString& name, const QString& caption, bool& field,
                     bool inverted = false);
    // A control named after a setting refuses what the setting refuses (length, address);
    // maxLength limits text that is no setting of its own.
    QLineEdit* text(const QString& name, const QString& caption, QString& field, int maxLength = -1,
                    bool secret = false);
    // Whole numbers within the limits of the setting of that name; the control shows
    // field / scale (megabytes of a byte count, say) and stores the typed number times scale.
    QLineEdit* integer(const QString& name, const QString& caption, qint32& field,
                       qint64 scale = 1);
    // The same for a value that is no setting of its own, from min to max.
    QLineEdit* integer(const QString& name, const QString& caption, qint32& field, qint64 min,
                       qint64 max, qint64 scale = 1);
    // Amounts and percentages within the limits of the setting of that name, in the locale's
    // format.
    QLineEdit* number(const QString& name, const QString& caption, double& field);
    QComboBox* choice(const QString& name, const QString& caption, qint32& field,
                      const QStringList& items);
    QTimeEdit* timeOfDay(const QString& name, const QString& caption, double& field);
    // A colour number (red in the low byte) typed as "#rrggbb"; a system colour shows as
    // "system" and is kept while the text stays so.
    QLineEdit* colour(const QString& name, const QString& caption, qint32& field);
    // Any control with its own load, check (an empty text accepts) and store.
    void custom(QWidget* control, const QString& caption, std::function<void()> load,
                std::function<QString()> check, std::function<void()> store);

    // A further rule for a control made above; its message shows beside that control.
    void addCheck(QWidget* control, std::function<QString()> check);

    void load();
    bool check();
    void store();

    QGridLayout* grid() { return grid_; }

private:
    struct Binding {
        std::function<void()> load;
        std::function<QString()> check;
        std::function<void()> store;
        QLabel* error = nullptr;
        QWidget* control = nullptr;
    };
    void addRow(QWidget* control, const QString& caption, Binding binding);

    QGridLayout* grid_;
    int row_ = 0;
    std::vector<Binding> bindings_;
};

// Parses a decimal number in the system locale or in the C locale; nothing for anything else.
bool parseNumber(const QString& text, double* value);
using settings::numberText;

} // namespace lanora::ui
