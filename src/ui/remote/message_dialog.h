#pragma once

#include <QDialog>
#include <QPlainTextEdit>

namespace lanora::ui {

// "Message": the text for the PCs' screens. "Send" or Ctrl+Enter sends it.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);

    QPlainTextEdit& memo() { return *memo_; }
    // The whole text, its lines joined by CR LF as the PCs show them.
    QString text() const;

private:
    QPlainTextEdit* memo_;
};

} // namespace lanora::ui
