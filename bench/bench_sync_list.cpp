// Building the synchronisation list of a large game folder: 100,000 files in 1,000 folders,
// warm and cold file cache, with the growth of the peak resident memory. The same build of a
// tenth of the files comes first, so the two growths show whether memory follows the number
// of files. The tree is made once beside the program and reused.

#include "sync/sync_definitions.h"
#include "sync/sync_list_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace lanora;

// Peak resident memory of the process so far, in KiB.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A tree of `folders` folders holding `files` small files between them; made when its stamp
// is missing.
QString treeOf(int folders, int files) {
    const QString root = QCoreApplication::applicationDirPath() +
                         QStringLiteral("/bench_sync_list_tree/%1x%2").arg(folders).arg(files);
    const QString stamp = root + QStringLiteral(".done");
    if (QFile::exists(stamp))
        return root;
    QDir(root).removeRecursively();
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/set%1/pack%2").arg(f / 50).arg(f);
        QDir().mkpath(folder);
        for (int i = f; i < files; i += folders) {
            QFile file(folder + QStringLiteral("/file%1.dat").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(64 + i % 512, 'x'));
        }
    }
    QFile(stamp).open(QIODevice::WriteOnly);
    return root;
}

// Writes dirty pages back and drops the file cache; false when the system does not let us.
bool dropFileCache() {
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2 && control.flush();
}

void buildList(benchmark::State& state, int folders, int files, bool cold) {
    const QString tree = treeOf(folders, files);
    const QList<net::TSyncDir> definitions{
        sync::SyncDefinitions::folderDefinition({tree, QStringLiteral("C:\\Games\\"), false, {}})};
    const long before = peakKiB();
    sync::SyncListSummary summary;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryFile out(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/bench_sync_list_XXXXXX.dat"));
        out.open();
        if (cold && !dropFileCache()) {
            state.SkipWithError("dropping the file cache is not permitted here");
            break;
        }
        state.ResumeTiming();
        summary = sync::writeSyncList(definitions, false, out);
        out.flush();
    }
    state.counters["entries"] = double(summary.entries);
    state.counters["skipped"] = double(summary.skippedCount);
    state.counters["peak_growth_KiB"] = double(peakKiB() - before);
    if (!summary.error.isEmpty())
        state.SkipWithError(summary.error.toUtf8().constData());
}

void BM_SyncList_10k_warm(benchmark::State& state) {
    buildList(state, 100, 10'000, false);
}
void BM_SyncList_100k_warm(benchmark::State& state) {
    buildList(state, 1'000, 100'000, false);
}
void BM_SyncList_100k_cold(benchmark::State& state) {
    buildList(state, 1'000, 100'000, true);
}

BENCHMARK(BM_SyncList_10k_warm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyncList_100k_warm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyncList_100k_cold)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
