#pragma once

#include "net/capture_replies.h"
#include "ui/remote/reply_list.h"

#include <QDialog>
#include <QList>

namespace lanora::ui {

// "Remote Applications": the windows open on one PC, which the operator can close there.
class ApplicationWindow : public QDialog {
    Q_OBJECT
public:
    ApplicationWindow(const QString& host, QWidget* parent = nullptr);

    // The PC's list as it arrived, replacing what was shown.
    void showList(const QList<net::TAppListItem>& items);
    // "Terminate Selected": the selected rows go, their handles from the last row up.
    void terminateSelected();
    // "Terminate All": every row goes.
    void terminateAll();

    const QString& host() const { return host_; }
    ReplyList& list() { return *list_; }
    QString countText() const { return status_->panel(0); }

    // The columns: caption, "Title", "Path", and the handle kept hidden.
    static constexpr int HandleColumn = 3;

Q_SIGNALS:
    void terminateRequested(const QList<quint32>& handles);
    void terminateAllRequested();

private:
    void showCount();

    QString host_;
    ReplyList* list_;
    ReplyStatus* status_;
};

} // namespace lanora::ui
