// In-process dispatch of client reports: what the hub does per datagram (inflate, repair,
// look the PC up, take the report over, handle the command, price, icon) against the bare
// inflate and decode of the same bytes. The hub is never started, so its socket is closed
// and any answer it sends returns at once without a system call: this measures the server,
// not the kernel.

#include "net/cafe_record.h"
#include "net/client_data.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/zlib.h"
#include "server/vorn_class.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace lanora;
using namespace lanora::net;

constexpr int ClientCount = 2000;

QString hostOf(int i) {
    return QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
}
QString ipOf(int i) {
    return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
}

// A periodic report of a PC in use, compressed as the client program sends it.
QByteArray pingFrom(int i) {
    TClientData rec;
    rec.Key = TCafeKey::fromText(settings::DefaultKey);
    rec.Command = cmPing;
    rec.Info.SendMode = smServer;
    rec.Info.Host = THostName::fromText(hostOf(i));
    rec.Info.Mac = TMacAdStr::fromText(QStringLiteral("00-11-22-33-44-55"));
    rec.Info.WinUser = THostName::fromText(QStringLiteral("kiosk"));
    rec.Info.Version = TCafeKey::fromText(QStringLiteral("4.1.0"));
    rec.Info.Status = TClientState::csRunning;
    rec.Info.AccountType = atAnonymous;
    rec.Info.ResInt1 = 1;
    TPingReport report;
    report.App.FileName = ShortString<50>::fromText(QStringLiteral("game.exe"));
    report.App.Text = ShortString<255>::fromUtf8(QStringLiteral("A game - level 3"));
    report.App.ClassName = ShortString<50>::fromText(QStringLiteral("GameWindow"));
    report.OS = ShortString<255>::fromText(QStringLiteral("Windows 10 Pro"));
    putPayload(rec.Info.Data, report);
    return platform::zCompress(rec.encode());
}

struct Network {
    Network() : home(dir.path()), hub(std::make_unique<server::TVornClass>(clock, home)) {
        hub->setNetworkSource([] { return HostNetwork{}; });
        for (int i = 0; i < ClientCount; ++i) {
            datagrams.append(pingFrom(i));
            hub->OnData(datagrams.last(), ipOf(i));
        }
    }

    QTemporaryDir dir;
    platform::SystemClock clock;
    platform::HomeFolder home;
    std::unique_ptr<server::TVornClass> hub;
    QList<QByteArray> datagrams;
};

Network& network() {
    static Network n;
    return n;
}

void BM_Dispatch(benchmark::State& state) {
    Network& n = network();
    int i = 0;
    for (auto _ : state) {
        n.hub->OnData(n.datagrams[i], ipOf(i));
        i = (i + 1) % ClientCount;
    }
    state.SetItemsProcessed(state.iterations());
    if (n.hub->VornClients().Count() != ClientCount)
        state.SkipWithError("the dispatch added clients");
}

// The same datagrams, only inflated, repaired and decoded.
void BM_InflateAndDecode(benchmark::State& state) {
    Network& n = network();
    int i = 0;
    for (auto _ : state) {
        auto rec = readDatagram(n.datagrams[i]);
        benchmark::DoNotOptimize(rec);
        i = (i + 1) % ClientCount;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_InflateAndDecode);
BENCHMARK(BM_Dispatch);

} // namespace

// The hub's timer wants an application object; nothing runs its event loop here.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
