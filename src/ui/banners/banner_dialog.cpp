/*
 * A dialog for adding a local banner or editing a listed one. The constructor sets adding_, and
 * build() lays out fields by that mode: an edit shows the name and takes a folder, while an add
 * takes a whole file path and a sum. banner() turns the fields into a desk::LocalBanner, starting
 * from the listed copy. refusal() checks the result, and accept() keeps the dialog open with the
 * reason until refusal() is empty.
 */
#include "ui/banners/banner_dialog.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

namespace lanora::ui {

namespace {

using lang::tx;

// The PCs show a banner at most this long, whatever is stored.
constexpr int LongestPeriod = 60;
// Used for a new banner, and for any stored period that is not a positive whole number.
constexpr int DefaultPeriod = 10;

int periodOf(const QString& stored) {
    bool ok = false;
    const int seconds = stored.trimmed().toInt(&ok);
    // Worked: "90" gives 60, "0" or "abc" gives 10, and " 15 " gives 15 because the text is
    // trimmed first.
    return ok && seconds > 0 ? qMin(seconds, LongestPeriod) : DefaultPeriod;
}

} // namespace

QString bannerFileFilter() {
    return tx("Video Files") + QStringLiteral(" (*.avi *.wmv *.mpg *.mpeg *.asf);;") + tx("Flash") +
           QStringLiteral(" (*.swf);;") + tx("Web") + QStringLiteral(" (*.htm *.html);;") +
           tx("Image") + QStringLiteral(" (*.bmp *.jpg *.png *.gif)");
}

BannerDialog::BannerDialog(QWidget* parent) : QDialog(parent), adding_(true) {
    setWindowTitle(tx("Add Banner"));
    build(tx("File"));
    period_->setValue(DefaultPeriod);
}

// The stored period is shown through periodOf, so an out-of-range value appears clamped, and
// banner() then returns the clamped value.
BannerDialog::BannerDialog(const desk::LocalBanner& listed, QWidget* parent)
    : QDialog(parent), adding_(false), listed_(listed) {
    setWindowTitle(tx("Edit Banner"));
    build(tx("Folder"));
    file_->setText(listed.path);
    period_->setValue(periodOf(listed.period));
}

void BannerDialog::build(const QString& fileCaption) {
    setObjectName(QStringLiteral("frmBanner"));
    auto* form = new QFormLayout;
    // Only a listed banner shows its name; a new banner's name is taken from the file name in
    // banner().
    if (!adding_) {
        auto* name = new QLabel(listed_.name, this);
        name->setObjectName(QStringLiteral("BannerName"));
        form->addRow(tx("Banner"), name);
    }
    file_ = new QLineEdit(this);
    file_->setObjectName(adding_ ? QStringLiteral("BannerFile") : QStringLiteral("BannerPath"));
    file_->setMinimumWidth(360);
    auto* browseButton = new QPushButton(tx("Browse..."), this);
    browseButton->setObjectName(QStringLiteral("BannerBrowse"));
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browseButton);
    form->addRow(fileCaption, fileRow);

    period_ = new QSpinBox(this);
    period_->setObjectName(QStringLiteral("Period"));
    // The range matches the clamp in periodOf, so the spin box never offers a period the PCs would
    // cut short.
    period_->setRange(1, LongestPeriod);
    period_->setSuffix(tx(" s"));
    period_->setMaximumWidth(120);
    form->addRow(tx("Period"), period_);
    if (adding_) {
        // sum_ exists only when adding, and banner() reads it only in that branch, so it stays
        // null for an edit.
        sum_ = new QSpinBox(this);
        sum_->setObjectName(QStringLiteral("Sum"));
        sum_->setRange(0, std::numeric_limits<int>::max());
        sum_->setMaximumWidth(120);
        form->addRow(tx("Sum"), sum_);
    }

    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("BannerRefusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #c00000"));
    refusal_->setWordWrap(true);
    refusal_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BannerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BannerDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

void BannerDialog::browse() {
    if (adding_) {
        // The picker starts at the typed text; a cancelled picker returns empty, and the field
        // keeps its text.
        const QString file = QFileDialog::getOpenFileName(this, tx("Choose a banner"),
                                                          file_->text(), bannerFileFilter());
        if (!file.isEmpty())
            file_->setText(file);
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, tx("Folder of the banner"), file_->text());
    if (!folder.isEmpty())
        file_->setText(folder);
}

desk::LocalBanner BannerDialog::banner() const {
    desk::LocalBanner b = listed_;
    const QString typed = file_->text().trimmed();
    if (adding_) {
        const QFileInfo file(typed);
        // A typed path is split into name and folder: "/ads/spot.avi" gives name "spot.avi" and
        // path "/ads".
        b.name = typed.isEmpty() ? QString() : file.fileName();
        b.path = typed.isEmpty() ? QString() : file.absolutePath();
        b.sum = QString::number(sum_->value());
        b.total = 0;
    } else {
        b.path = typed;
    }
    b.period = QString::number(period_->value());
    return b;
}

std::optional<QString> BannerDialog::refusal() const {
    // Empty text is refused before banner() builds an entry with no name or path.
    if (file_->text().trimmed().isEmpty())
        return adding_ ? tx("Choose the banner's file.") : tx("Choose the folder of its file.");
    const desk::LocalBanner b = banner();
    // Registry rules are checked before the file; the file must exist as a regular file, not a
    // folder.
    if (auto why = desk::LocalBanners::refusal(b))
        return why;
    if (!QFileInfo(b.file()).isFile())
        return tx("There is no file %1.").arg(b.file());
    return std::nullopt;
}

void BannerDialog::accept() {
    if (const auto why = refusal()) {
        refusal_->setText(*why);
        refusal_->show();
        return;
    }
    QDialog::accept();
}

} // namespace lanora::ui
