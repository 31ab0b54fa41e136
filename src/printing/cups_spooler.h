#pragma once

#include "printing/spooler.h"

#include <QString>

typedef struct _http_s http_t;

namespace lanora::printing {

// The system's print server, spoken to over IPP. The connection is made on first use, from
// the thread that uses the spooler, and made again after a failure.
class CupsSpooler : public Spooler {
public:
    // `server`: a host name, "host:port" or the path of the server's local socket; empty for
    // the system's own choice.
    explicit CupsSpooler(QString server = {});
    ~CupsSpooler() override;
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    bool holdNewJobs(const QString& printer, bool hold) override;
    std::optional<QList<PrintJob>> activeJobs(const QString& printer) override;
    std::optional<PrintJob> job(const QString& printer, int id) override;
    bool release(const QString& printer, int id) override;
    bool cancel(const QString& printer, int id) override;
    QString lastError() const override { return error_; }

private:
    http_t* connection();
    void disconnect();
    QByteArray printerUri(const QString& printer) const;
    bool jobOperation(int operation, const QString& printer, int id);

    QString host_;
    int port_ = 0;
    http_t* http_ = nullptr;
    QString error_;
};

} // namespace lanora::printing
