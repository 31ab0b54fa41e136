#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

namespace lanora::clientsim {

// What became of a print job a PC sent.
struct Printed {
    int pages = 0;
    int job = 0;     // the print server's job id; 0 when it took none
    QString problem; // why not, when it did not
    bool ok() const { return job > 0; }
};

// A PC printing to the café's shared printer: an IPP print job over HTTP from the PC's own
// address, so the print server sees where it came from, with the number of pages the document
// holds. Runs on the event loop.
class PcPrint : public QObject {
    Q_OBJECT
public:
    PcPrint(const QHostAddress& from, QObject* parent = nullptr);

    void print(const QHostAddress& server, quint16 port, const QString& queue, int pages,
               const QString& document);

Q_SIGNALS:
    void printed(const lanora::clientsim::Printed& result);

private:
    QHostAddress from_;
};

// The bytes of an IPP Print-Job request for `queue` on `server`:`port`, without the document.
QByteArray printJobRequest(const QString& server, quint16 port, const QString& queue, int pages,
                           const QString& document, const QString& user, const QString& origin);
// The job id in an IPP response, 0 when the request was refused; the status in `problem`.
int printJobAnswer(const QByteArray& body, QString* problem);

} // namespace lanora::clientsim
