// A thousand SIGKILLs of a process that saves entries in a loop (single
// saves, transactions of ten, attachment imports): after each, the database
// must open under its key and hold every entry whose save had returned. The
// figure that matters is "lost", which must stay 0. The writer is the crash
// test suite's executable.

#include "crash/crash_rounds.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_CrashRounds(benchmark::State& state) {
    using namespace velkaris;
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/test_crash");
    if (!QFileInfo(writer).isExecutable()) {
        state.SkipWithError("build the tests first: the writer is tests/test_crash");
        return;
    }
    const int rounds = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        qint64 lost = 0, failedOpenings = 0, acknowledged = 0;
        for (int round = 0; round < rounds; ++round) {
            const crash::RoundCheck check = crash::runWriteRound(writer, dir.path(), round);
            failedOpenings += check.opened ? 0 : 1;
            lost += check.lost;
            acknowledged = std::max(acknowledged, check.acknowledged);
        }
        state.counters["rounds"] = rounds;
        state.counters["acknowledged"] = double(acknowledged);
        state.counters["lost"] = double(lost);
        state.counters["failed_openings"] = double(failedOpenings);
    }
}
BENCHMARK(BM_CrashRounds)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
