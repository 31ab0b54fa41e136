#pragma once

#include "desk/members.h"

#include <QDialog>
#include <QLineEdit>

namespace lanora::ui {

// "Advanced Search": a prefix for each of four fields; the filled ones must all match.
class AdvancedSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdvancedSearchDialog(QWidget* parent = nullptr);

    desk::MemberSearch search() const;

    QLineEdit& userName() { return *userName_; }
    QLineEdit& lastName() { return *lastName_; }
    QLineEdit& firstName() { return *firstName_; }
    QLineEdit& email() { return *email_; }

private:
    QLineEdit* userName_;
    QLineEdit* lastName_;
    QLineEdit* firstName_;
    QLineEdit* email_;
};

// "Collect": the amount taken from a member towards the debt, starting at the whole debt.
// Any amount is accepted; more than the debt leaves the member in credit.
class CollectDialog : public QDialog {
    Q_OBJECT
public:
    CollectDialog(const QString& name, double debt, QWidget* parent = nullptr);

    double amount() const;
    QLineEdit& amountEdit() { return *amount_; }

private:
    QLineEdit* amount_;
};

} // namespace lanora::ui
