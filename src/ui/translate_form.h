#pragma once

class QWidget;

namespace lanora::ui {

// Passes every visible text of a window through the translation lookup, in place: its
// caption, the texts, titles and hints of its controls, list items, column titles and the
// captions of its menu items. Run once when a window is made; switching the language runs it
// with the table reversed (back to the base texts) and again with the new table.
// Texts the operator typed (edit boxes) and the rows of data views are left alone.
void TranslateForm(QWidget* form);
// The same for every window the program has open, for a switch of the language.
void TranslateOpenWindows();

} // namespace lanora::ui
