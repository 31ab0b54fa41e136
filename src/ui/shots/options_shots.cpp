// lanora-options-shots --home DIR --out DIR
// Sets a café up from scratch through the options dialog, the way an operator would (hour
// price, minimum, rounding, two prepaid packages, a custom tariff, a limited level and an
// operator of it, a batch of tickets, three banners of its own), and writes a picture of every page
// and sub-dialog as PNG files, with the ticket sale's dialog and a page of the batch's print
// preview. It starts the server's sockets: run it only inside scripts/netns-run.

#include "desk/server_runtime.h"
#include "ui/options_dialog.h"
#include "ui/options_level_editor.h"
#include "ui/shots/shot_support.h"
#include "ui/tickets/ticket_batch_preview.h"
#include "ui/tickets/ticket_sales.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cstdio>

using namespace lanora;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void save(QWidget& widget, const QString& folder, const QString& name) {
    shots::save(widget, folder, name + s(".png"));
}

void type(QWidget& dialog, const char* name, const char* text) {
    if (auto* e = dialog.findChild<QLineEdit*>(s(name)))
        e->setText(s(text));
    else if (auto* c = dialog.findChild<QCheckBox*>(s(name)))
        c->setChecked(qstrcmp(text, "true") == 0);
    else
        std::fprintf(stderr, "no control %s\n", name);
}

void click(QWidget& dialog, const char* name) {
    if (auto* b = dialog.findChild<QPushButton*>(s(name)))
        b->click();
}

QString fileName(QString title) {
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    title.remove(QLatin1Char(' '));
    return s("options-") + title.toLower();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folders = shots::shotFolders(app.arguments(), "lanora-options-shots");
    if (!folders)
        return 2;
    const QString out = folders->out;
    desk::RuntimeOptions options;
    options.home = folders->home;
    desk::ServerRuntime runtime(options);
    if (!runtime.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtime.error()));
        return 1;
    }

    // The sub-dialogs are filled the way the operator fills them, then pictured and accepted.
    QString nextShot;
    std::function<void(QDialog&)> fill;
    ui::OptionsPrompts prompts;
    prompts.error = [](const QString& t) { std::fprintf(stderr, "error: %s\n", qPrintable(t)); };
    prompts.information = [](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); };
    prompts.confirm = [](const QString&) { return true; };
    prompts.password = [](const QString&, QString* answer) {
        answer->clear();
        return true;
    };
    prompts.exec = [&](QDialog& d) {
        if (auto* preview = dynamic_cast<ui::TicketBatchPreview*>(&d)) {
            // One page of the batch, as large as the operator would look at it.
            preview->resize(820, 1000);
            preview->show();
            QApplication::processEvents();
            if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
                pages->fitToWidth();
            save(*preview, out, s("ticket-batch"));
            preview->hide();
            return true;
        }
        if (fill)
            fill(d);
        d.resize(d.sizeHint().expandedTo(QSize(420, 300)));
        save(d, out, nextShot);
        d.hide();
        return true;
    };

    ui::OptionsDialog dialog(runtime, prompts);
    dialog.resize(980, 720);
    dialog.show();

    // Prices: 3.00 an hour, at least 1.00, in steps of 0.25.
    dialog.selectPage(s("Pricing"));
    type(dialog, "HourPrice", "3");
    type(dialog, "MinimalCost", "1");
    type(dialog, "RoundBy", "0.25");
    // Two prepaid packages and a custom tariff.
    dialog.selectPage(s("Packages"));
    type(dialog, "DefaultPrepaid", "true");
    type(dialog, "PrepaidTime", "60");
    type(dialog, "PrepaidBonus", "0");
    type(dialog, "PrepaidCost", "2.5");
    click(dialog, "PrepaidAdd");
    type(dialog, "PrepaidTime", "120");
    type(dialog, "PrepaidBonus", "30");
    type(dialog, "PrepaidCost", "4.5");
    click(dialog, "PrepaidAdd");
    dialog.selectPage(s("Custom Pricing"));
    type(dialog, "TariffsName", "Students");
    type(dialog, "TariffsPrice", "2");
    click(dialog, "TariffsAdd");
    // A refused value, to show where the message appears.
    dialog.selectPage(s("Options"));
    type(dialog, "ServerUdp", "70000");
    dialog.apply();
    save(dialog, out, s("options-refused-port"));
    type(dialog, "ServerUdp", "710");

    // A level that may not add or limit time nor see the cash book, and its operator.
    dialog.selectPage(s("Operators"));
    auto* tabs = dialog.findChild<QTabWidget*>(s("Operators"));
    tabs->setCurrentIndex(2);
    nextShot = s("level-editor");
    fill = [](QDialog& d) {
        d.findChild<QLineEdit*>(s("LevelName"))->setText(s("Cashier"));
        for (QListWidget* list : d.findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i) {
                const QString t = list->item(i)->text();
                if (t == s("Add Time") || t == s("Limit Time") || t == s("Cash") ||
                    t == s("Check all reports"))
                    list->item(i)->setCheckState(Qt::Checked);
            }
    };
    click(dialog, "AddLevel");
    save(dialog, out, s("options-operator-levels"));
    tabs->setCurrentIndex(0);
    nextShot = s("operator-editor");
    fill = [](QDialog& d) {
        d.findChild<QLineEdit*>(s("Username"))->setText(s("anna"));
        d.findChild<QLineEdit*>(s("Password"))->setText(s("anna-2026"));
        d.findChild<QLineEdit*>(s("FirstName"))->setText(s("Anna"));
        auto* level = d.findChild<QComboBox*>(s("Level"));
        level->setCurrentIndex(level->findText(s("Cashier")));
    };
    click(dialog, "AddOperator");

    // The receipt printer the tickets go to, and a batch of twelve cards for the café.
    dialog.selectPage(s("Printer / Tickets"));
    type(dialog, "PrinterInfo", "Front desk");
    dialog.selectPage(s("Bulk Tickets"));
    dialog.findChild<QSpinBox*>(s("Quantity"))->setValue(12);
    dialog.findChild<QSpinBox*>(s("RemainTime"))->setValue(60);
    dialog.findChild<QDoubleSpinBox*>(s("Amount"))->setValue(2.5);
    type(dialog, "Expires", "true");
    type(dialog, "BulkCompany", "Cafe Nine");
    save(dialog, out, s("options-bulk-tickets"));
    click(dialog, "Generate");

    // Three banners of the café's own for the PCs' lock screens, from a folder beside the
    // program; the list keeps them in the order the PCs show them.
    dialog.selectPage(s("Banners"));
    const QString bannerFolder = runtime.home().file(s("Banners"));
    QDir().mkpath(bannerFolder);
    struct Banner {
        const char* file;
        int period, sum;
    };
    for (const Banner& b : {Banner{"opening-hours.png", 20, 0}, Banner{"student-offer.jpg", 30, 5},
                            Banner{"lan-party-friday.html", 15, 0}}) {
        QFile file(QDir(bannerFolder).filePath(s(b.file)));
        if (file.open(QIODevice::WriteOnly))
            file.write("banner");
        file.close();
        nextShot = s("banner-add");
        fill = [&](QDialog& d) {
            d.findChild<QLineEdit*>(s("BannerFile"))->setText(file.fileName());
            d.findChild<QSpinBox*>(s("Period"))->setValue(b.period);
            d.findChild<QSpinBox*>(s("Sum"))->setValue(b.sum);
        };
        click(dialog, "BannerAdd");
    }
    fill = nullptr;

    for (const QString& title : dialog.pageTitles()) {
        dialog.selectPage(title);
        save(dialog, out, fileName(title));
    }
    if (!dialog.apply())
        std::fprintf(stderr, "the dialog refused its values\n");

    // A ticket sold over the counter: the café sells its packages.
    ui::TicketSales sales(runtime, nullptr);
    ui::DeskPrompt desk;
    desk.error = prompts.error;
    desk.inform = prompts.information;
    desk.exec = [&](QDialog& d) {
        d.resize(d.sizeHint().expandedTo(QSize(360, 200)));
        save(d, out, s("ticket-sale"));
        return false;
    };
    sales.setPrompt(desk);
    sales.sell();
    runtime.shutdown();
    return 0;
}
