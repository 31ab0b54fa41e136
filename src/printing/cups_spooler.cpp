/*
 * Talks IPP to a CUPS server to list, hold, release and cancel print jobs. The constructor turns a
 * server text into a host and port, and connection() opens one HTTP connection on first use and
 * keeps it. Each request goes out through send, which returns the parsed response only on a
 * successful status, and jobsOf turns the response's job groups into PrintJob records. Where a
 * response names no queue, the caller's queue name is filled in. After some failures the
 * connection is closed, so the next call opens a new one.
 */
#include "printing/cups_spooler.h"

#include <cups/cups.h>

#include <QUrl>

#include <array>
#include <memory>

namespace lanora::printing {

namespace {

// Lets Ipp delete a response on every return path.
struct IppFree {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// The attributes requested in every job query; jobsOf reads exactly these names, so a field added
// here needs a branch there too.
constexpr std::array JobAttributes = {
    "job-id",
    "job-printer-uri",
    "job-originating-host-name",
    "job-name",
    "job-originating-user-name",
    "job-impressions",
    "job-impressions-completed",
    "time-at-creation",
    "job-state",
};

// A missing attribute gives an empty text or 0 instead of failing, so a job lacking a field still
// comes through.
QString text(ipp_attribute_t* attr) {
    return attr ? QString::fromUtf8(ippGetString(attr, 0, nullptr)) : QString();
}

int integer(ipp_attribute_t* attr) {
    return attr ? ippGetInteger(attr, 0) : 0;
}

// The queue's name is the last part of its URI.
QString printerOfUri(const QString& uri) {
    return QUrl(uri).path().section(QLatin1Char('/'), -1);
}

// The jobs of a response, one per job group.
QList<PrintJob> jobsOf(ipp_t* response) {
    QList<PrintJob> jobs;
    PrintJob job;
    bool inJob = false;
    // A job is kept only when its group held a job-id above 0. The record is reset for the next
    // group either way.
    const auto flush = [&] {
        if (inJob && job.id > 0)
            jobs.append(job);
        job = PrintJob();
        inJob = false;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        // Each separator closes the job gathered so far, and the flush after the loop closes the
        // last one.
        if (!ippGetName(attr)) { // a separator between groups
            flush();
            continue;
        }
        // Operation attributes and any other non-job attributes are skipped.
        if (ippGetGroupTag(attr) != IPP_TAG_JOB)
            continue;
        inJob = true;
        const QLatin1StringView name(ippGetName(attr));
        if (name == QLatin1String("job-id"))
            job.id = integer(attr);
        else if (name == QLatin1String("job-printer-uri"))
            job.printer = printerOfUri(text(attr));
        else if (name == QLatin1String("job-originating-host-name"))
            job.host = text(attr);
        else if (name == QLatin1String("job-name"))
            job.document = text(attr);
        else if (name == QLatin1String("job-originating-user-name"))
            job.user = text(attr);
        else if (name == QLatin1String("job-impressions"))
            job.pages = integer(attr);
        else if (name == QLatin1String("job-impressions-completed"))
            job.pagesDone = integer(attr);
        else if (name == QLatin1String("time-at-creation"))
            job.created = integer(attr);
        else if (name == QLatin1String("job-state"))
            job.state = JobState(integer(attr));
    }
    flush();
    return jobs;
}

void askFor(ipp_t* request) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(JobAttributes.size()), nullptr, JobAttributes.data());
}

} // namespace

CupsSpooler::CupsSpooler(QString server) {
    if (server.isEmpty())
        server = QString::fromUtf8(cupsServer());
    // A server text beginning with '/' is a local socket path and takes port 0.
    if (server.startsWith(QLatin1Char('/'))) {
        host_ = server;
        port_ = 0;
        return;
    }
    // The text after the last colon becomes the port only when it parses as a number and the colon
    // is not first. "print.lan:8631" gives "print.lan" and 8631; "[::1]" stays whole with the
    // default IPP port; "[::1]:631" splits into "[::1]" and 631.
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&ok) : 0;
    host_ = ok ? server.left(colon) : server;
    port_ = ok ? port : ippPort();
}

CupsSpooler::~CupsSpooler() {
    disconnect();
}

http_t* CupsSpooler::connection() {
    if (http_)
        return http_;
    // Opens a blocking connection with a 5000 ms timeout, encrypted only when requested. A failure
    // leaves http_ null, so the next call tries again.
    http_ = httpConnect2(host_.toUtf8().constData(), port_, nullptr, AF_UNSPEC,
                         HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (!http_)
        error_ = QStringLiteral("No print server answers at %1: %2")
                     .arg(host_, QString::fromUtf8(cupsLastErrorString()));
    return http_;
}

void CupsSpooler::disconnect() {
    if (http_)
        httpClose(http_);
    http_ = nullptr;
}

QByteArray CupsSpooler::printerUri(const QString& printer) const {
    char uri[HTTP_MAX_URI];
    // The queue URI always names localhost at the default IPP port, whatever host the connection
    // goes to; only the URI-encoded queue name varies.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.toUtf8().constData());
    return QByteArray(uri);
}

// Sends the request and keeps the response when the server did what was asked.
static Ipp send(http_t* http, ipp_t* request, const char* resource, QString& error) {
    // cupsDoRequest takes ownership of the request and frees it. Statuses up to
    // successful-ok-conflicting count as success; anything above, or no response, gives nothing
    // and leaves the server's error text in error.
    Ipp response(cupsDoRequest(http, request, resource));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        error = QString::fromUtf8(cupsLastErrorString());
        return nullptr;
    }
    return response;
}

bool CupsSpooler::holdNewJobs(const QString& printer, bool hold) {
    http_t* http = connection();
    if (!http)
        return false;
    // Setting up a queue that does not exist would create it: it must be there first.
    ipp_t* query = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // Only printer-name is requested, and the answer is not used: the query's success is what
    // shows the queue exists.
    ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer).constData());
    ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    if (!send(http, query, "/", error_)) {
        error_ = QStringLiteral("The print server has no queue %1: %2").arg(printer, error_);
        return false;
    }
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // "indefinite" makes the queue hold each new job until it is released; "no-hold" lets new jobs
    // print at once.
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "job-hold-until-default", nullptr,
                 hold ? "indefinite" : "no-hold");
    // Queue changes go to "/admin/", queries to "/" and job operations to "/jobs/".
    if (send(http, request, "/admin/", error_))
        return true;
    error_ = QStringLiteral("The queue %1 cannot be set to hold new jobs: %2").arg(printer, error_);
    // After a failed change the connection is closed so the next call starts afresh; a failed
    // existence check above keeps it open.
    disconnect();
    return false;
}

std::optional<QList<PrintJob>> CupsSpooler::activeJobs(const QString& printer) {
    http_t* http = connection();
    if (!http)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // Asks only for jobs not yet finished.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    askFor(request);
    const Ipp response = send(http, request, "/", error_);
    if (!response) {
        disconnect();
        return std::nullopt;
    }
    QList<PrintJob> jobs = jobsOf(response.get());
    // A job whose response lacked job-printer-uri is credited to the queue that was asked about.
    for (PrintJob& job : jobs)
        if (job.printer.isEmpty())
            job.printer = printer;
    return jobs;
}

std::optional<PrintJob> CupsSpooler::job(const QString& printer, int id) {
    http_t* http = connection();
    if (!http)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer).constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    askFor(request);
    const Ipp response = send(http, request, "/", error_);
    if (!response)
        return std::nullopt;
    const QList<PrintJob> jobs = jobsOf(response.get());
    // An answer with no job group, or only a job-id of 0, gives nothing.
    if (jobs.isEmpty())
        return std::nullopt;
    PrintJob found = jobs.first();
    if (found.printer.isEmpty())
        found.printer = printer;
    return found;
}

bool CupsSpooler::jobOperation(int operation, const QString& printer, int id) {
    http_t* http = connection();
    if (!http)
        return false;
    // operation is an IPP operation code such as IPP_OP_RELEASE_JOB. A failure here leaves the
    // connection open.
    ipp_t* request = ippNewRequest(ipp_op_t(operation));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(printer).constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return bool(send(http, request, "/jobs/", error_));
}

bool CupsSpooler::release(const QString& printer, int id) {
    return jobOperation(IPP_OP_RELEASE_JOB, printer, id);
}

bool CupsSpooler::cancel(const QString& printer, int id) {
    return jobOperation(IPP_OP_CANCEL_JOB, printer, id);
}

} // namespace lanora::printing
