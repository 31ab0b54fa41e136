#pragma once

#include "printing/print_job.h"
#include "printing/spooler.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

namespace lanora::printing {

// The print monitor's side on its own thread: the only user of the spooler.
class MonitorWorker : public QObject {
    Q_OBJECT
public:
    MonitorWorker(std::unique_ptr<Spooler> spooler, QString printer);

    void begin(int pollMs);
    void end(bool keepHolding);
    void release(int id);
    void cancel(int id);

Q_SIGNALS:
    void looked(const QList<lanora::printing::PrintJob>& jobs);
    void failed(const QString& reason);
    void recovered();

private:
    void poll();
    void fail(const QString& reason);

    std::unique_ptr<Spooler> spooler_;
    QString printer_;
    QTimer timer_{this}; // a child, so it moves to the thread with the worker
    QSet<int> active_;   // ids of the last look's unfinished jobs
    bool holding_ = false;
    bool failing_ = false;
};

} // namespace lanora::printing
