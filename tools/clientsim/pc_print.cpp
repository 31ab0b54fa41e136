/*
 * Prints from a simulated PC by speaking IPP over plain HTTP: printJobRequest encodes a Print-Job
 * request with CUPS's IPP library, PcPrint::print posts it with a few form feeds as the document
 * from the PC's own address, and printJobAnswer decodes the job id or a problem from the reply
 * body. Each print call uses one socket of its own, shared state keeps its answer and a done flag,
 * and printed is emitted once per call.
 */
#include "clientsim/pc_print.h"

#include <cups/cups.h>

#include <QTcpSocket>

#include <cstring>
#include <memory>

namespace lanora::clientsim {

namespace {

// Write callback for ippWriteIO: appends every byte offered and reports all of them written.
ssize_t appendTo(void* context, ipp_uchar_t* buffer, size_t bytes) {
    static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(buffer),
                                              qsizetype(bytes));
    return ssize_t(bytes);
}

struct Buffer {
    QByteArray bytes;
    qsizetype at = 0;
};

// Read callback for ippReadIO: copies at most what is left and returns 0 once the buffer is used
// up.
ssize_t readFrom(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto* in = static_cast<Buffer*>(context);
    const size_t n = std::min<size_t>(bytes, size_t(in->bytes.size() - in->at));
    std::memcpy(buffer, in->bytes.constData() + in->at, n);
    in->at += qsizetype(n);
    return ssize_t(n);
}

} // namespace

QByteArray printJobRequest(const QString& server, quint16 port, const QString& queue, int pages,
                           const QString& document, const QString& user, const QString& origin) {
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    const QByteArray uri =
        QStringLiteral("ipp://%1:%2/printers/%3").arg(server).arg(port).arg(queue).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 document.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "application/octet-stream");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-impressions", pages);
    // A print server takes the origin from a job handed on by a service of its own machine
    // (a file server sharing the printer with the PCs), and every address of this loopback
    // network is its own machine: the PC names itself as such a service would.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-originating-host-name", nullptr,
                 origin.toUtf8().constData());
    QByteArray bytes;
    // Starting from the idle state makes ippWriteIO write the whole message, header first.
    ippSetState(request, IPP_STATE_IDLE);
    const ipp_state_t state = ippWriteIO(&bytes, appendTo, 1, nullptr, request);
    ippDelete(request);
    // Only a complete encoding (IPP_STATE_DATA) is returned; anything else gives an empty array.
    return state == IPP_STATE_DATA ? bytes : QByteArray();
}

// The body must be what follows the HTTP headers, and problem must not be null. On any failure the
// result is 0 with problem set.
int printJobAnswer(const QByteArray& body, QString* problem) {
    Buffer in{body, 0};
    ipp_t* response = ippNew();
    int job = 0;
    if (ippReadIO(&in, readFrom, 1, nullptr, response) != IPP_STATE_DATA) {
        *problem = QStringLiteral("no IPP answer");
    } else if (ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        *problem = QString::fromUtf8(ippErrorString(ippGetStatusCode(response)));
    } else if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) {
        job = ippGetInteger(id, 0);
    } else {
        *problem = QStringLiteral("the answer names no job");
    }
    ippDelete(response);
    return job;
}

PcPrint::PcPrint(const QHostAddress& from, QObject* parent) : QObject(parent), from_(from) {}

void PcPrint::print(const QHostAddress& server, quint16 port, const QString& queue, int pages,
                    const QString& document) {
    QByteArray body = printJobRequest(server.toString(), port, queue, pages, document,
                                      QStringLiteral("pc"), from_.toString());
    // A few form feeds stand for the document; the job says how many pages it holds.
    body.append(QByteArray(qMax(pages, 1), '\f'));
    // Parented to this PcPrint and deleted later in finish.
    auto* socket = new QTcpSocket(this);
    struct Exchange {
        QByteArray answer;
        bool done = false;
    };
    // The lambdas run after print() returns, so they share the answer through this object; done
    // makes the first of disconnected or errorOccurred finish and the other return.
    const auto exchange = std::make_shared<Exchange>();
    // The server closes the connection after its answer: the first sign of that ends it.
    const auto finish = [this, socket, exchange, pages] {
        if (exchange->done)
            return;
        exchange->done = true;
        // Takes bytes that arrived without a readyRead of their own.
        exchange->answer += socket->readAll();
        const QByteArray& answer = exchange->answer;
        Printed result;
        result.pages = pages;
        const qsizetype split = answer.indexOf("\r\n\r\n");
        // Only a 200 answer that holds a header end counts; otherwise the problem is the socket's
        // error if nothing came, or the status line, such as "HTTP/1.1 404 Not Found".
        if (!answer.startsWith("HTTP/1.1 200") || split < 0)
            result.problem = answer.isEmpty()
                                 ? socket->errorString()
                                 : QStringLiteral("the print server answered %1")
                                       .arg(QString::fromLatin1(answer.left(answer.indexOf('\r'))));
        else
            result.job = printJobAnswer(answer.mid(split + 4), &result.problem);
        socket->deleteLater();
        Q_EMIT printed(result);
    };
    connect(socket, &QTcpSocket::readyRead, socket,
            [socket, exchange] { exchange->answer += socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, finish);
    connect(socket, &QTcpSocket::errorOccurred, this, finish);
    // The request is written only once the connection stands.
    connect(socket, &QTcpSocket::connected, socket, [socket, server, port, queue, body] {
        // Connection: close makes the server hang up after its answer, which triggers finish.
        const QByteArray head = QStringLiteral("POST /printers/%1 HTTP/1.1\r\nHost: %2:%3\r\n"
                                               "Content-Type: application/ipp\r\n"
                                               "Content-Length: %4\r\nConnection: close\r\n\r\n")
                                    .arg(queue, server.toString())
                                    .arg(port)
                                    .arg(body.size())
                                    .toLatin1();
        socket->write(head + body);
    });
    // Binding to the PC's address makes the print server see the connection come from that PC.
    socket->bind(from_);
    socket->connectToHost(server, port);
}

} // namespace lanora::clientsim
