/*
 * Registers the control channel's print commands. Each handler reaches the runtime's print desk or
 * settings store through a captured pointer and answers with a JSON object built on
 * printMonitorStatus.
 */
#include "desk/print_commands.h"

#include "desk/control_commands.h"
#include "desk/print_desk.h"
#include "desk/server_runtime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

QJsonObject jobs(ServerRuntime& rt) {
    QJsonArray waiting;
    // Each waiting job becomes one object with its PC's host and IP, which are empty when no PC
    // matched, and its creation time as an ISO date. The monitor's state is then put around the
    // list.
    for (const PrintRequest& r : rt.printDesk().waiting())
        waiting.append(QJsonObject{
            {key("job"), r.job.id},
            {key("printer"), r.job.printer},
            {key("document"), r.job.document},
            {key("pages"), r.job.chargedPages()},
            {key("host"), r.host},
            {key("ip"), r.ip},
            {key("created"), QDateTime::fromSecsSinceEpoch(r.job.created).toString(Qt::ISODate)},
        });
    QJsonObject answer = printMonitorStatus(rt);
    answer.insert(key("waiting"), waiting);
    return answer;
}

QJsonObject answerJob(ServerRuntime& rt, const ControlRequest& r, bool allow) {
    // The job id must be a whole number from 1 up. An id that no waiting job has, or any id while
    // monitoring is off, becomes a ControlError.
    const int id = int(r.integer(r.arg(0), key("JOB"), 1, std::numeric_limits<int>::max()));
    if (!rt.printDesk().answer(id, allow))
        throw ControlError(QStringLiteral("no print job %1 waits for an answer").arg(id));
    return {{key("job"), id}, {key("allowed"), allow}};
}

QJsonObject monitor(ServerRuntime& rt, const ControlRequest& r) {
    const QString& word = r.arg(0);
    if (word != QLatin1String("on") && word != QLatin1String("off"))
        throw ControlError(QStringLiteral("print monitor takes on or off, not %1").arg(word));
    const bool on = word == QLatin1String("on");
    settings::SettingsStore& store = rt.settingsStore();
    // Turning monitoring on is refused while no printer is chosen; turning it off is always
    // accepted. The setting is saved before the status is read back.
    if (on && store.server().PrinterInfo.Name.isEmpty())
        throw ControlError(QStringLiteral("no printer is chosen to watch (setting PrinterInfo)"));
    store.SetPrintMonitor(on);
    store.SaveSettings();
    return printMonitorStatus(rt);
}

} // namespace

void addPrintCommands(ControlCommands& table, ServerRuntime& runtime) {
    // The handlers keep a pointer to the runtime, so the runtime must outlive the command table.
    ServerRuntime* rt = &runtime;
    table.add({key("print jobs"), {}, 0, 0, {}, [rt](const ControlRequest&) { return jobs(*rt); }});
    table.add({key("print allow"), key("JOB"), 1, 1, {}, [rt](const ControlRequest& r) {
                   return answerJob(*rt, r, true);
               }});
    table.add({key("print refuse"), key("JOB"), 1, 1, {}, [rt](const ControlRequest& r) {
                   return answerJob(*rt, r, false);
               }});
    table.add({key("print monitor"),
               key("on|off"),
               1,
               1,
               {},
               [rt](const ControlRequest& r) { return monitor(*rt, r); },
               std::nullopt,
               true});
}

} // namespace lanora::desk
