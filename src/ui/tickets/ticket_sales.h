#pragma once

#include "operators/rights.h"
#include "ui/desk_commands.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace lanora::desk {
class DocumentPrinter;
class ServerRuntime;
} // namespace lanora::desk

namespace lanora::ui {

// The tickets sold at the window: "Ticket" asks for the time and prints a ticket for it; the
// keys F1 to F12 sell a prepaid package as a ticket, or add it to the member the Members page
// shows. A ticket is stored only once it is printed.
class TicketSales : public QObject {
    Q_OBJECT
public:
    // Prints with Qt on the receipt printer until setPrinter says otherwise.
    TicketSales(desk::ServerRuntime& runtime, QWidget* parent);
    ~TicketSales() override;

    // Only error, inform and exec are asked.
    void setPrompt(DeskPrompt prompt) { prompt_ = std::move(prompt); }
    void setPrinter(desk::DocumentPrinter& printer) { printer_ = &printer; }
    // The member a function key adds time to; none (or an empty name): nobody.
    void setCurrentMember(std::function<QString()> member) { member_ = std::move(member); }
    // Whether the installed operator holds a right; by default every right is held.
    void setRights(std::function<bool(operators::Right)> allowed) { allowed_ = std::move(allowed); }

    // "Ticket": the time dialog captioned "Ticket", then the printed and stored ticket.
    void sell();
    // A function key: index 0 for F1 up to 11 for F12.
    void shortcut(int index);

Q_SIGNALS:
    // What was sold, for the window to show: "Ticket TKABCDE: 60 minutes, 2.50".
    void sold(const QString& what);

private:
    QString soldText(const QString& user, int minutes, double price) const;

    desk::ServerRuntime& runtime_;
    QWidget* parent_;
    DeskPrompt prompt_;
    std::unique_ptr<desk::DocumentPrinter> ownPrinter_;
    desk::DocumentPrinter* printer_;
    std::function<QString()> member_;
    std::function<bool(operators::Right)> allowed_ = [](operators::Right) { return true; };
};

} // namespace lanora::ui
