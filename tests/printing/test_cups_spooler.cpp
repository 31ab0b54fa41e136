#include "printing/cups_spooler.h"
#include "support/print_server.h"
#include "support/private_network.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

namespace lanora::printing {
namespace {

using test::PrintServer;

class CupsSpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LANORA_REQUIRE_PRIVATE_NETWORK();
        // The server's own error text explains a failed start in the test output.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }

    // A PC's print job over the network, as a client program sends it: a document and the
    // number of pages it says it holds. The job's id, 0 when refused.
    int submit(int pages, const char* name = "report.pdf") {
        QTemporaryFile document;
        if (!document.open())
            return 0;
        // The content holds two form-feed separated pages, yet the tests expect the count sent in
        // job-impressions, so the number in the request is what gets reported.
        document.write("page\fpage\f");
        document.flush();
        // Opens an unencrypted, blocking IPv4 connection with a 5000 ms timeout.
        http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        // Returning 0 reads as a refused job, so each caller's ASSERT_GT also catches a failed
        // connection.
        if (!http)
            return 0;
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        const QByteArray uri = QStringLiteral("ipp://127.0.0.1:%1/printers/%2")
                                   .arg(server.port())
                                   .arg(PrintServer::Queue)
                                   .toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.constData());
        // The user name pc3 becomes the job's user, which the first test checks.
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "pc3");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     "application/octet-stream");
        // job-impressions carries the page count that the client claims.
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-impressions", pages);
        // cupsDoFileRequest sends the request followed by the file's bytes and frees the request
        // itself, so only the response is deleted here.
        ipp_t* response = cupsDoFileRequest(
            http, request,
            QStringLiteral("/printers/%1").arg(PrintServer::Queue).toUtf8().constData(),
            document.fileName().toUtf8().constData());
        // id stays 0 when there is no response or the response has no integer job-id.
        int id = 0;
        if (response)
            if (ipp_attribute_t* attr = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
                id = ippGetInteger(attr, 0);
        ippDelete(response);
        httpClose(http);
        return id;
    }

    // The job's state once it leaves `from`, waiting at most a few seconds.
    std::optional<PrintJob> settled(CupsSpooler& spooler, int id, JobState from) {
        // Allows 10000 ms in total, checking every 100 ms.
        const QDeadlineTimer deadline(10000);
        std::optional<PrintJob> job;
        while (!deadline.hasExpired()) {
            job = spooler.job(PrintServer::Queue, id);
            // Processing is passed over as well as `from`, so a released job is returned only once
            // it is past printing, not partway through.
            if (job && job->state != from && job->state != JobState::Processing)
                return job;
            QThread::msleep(100);
        }
        // On timeout it returns the last job seen, or no value, and the caller's checks then show
        // what the job was.
        return job;
    }

    // A fresh server is started in SetUp for every test, since each test gets its own fixture.
    PrintServer server;
};

TEST_F(CupsSpoolerTest, HeldJobsAreListedWithTheirOriginAndPagesAndAnsweredOneByOne) {
    // The spooler talks to the server through its local socket, while the jobs arrive over the
    // network port.
    CupsSpooler spooler(server.socketPath());
    // Holding has to be on before anything is submitted, or the jobs could print before they are
    // listed.
    ASSERT_TRUE(spooler.holdNewJobs(PrintServer::Queue, true)) << spooler.lastError().toStdString();
    const int allowed = submit(4);
    const int refused = submit(2, "other.pdf");
    ASSERT_GT(allowed, 0);
    ASSERT_GT(refused, 0);

    const auto jobs = spooler.activeJobs(PrintServer::Queue);
    ASSERT_TRUE(jobs) << spooler.lastError().toStdString();
    ASSERT_EQ(jobs->size(), 2);
    // The list is expected in submission order, so the first entry is the 4-page job.
    const PrintJob& first = jobs->at(0);
    EXPECT_EQ(first.id, allowed);
    EXPECT_EQ(first.printer, PrintServer::Queue);
    EXPECT_EQ(first.state, JobState::Held);
    EXPECT_EQ(first.pages, 4);
    EXPECT_EQ(first.document, QStringLiteral("report.pdf"));
    EXPECT_EQ(first.user, QStringLiteral("pc3"));
    EXPECT_FALSE(first.host.isEmpty());
    EXPECT_GT(first.created, 0);

    ASSERT_TRUE(spooler.release(PrintServer::Queue, allowed)) << spooler.lastError().toStdString();
    ASSERT_TRUE(spooler.cancel(PrintServer::Queue, refused)) << spooler.lastError().toStdString();
    // Waiting starts from Pending, the state a released job moves to.
    const auto printed = settled(spooler, allowed, JobState::Pending);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->state, JobState::Completed);
    // Once completed, the job is charged the 4 pages claimed at submission.
    EXPECT_EQ(printed->chargedPages(), 4);
    const auto cancelled = spooler.job(PrintServer::Queue, refused);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->state, JobState::Canceled);
    // With one job printed and the other cancelled, the active list exists and is empty.
    EXPECT_TRUE(spooler.activeJobs(PrintServer::Queue)->isEmpty());

    // Monitoring off: new jobs print at once again.
    ASSERT_TRUE(spooler.holdNewJobs(PrintServer::Queue, false));
    // This 1-page job is not held, so it reaches Completed without a release.
    const int unheld = submit(1);
    const auto after = settled(spooler, unheld, JobState::Pending);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->state, JobState::Completed);
}

TEST_F(CupsSpoolerTest, AServerThatDoesNotAnswerIsReportedWithTheReason) {
    // Appending .missing gives a socket path with no server behind it, so every call fails and
    // records a reason.
    CupsSpooler spooler(server.socketPath() + QStringLiteral(".missing"));
    EXPECT_FALSE(spooler.activeJobs(PrintServer::Queue));
    EXPECT_FALSE(spooler.lastError().isEmpty());
    EXPECT_FALSE(spooler.holdNewJobs(PrintServer::Queue, true));

    CupsSpooler reachable(server.socketPath());
    // A server that does answer still refuses an unknown queue, and the reason is kept as well.
    EXPECT_FALSE(reachable.holdNewJobs(QStringLiteral("no-such-queue"), true));
    EXPECT_FALSE(reachable.lastError().isEmpty());
}

} // namespace
} // namespace lanora::printing
