#pragma once

#include "desk/print_desk.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>

namespace lanora::ui {

// "Print Request": a PC's job held at the printer until the operator lets it print ("Print")
// or not ("Cancel").
class PrintRequestDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintRequestDialog(const desk::PrintRequest& request, QWidget* parent = nullptr);
    const desk::PrintRequest& request() const { return request_; }

private:
    desk::PrintRequest request_;
};

// The PCs' print requests at the window: shown one at a time as they arrive, each answer
// handed to the desk. A job answered meanwhile elsewhere (the control channel) is skipped.
class PrintRequests : public QObject {
    Q_OBJECT
public:
    PrintRequests(desk::PrintDesk& desk, QWidget* window);

    // The question on the screen now, if any.
    PrintRequestDialog* open() const { return open_; }

private:
    void arrived(const desk::PrintRequest& request);
    void next();

    desk::PrintDesk& desk_;
    QWidget* window_;
    QList<desk::PrintRequest> queue_;
    QPointer<PrintRequestDialog> open_;
};

} // namespace lanora::ui
