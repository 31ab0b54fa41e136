#pragma once

#include "net/capture_replies.h"
#include "ui/remote/reply_list.h"

#include <QDialog>
#include <QLabel>

namespace lanora::ui {

// "Socket Info": the TCP and the UDP connections one PC has open.
class SocketWindow : public QDialog {
    Q_OBJECT
public:
    // `title` names the PC and its user.
    SocketWindow(const QString& host, const QString& title, QWidget* parent = nullptr);

    void showInfo(const net::TPortInfo& info);

    const QString& host() const { return host_; }
    ReplyList& tcp() { return *tcp_; }
    ReplyList& udp() { return *udp_; }
    QString tcpCaption() const { return tcpCaption_->text(); }
    QString udpCaption() const { return udpCaption_->text(); }

private:
    QString host_;
    QLabel* tcpCaption_;
    ReplyList* tcp_;
    QLabel* udpCaption_;
    ReplyList* udp_;
};

} // namespace lanora::ui
