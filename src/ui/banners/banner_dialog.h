#pragma once

#include "desk/local_banners.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace lanora::ui {

// One local banner as the operator enters it: a new one by its file (picked or typed), how
// long the PCs show it and its value; a listed one by the folder that now holds its file and
// its period. The name of a listed banner is its registry key and stays as it is.
class BannerDialog : public QDialog {
public:
    explicit BannerDialog(QWidget* parent = nullptr);
    explicit BannerDialog(const desk::LocalBanner& listed, QWidget* parent = nullptr);

    // The banner as the fields say; a listed banner keeps its sum and count.
    desk::LocalBanner banner() const;
    // Why the fields cannot be taken, or nothing when they can.
    std::optional<QString> refusal() const;

    // Stays open with the refusal shown beneath the fields.
    void accept() override;

private:
    void build(const QString& fileCaption);
    void browse();

    bool adding_;
    desk::LocalBanner listed_;
    QLineEdit* file_ = nullptr; // a new banner's whole path, a listed banner's folder
    QSpinBox* period_ = nullptr;
    QSpinBox* sum_ = nullptr;
    QLabel* refusal_ = nullptr;
};

// The picker's filter: the kinds of file a PC can show as a banner.
QString bannerFileFilter();

} // namespace lanora::ui
