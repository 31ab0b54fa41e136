/*
 * Drives CafeEditor on a started runtime. It covers typing into the boxes, Add storing or changing
 * an item by its exact name, refusing incomplete input, selection filling the boxes, and Delete
 * asking first. Questions and errors go into asked, and questions are answered with answer.
 * Results are read back both from the list widget and from a CafeCatalogue on the runtime's
 * database.
 */
#include "desk/cafeteria.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/cafe/cafe_editor.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;
using test::s;

namespace {

// Types text into a widget key by key, as the operator does.
void type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        // Each character is sent as its own key event, so the edit's own input handling runs;
        // setText would skip it. The upper-casing checked below depends on this.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

class CafeEditorTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        if (!started())
            return;
        editor = std::make_unique<ui::CafeEditor>(*runtime);
        ui::DeskPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { asked << s("error: ") + e; };
        editor->setPrompt(prompt);
    }
    // The editor goes first because it was built on the runtime.
    void TearDown() override {
        editor.reset();
        runtime.reset();
    }

    void fillBoxes(const char* name, const char* barcode, const char* price, int qty) {
        // Each box is cleared before typing, so a new fill replaces the old text instead of adding
        // to it.
        editor->nameEdit().clear();
        type(editor->nameEdit(), s(name));
        editor->barcodeEdit().clear();
        type(editor->barcodeEdit(), s(barcode));
        // Price and quantity are set directly and not typed.
        editor->priceEdit().setText(s(price));
        editor->qtyEdit().setValue(qty);
    }
    // The list as rows of name, price, stock and barcode.
    QStringList listed() const {
        QStringList rows;
        for (int i = 0; i < editor->list().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = editor->list().topLevelItem(i);
            rows << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                QLatin1Char('|'));
        }
        return rows;
    }
    QString money(double amount) const {
        // Uses the same formatter and currency as the editor, so the expected text follows
        // whatever currency the runtime is set to.
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
    desk::CafeCatalogue catalogue() const { return {runtime->database()}; }

    std::unique_ptr<ui::CafeEditor> editor;
    QStringList asked;
    bool answer = true;
};

TEST_F(CafeEditorTest, AddStoresUpperCaseAndChangesTheItemOfThatExactName) {
    fillBoxes("cola", "ab12", "2.50", 10);
    // The boxes are already upper case before Add, so the change happens as the keys arrive.
    EXPECT_EQ(editor->nameEdit().text(), s("COLA"));
    EXPECT_EQ(editor->barcodeEdit().text(), s("AB12"));
    editor->Add();
    fillBoxes("tea", "", "1.20", 4);
    editor->Add();
    EXPECT_EQ(listed(), (QStringList{s("COLA|") + money(2.5) + s("|10|AB12"),
                                     s("TEA|") + money(1.2) + s("|4|")}));

    // The same name again is the same item: its price, stock and barcode change.
    fillBoxes("cola", "CC", "3.00", 5);
    // Adding COLA again changes the stored item in place: the list keeps two rows and no question
    // is asked.
    editor->Add();
    EXPECT_EQ(listed().size(), 2);
    const std::optional<desk::CafeItem> cola = catalogue().find(s("COLA"));
    ASSERT_TRUE(cola);
    EXPECT_DOUBLE_EQ(cola->price, 3.0);
    EXPECT_EQ(cola->qty, 5);
    EXPECT_EQ(cola->barcode, s("CC"));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CafeEditorTest, AddWithoutNamePriceOrQuantityStoresNothing) {
    struct Case {
        const char* name;
        const char* price;
        int qty;
    };
    // Each row leaves out one thing: the name, a non-zero price, any price, or a non-zero
    // quantity. None of them may store anything.
    const Case cases[] = {{"", "2.00", 1}, {"TEA", "0", 1}, {"TEA", "", 1}, {"TEA", "2.00", 0}};
    for (const Case& c : cases) {
        fillBoxes(c.name, "", c.price, c.qty);
        editor->Add();
        EXPECT_TRUE(catalogue().LoadCafeItems().isEmpty()) << c.name << " " << c.price;
        EXPECT_TRUE(listed().isEmpty());
    }
}

TEST_F(CafeEditorTest, SelectingFillsTheBoxesAndDeleteAsksFirst) {
    for (const auto& [name, price] : {std::pair{"TEA", 1.2}, std::pair{"COLA", 2.5}})
        catalogue().AddCafeItem({s(name), price, 7, s("B-") + s(name)});
    editor->reload();
    ASSERT_EQ(editor->list().topLevelItemCount(), 2);
    EXPECT_FALSE(editor->deleteButton().isEnabled());

    editor->list().setCurrentItem(editor->list().topLevelItem(1)); // by name: TEA second
    EXPECT_EQ(editor->nameEdit().text(), s("TEA"));
    EXPECT_EQ(editor->barcodeEdit().text(), s("B-TEA"));
    // The price box shows two decimals, so 1.2 appears as "1.20".
    EXPECT_EQ(editor->priceEdit().text(), s("1.20"));
    EXPECT_EQ(editor->qtyEdit().value(), 7);
    editor->list().clearSelection();
    // Clearing the selection empties the boxes again.
    EXPECT_TRUE(editor->nameEdit().text().isEmpty());
    EXPECT_TRUE(editor->priceEdit().text().isEmpty());

    editor->list().setCurrentItem(editor->list().topLevelItem(1));
    // Refused: the question is asked once and both items stay. The second Delete, answered yes,
    // removes TEA only.
    answer = false;
    editor->Delete();
    EXPECT_EQ(asked, QStringList{s("Are you sure to delete selected items?")});
    EXPECT_EQ(catalogue().LoadCafeItems().size(), 2);

    answer = true;
    editor->Delete();
    EXPECT_FALSE(catalogue().find(s("TEA")));
    EXPECT_TRUE(catalogue().find(s("COLA")));
    EXPECT_EQ(listed().size(), 1);
}

} // namespace
