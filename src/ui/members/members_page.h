#pragma once

#include "desk/members.h"
#include "ui/members/member_history.h"
#include "ui/members/member_info.h"
#include "ui/members/member_prompt.h"
#include "ui/members/visited_pages_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

// The "Members" page: the members (and with "Ticket" the tickets) by name, one of them shown
// with its information, history and visited pages, and what the operator does with them. A
// row being edited is stored when the operator moves away from it, as in a form; a new row
// with no name yet is dropped instead.
class MembersPage : public QWidget {
    Q_OBJECT
public:
    // cashier: the operator at the desk, whose rights enable the controls (none: all).
    MembersPage(desk::ServerRuntime& runtime, std::function<const operators::TCashier*()> cashier,
                QWidget* parent = nullptr);

    void setPrompt(MemberPrompt prompt) { prompt_ = std::move(prompt); }
    MemberPrompt& prompt() { return prompt_; }

    // The stored member of the current row while the page is shown; empty when the page is
    // hidden, there is no row or the row is new. What the function keys sell time to.
    QString currentMember() const;
    // Reads the rows again, staying on the current one.
    void refresh();
    // The operator's rights, again: after another operator logs in and on every display.
    void applyRights();

    // The page's commands.
    void NewUser();
    bool Apply();
    void Cancel();
    void Delete();
    void Prior();
    void Next();
    void Search(const QString& text);
    void ShowTickets(bool on);
    void AdvancedSearch();
    void AddTime();
    void Collect();
    void SelectPicture();
    void RemovePicture();
    void ExportPicture();

    QTableView& grid() { return *grid_; }
    const QStandardItemModel& names() const { return names_; }
    QLabel& records() { return *records_; }
    QLineEdit& searchBox() { return *search_; }
    QCheckBox& ticketBox() { return *tickets_; }
    QPushButton& newButton() { return *new_; }
    QPushButton& deleteButton() { return *delete_; }
    QPushButton& applyButton() { return *apply_; }
    QPushButton& cancelButton() { return *cancel_; }
    QPushButton& addTimeButton() { return *addTime_; }
    QPushButton& collectButton() { return *collect_; }
    QTabWidget& tabs() { return *tabs_; }
    MemberInfo& info() { return *info_; }
    const MemberHistory& history() const { return history_; }
    const VisitedPagesModel& visited() const { return visited_; }
    bool historyShown() const;
    bool visitedShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class State { Browse, Edit, Insert };

    QString storedMember() const; // the current row's, shown or not

    void fill(const QString& select);
    void rowChanged(int row);
    void display();
    void edited();
    void nameLeft();
    // Stores a pending row before the operator moves on; false when it changed the rows.
    bool UpdateTable();
    void post();
    void cancelRow();
    bool refused(const std::function<void()>& operation);
    bool nameTaken(const QString& name) const;
    int rowOf(const QString& name) const;
    void select(int row);
    QString money(double amount) const;
    bool denied(operators::Right right) const;

    desk::ServerRuntime& runtime_;
    std::function<const operators::TCashier*()> cashier_;
    MemberPrompt prompt_;
    QStandardItemModel names_;
    MemberHistory history_;
    VisitedPagesModel visited_;
    QLineEdit* search_;
    QCheckBox* tickets_;
    QPushButton* advanced_;
    QTableView* grid_;
    QLabel* records_;
    QPushButton* new_;
    QPushButton* delete_;
    QPushButton* apply_;
    QPushButton* cancel_;
    QPushButton* prior_;
    QPushButton* next_;
    QPushButton* addTime_;
    QPushButton* collect_;
    QTabWidget* tabs_;
    MemberInfo* info_;
    QTableView* historyView_;
    QTableView* visitedView_;

    State state_ = State::Browse;
    std::optional<desk::Member> current_; // the stored row on show
    QString beforeInsert_;                // where a dropped new row goes back to
    bool filling_ = false;                // the grid is being refilled: no row changes
};

} // namespace lanora::ui
