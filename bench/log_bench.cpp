// Logging with redaction: throughput of ordinary lines and the cost of one
// very large message.

#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"

#include <benchmark/benchmark.h>

using namespace velkaris;

// Times the logger and the redaction it is paired with: each benchmark builds its input once
// before its loop, so only the log or redaction call is measured.
static void BM_Log200ByteMessages(benchmark::State& state) {
    // The text has 179 characters, so 21 dots bring it to 200; a longer text would not be cut.
    const QString message =
        QStringLiteral("sync pass 42: pulled 17 entries from device ab12cd34, pushed 3, index at "
                       "https://example.invalid/files?page=2&size=50 took 812 ms; no conflicts found; "
                       "next pass scheduled in 60 s ")
            .leftJustified(200, QLatin1Char('.'));
    for (auto _ : state) {
        VelkarisLog::i(QStringLiteral("Sync"), message);
    }
    // One item per iteration makes the reported item rate messages per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Log200ByteMessages);

static void BM_Redact1MbMessage(benchmark::State& state) {
    QString text;
    // Each chunk is 127 characters, so the loop stops after 8257 chunks, 63 characters past 1024 *
    // 1024.
    const QString chunk = QStringLiteral("lorem ipsum password: hunter2 0x") + QString(64, QLatin1Char('a')) +
                          QStringLiteral(" Bearer abc.def apikey=zzz&x=1 ");
    while (text.size() < 1024 * 1024) text += chunk;
    for (auto _ : state) {
        benchmark::DoNotOptimize(redactSecrets(text));
    }
}
BENCHMARK(BM_Redact1MbMessage)->Unit(benchmark::kMillisecond);

// One unbroken run of a single letter, without the keywords and separators that fill the mixed
// message above.
static void BM_Redact1MbPlainMessage(benchmark::State& state) {
    const QString text(1024 * 1024, QLatin1Char('x'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(redactSecrets(text));
    }
}
BENCHMARK(BM_Redact1MbPlainMessage)->Unit(benchmark::kMillisecond);
