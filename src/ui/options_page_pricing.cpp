/*
 * Builds the seven pricing option pages as OptionsForm instances bound to fields of c.draft; the
 * first page is top-level and the other six sit under its title. Plain settings use the form's
 * typed rows. The package, tariff and timer lists each use a TableEditor: its load callback turns
 * the draft list into rows of text, and its store callback rebuilds the list from those rows. Each
 * column carries a rule that either rejects a cell with a message or rewrites the text into its
 * kept form and returns an empty string.
 */
#include "ui/options_page_pricing.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "ui/options_form.h"
#include "ui/options_pages_general.h"
#include "ui/options_table_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace lanora::ui {

namespace {

using lang::tx;
QString n(const char* name) {
    return QLatin1String(name);
}

// 2147483647 is the largest 32-bit int. Capping whole-number cells there keeps the later toInt()
// calls in packageTable within range.
constexpr qint64 IntMax = 2147483647;
constexpr double MoneyMax = 1e9;

// Column rules: each tidies the typed text into the form the table keeps.
TableColumn wholeColumn(const char* name, const char* caption, qint64 min) {
    // For example, "0" in the Time column (min 1) yields "Enter a whole number from 1." and leaves
    // the text as it was, while "007" passes and is rewritten to "7".
    return {n(name), tx(caption), [min](QString& text) {
                bool ok = false;
                const qint64 v = text.toLongLong(&ok);
                if (!ok || v < min || v > IntMax)
                    return tx("Enter a whole number from %1.").arg(min);
                text = QString::number(v);
                return QString();
            }};
}
TableColumn moneyColumn(const char* name, const char* caption) {
    // The checks run in order: parse, sign, then size. A passing value is rewritten through
    // numberText, so equal values are kept in the same text.
    return {n(name), tx(caption), [](QString& text) {
                double v = 0;
                if (!parseNumber(text, &v))
                    return tx("Enter a number.");
                if (v < 0)
                    return tx("Must not be negative.");
                if (v > MoneyMax)
                    return tx("Too large.");
                text = numberText(v);
                return QString();
            }};
}
TableColumn nameColumn(const char* name, const char* caption, int maxLength) {
    // Only emptiness and length are checked. The length is QString::size, counted in UTF-16 code
    // units, against the tariff's or timer's NameLength.
    return {n(name), tx(caption), [maxLength](QString& text) {
                if (text.isEmpty())
                    return tx("Enter a name.");
                if (text.size() > maxLength)
                    return tx("At most %1 characters.").arg(maxLength);
                return QString();
            }};
}

// The result of parseNumber is not examined; v starts at 0.
double money(const QString& text) {
    double v = 0;
    parseNumber(text, &v);
    return v;
}

// list is captured by reference, so the draft list must outlive the form. The store callback
// clears the list and rebuilds it from the editor's rows, and the form-level check always passes.
void packageTable(OptionsForm* f, const char* name, QList<sessions::TPrepaid>& list) {
    auto* editor =
        new TableEditor(n(name),
                        {wholeColumn("Time", "Time (minutes)", 1),
                         wholeColumn("Bonus", "Bonus (minutes)", 0), moneyColumn("Cost", "Cost")},
                        true);
    f->custom(
        editor, {},
        [editor, &list] {
            QList<QStringList> rows;
            for (const sessions::TPrepaid& p : list)
                rows << QStringList{QString::number(p.Time), QString::number(p.Bonus),
                                    numberText(p.Cost)};
            editor->setRows(rows);
        },
        [] { return QString(); },
        [editor, &list] {
            list.clear();
            for (const QStringList& r : editor->rows())
                list.append({r[0].toInt(), r[1].toInt(), money(r[2])});
        });
}

OptionsForm* pricesForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    settings::ViewSettings& v = c.draft.view;
    f->number(n("HourPrice"), tx("Hour Price"), s.HourPrice);
    f->number(n("GamePrice"), tx("Game Price"), s.GamePrice);
    f->number(n("MinimalCost"), tx("Minimum Cost"), s.MinimalCost);
    f->number(n("RoundBy"), tx("Round off"), s.RoundBy);
    f->integer(n("FirstMinutes"), tx("First minutes"), s.FirstMinutes);
    f->number(n("VatValue"), tx("VAT (%)"), s.VatValue);
    // The client PCs receive at most ten characters of the currency text.
    f->text(n("Currency"), tx("Currency"), v.Currency);
    f->choice(n("CurrencyFormat"), tx("Currency Format"), v.CurrencyFormat,
              {tx("$1"), tx("1$"), tx("$ 1"), tx("1 $")});
    f->heading(tx("Pricing tables"));
    f->check(n("PriceByDay"), tx("Enable Pricing By Day"), s.PriceByDay);
    f->check(n("PriceByTime"), tx("Enable Pricing By Time"), s.PriceByTime);
    f->check(n("TimerPriceByDay"), tx("Enable Pricing By Day for Timers"), s.TimerPriceByDay);
    f->check(n("TimerPriceByTime"), tx("Enable Pricing By Time for Timers"), s.TimerPriceByTime);
    f->heading(tx("USB"));
    f->check(n("USBPricing"), tx("Enable USB pricing"), s.USBPricing);
    f->number(n("USBPrice"), tx("USB Price"), s.USBPrice);
    f->choice(n("USBUnit"), tx("per"), s.USBUnit,
              {tx("MB / Megabyte"), tx("GB / Gigabyte"), tx("TB / Terabyte"), tx("PB / Petabyte"),
               tx("EB / Exabyte"), tx("ZB / Zettabyte"), tx("YB / Yottabyte")});
    f->number(n("USBRound"), tx("Round off"), s.USBRound);
    return f;
}

OptionsForm* packagesForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    settings::ServerSettings& s = c.draft.server;
    f->heading(tx("Prepaid"));
    f->check(n("DefaultPrepaid"), tx("Prepaid: Custom"), s.DefaultPrepaid);
    f->text(n("CustomName"), tx("Name"), s.CustomName);
    packageTable(f, "Prepaid", c.draft.prepaids);
    f->heading(tx("Play and Pay"));
    f->check(n("DefaultPlaypay"), tx("Play and Pay: Custom"), s.DefaultPlaypay);
    f->text(n("PlaypayName"), tx("Name"), s.PlaypayName);
    packageTable(f, "Postpaid", c.draft.postpaids);
    return f;
}

OptionsForm* customForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    auto* editor =
        new TableEditor(n("Tariffs"),
                        {nameColumn("Name", "Tariff", sessions::CustomTariff::NameLength),
                         moneyColumn("Price", "Hour Price")},
                        false);
    // Uses the same load and store scheme as packageTable, applied to the draft's custom tariffs,
    // each with a name and an hour price.
    QList<sessions::CustomTariff>& list = c.draft.custom;
    f->custom(
        editor, {},
        [editor, &list] {
            QList<QStringList> rows;
            for (const sessions::CustomTariff& t : list)
                rows << QStringList{t.Name, numberText(t.Price)};
            editor->setRows(rows);
        },
        [] { return QString(); },
        [editor, &list] {
            list.clear();
            for (const QStringList& r : editor->rows())
                list.append({r[0], money(r[1])});
        });
    return f;
}

OptionsForm* timersForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    auto* editor = new TableEditor(
        n("Timers"),
        {nameColumn("Name", "Timer", settings::TimerDefinition::NameLength),
         moneyColumn("Price", "Hour Price"), moneyColumn("Minimum", "Minimum Cost")},
        false);
    // Timers keep three columns: name, hour price and minimum cost.
    QList<settings::TimerDefinition>& list = c.draft.timers;
    f->custom(
        editor, {},
        [editor, &list] {
            QList<QStringList> rows;
            for (const settings::TimerDefinition& t : list)
                rows << QStringList{t.Name, numberText(t.Price), numberText(t.Minimum)};
            editor->setRows(rows);
        },
        [] { return QString(); },
        [editor, &list] {
            list.clear();
            for (const QStringList& r : editor->rows())
                list.append({r[0], money(r[1]), money(r[2])});
        });
    return f;
}

OptionsForm* byDayForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    const sessions::DiscountTables& tables = c.runtime.discounts();
    f->heading(tx("Discount in percent"));
    // The week as the tables list it: Sunday first.
    for (int day : {7, 1, 2, 3, 4, 5, 6})
        f->integer(QStringLiteral("Day%1").arg(day), tables.dayKey(day),
                   c.draft.byDay[std::size_t(day - 1)], 0, 100);
    return f;
}

OptionsForm* byTimeForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    const sessions::DiscountTables& tables = c.runtime.discounts();
    f->heading(tx("Discount in percent"));
    // There is one row per hour, Hour0 to Hour23, each kept in byHour at the same index and
    // limited to 0 to 100.
    for (int hour = 0; hour < 24; ++hour)
        f->integer(QStringLiteral("Hour%1").arg(hour), tables.hourKey(hour),
                   c.draft.byHour[std::size_t(hour)], 0, 100);
    return f;
}

OptionsForm* buttonsForm(OptionsContext& c) {
    auto* f = new OptionsForm;
    // Nine rows, b1 to b9 and captioned #1 to #9, fill QuickTimeButtons[0] to [8], each with a
    // value from 1 to 100000.
    for (int i = 0; i < 9; ++i)
        f->integer(QStringLiteral("b%1").arg(i + 1), QStringLiteral("#%1").arg(i + 1),
                   c.draft.view.QuickTimeButtons[std::size_t(i)], 1, 100000);
    return f;
}

} // namespace

QList<OptionsPage> pricingPages(OptionsContext& c) {
    // The parent title is translated once and passed to each sub-page, so all six name exactly the
    // same first page.
    const QString pricing = tx("Pricing");
    return {formPage(pricing, pricesForm(c)),
            formPage(tx("Packages"), packagesForm(c), pricing),
            formPage(tx("Custom Pricing"), customForm(c), pricing),
            formPage(tx("Timers"), timersForm(c), pricing),
            formPage(tx("Pricing By Day"), byDayForm(c), pricing),
            formPage(tx("Pricing By Time"), byTimeForm(c), pricing),
            formPage(tx("Buttons"), buttonsForm(c), pricing)};
}

} // namespace lanora::ui
