/*
 * Lays out settings forms in rows. Each row builder makes a control, an optional caption and a
 * hidden error label, and records a Binding: load, check and store closures over a field the
 * caller owns. load() copies the fields into the controls and clears the messages, check() shows
 * each refusal beside its control, and store() writes the controls back. Limits come from the
 * setting rule found by the control's object name.
 */
#include "ui/options_form.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimeEdit>

#include <cmath>

namespace lanora::ui {

namespace {

using lang::tx;

// The refusal in the operator's language; empty when the value is accepted.
QString message(const std::optional<settings::Refusal>& refusal) {
    return refusal ? refusal->text(lang::Translate) : QString();
}

// Any bit in the high byte marks a system colour: 0x80000005 counts as one, 0x00FF8000 does not.
bool isSystemColour(qint32 value) {
    return (quint32(value) & 0xFF000000u) != 0;
}

// Red sits in the low byte, so 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, shown as
// #0080ff.
QString colourText(qint32 value) {
    if (isSystemColour(value))
        return QStringLiteral("system");
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)).name(QColor::HexRgb);
}

} // namespace

// Falls back to the C locale only when the system locale cannot read the text. Infinities and NaN
// are refused, and *value is left untouched on any failure.
bool parseNumber(const QString& text, double* value) {
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale::system().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Column 0 holds captions, column 1 the controls and column 2 the error labels; only the last two
// stretch.
OptionsForm::OptionsForm(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(2, 1);
}

void OptionsForm::heading(const QString& caption) {
    auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(caption.toHtmlEscaped()), this);
    // The caption is HTML-escaped because the bold markup makes the label render rich text.
    grid_->addWidget(label, row_++, 0, 1, 3);
}

void OptionsForm::addRow(QWidget* control, const QString& caption, Binding binding) {
    binding.control = control;
    binding.error = new QLabel(this);
    // The error label is named after its control plus "Error" and stays hidden until check() gives
    // it a message.
    binding.error->setObjectName(control->objectName() + QStringLiteral("Error"));
    binding.error->setStyleSheet(QStringLiteral("color: #c00000"));
    binding.error->hide();
    // Without a caption, the control spans both the caption column and the control column.
    if (caption.isEmpty()) {
        grid_->addWidget(control, row_, 0, 1, 2);
    } else {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        grid_->addWidget(label, row_, 0);
        grid_->addWidget(control, row_, 1);
    }
    grid_->addWidget(binding.error, row_, 2);
    ++row_;
    // Bindings keep row order, and load, check and store run in that order.
    bindings_.push_back(std::move(binding));
}

QCheckBox* OptionsForm::check(const QString& name, const QString& caption, bool& field,
                              bool inverted) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // With inverted set, the box shows the opposite of the field: a true field shows unchecked,
    // and an unchecked box stores true.
    addRow(box, {},
           {[box, &field, inverted] { box->setChecked(field != inverted); },
            [] { return QString(); },
            [box, &field, inverted] { field = box->isChecked() != inverted; }});
    return box;
}

QLineEdit* OptionsForm::text(const QString& name, const QString& caption, QString& field,
                             int maxLength, bool secret) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    // When the name is a text setting, the rule's length, address and connection flags apply and
    // the maxLength argument is ignored. Otherwise maxLength, -1 by default, is passed on.
    const std::optional<settings::SettingRule> rule = settings::ruleOf(name);
    const bool named = rule && rule->kind == settings::Kind::Text;
    const int limit = named ? rule->maxLength : maxLength;
    const bool address = named && rule->address;
    const bool connection = named && rule->connection;
    addRow(edit, caption,
           {[edit, &field] { edit->setText(field); },
            [edit, limit, address, connection] {
                return message(settings::refuseText(edit->text(), limit, address, connection));
            },
            [edit, &field] { field = edit->text(); }});
    return edit;
}

QLineEdit* OptionsForm::integer(const QString& name, const QString& caption, qint32& field,
                                qint64 scale) {
    const std::optional<settings::SettingRule> rule = settings::ruleOf(name);
    // The name must be an integer setting. Q_ASSERT catches a wrong name only in debug builds.
    Q_ASSERT(rule && rule->kind == settings::Kind::Integer);
    return integer(name, caption, field, rule->min, rule->max, scale);
}

QLineEdit* OptionsForm::integer(const QString& name, const QString& caption, qint32& field,
                                qint64 min, qint64 max, qint64 scale) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    auto parse = [edit](qint64* v) {
        bool ok = false;
        *v = edit->text().trimmed().toLongLong(&ok);
        return ok;
    };
    // Shows field / scale using integer division and stores the typed value times scale. With
    // scale 1048576, a field of 5242880 shows 5, and typing 3 stores 3145728. Text that does not
    // parse leaves the field unchanged.
    addRow(edit, caption,
           {[edit, &field, scale] { edit->setText(QString::number(field / scale)); },
            [parse, min, max, scale] {
                qint64 v = 0;
                const bool parsed = parse(&v);
                return message(settings::refuseWhole(v, parsed, min, max, scale));
            },
            [parse, &field, scale] {
                qint64 v = 0;
                if (parse(&v))
                    field = qint32(v * scale);
            }});
    return edit;
}

QLineEdit* OptionsForm::number(const QString& name, const QString& caption, double& field) {
    const std::optional<settings::SettingRule> rule = settings::ruleOf(name);
    Q_ASSERT(rule && (rule->kind == settings::Kind::Money || rule->kind == settings::Kind::Real));
    const double min = double(rule->min), max = double(rule->max);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    addRow(edit, caption,
           {[edit, &field] { edit->setText(numberText(field)); },
            [edit, min, max] {
                double v = 0;
                const bool parsed = parseNumber(edit->text(), &v);
                return message(settings::refuseNumber(v, parsed, min, max));
            },
            [edit, &field] { parseNumber(edit->text(), &field); }});
    return edit;
}

QComboBox* OptionsForm::choice(const QString& name, const QString& caption, qint32& field,
                               const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    addRow(box, caption,
           {[box, &field] { box->setCurrentIndex(field >= 0 && field < box->count() ? field : 0); },
            [] { return QString(); }, [box, &field] { field = box->currentIndex(); }});
    return box;
}

QTimeEdit* OptionsForm::timeOfDay(const QString& name, const QString& caption, double& field) {
    auto* edit = new QTimeEdit(this);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    addRow(edit, caption,
           {[edit, &field] {
                // Only the fraction of the day counts: 0.75 gives 64800 seconds, which is 18:00.
                // The modulo turns a fraction that rounds up to a full day into 00:00.
                const double day = field - std::floor(field);
                edit->setTime(QTime(0, 0).addSecs(int(std::lround(day * 86400)) % 86400));
            },
            [] { return QString(); },
            [edit, &field] {
                const QTime t = edit->time();
                // Stores only the time, so any whole-day part of the previous value is dropped.
                field = platform::encodeTime(t.hour(), t.minute(), t.second());
            }});
    return edit;
}

QLineEdit* OptionsForm::colour(const QString& name, const QString& caption, qint32& field) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    auto swatch = [edit] {
        const QColor c(edit->text().trimmed());
        edit->setStyleSheet(c.isValid() ? QStringLiteral("border-left: 16px solid %1").arg(c.name())
                                        : QString());
    };
    // The swatch follows every text change, including the one load makes.
    QObject::connect(edit, &QLineEdit::textChanged, edit, swatch);
    addRow(edit, caption,
           {[edit, &field] { edit->setText(colourText(field)); },
            [edit] {
                const QString t = edit->text().trimmed();
                // Only "system" or exactly seven characters forming a valid colour pass. So "#abc"
                // and colour names are refused even though QColor reads them.
                return t == QLatin1String("system") || (t.size() == 7 && QColor(t).isValid())
                           ? QString()
                           : tx("Enter a colour as #rrggbb.");
            },
            [edit, &field] {
                const QColor c(edit->text().trimmed());
                // "system" keeps the stored system colour. Otherwise the colour is packed with red
                // in the low byte, so #0080ff stores 0xFF8000.
                if (edit->text().trimmed() != QLatin1String("system") && c.isValid())
                    field = qint32(quint32(c.red()) | quint32(c.green()) << 8 |
                                   quint32(c.blue()) << 16);
            }});
    return edit;
}

void OptionsForm::custom(QWidget* control, const QString& caption, std::function<void()> load,
                         std::function<QString()> check, std::function<void()> store) {
    control->setParent(this);
    addRow(control, caption, {std::move(load), std::move(check), std::move(store)});
}

void OptionsForm::addCheck(QWidget* control, std::function<QString()> check) {
    // Wraps every binding of that control. The earlier rule runs first, and the new one runs only
    // when the earlier one accepts. A control with no binding gets no rule.
    for (Binding& b : bindings_)
        if (b.control == control)
            b.check = [first = std::move(b.check), second = std::move(check)] {
                const QString message = first();
                return message.isEmpty() ? second() : message;
            };
}

void OptionsForm::load() {
    for (Binding& b : bindings_) {
        b.load();
        b.error->clear();
        b.error->hide();
    }
}

// Runs every binding without stopping at the first refusal, so all messages show at once.
bool OptionsForm::check() {
    bool ok = true;
    for (Binding& b : bindings_) {
        const QString message = b.check();
        b.error->setText(message);
        b.error->setVisible(!message.isEmpty());
        ok = ok && message.isEmpty();
    }
    return ok;
}

// Writes every binding whether or not check() accepted it.
void OptionsForm::store() {
    for (Binding& b : bindings_)
        b.store();
}

} // namespace lanora::ui
