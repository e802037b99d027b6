// Reading and formatting a share of 20 streams of 512 KB each (target 50 ms).
// Prints the share of the target as "of_target".

#include "core/share/share_intent_formatter.h"
#include "core/share/share_payload.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using velkaris::ChannelValue;

void BM_ReadAndFormatShare20x512K(benchmark::State& state) {
    ChannelValue::List streams;
    for (int i = 0; i < 20; ++i) {
        // Blanks around each stream make the reader trim; the link sits at the end.
        streams.push_back(ChannelValue::fromText(QStringLiteral("  ") +
                                                 QString(512 * 1024 - 40, QChar(u'a' + i)) +
                                                 QStringLiteral(" https://example.org/%1  ").arg(i)));
    }
    const ChannelValue map = ChannelValue::fromMap({{"text", "Shared from the reader"},
                                                    {"subject", "Long read"},
                                                    {"referringAppLabel", "Reader"},
                                                    {"streams", ChannelValue::fromList(std::move(streams))}});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const velkaris::SharePayload payload = velkaris::SharePayload::fromMap(map);
        const velkaris::FormattedShare formatted = velkaris::ShareIntentFormatter::format(payload);
        benchmark::DoNotOptimize(formatted.content.size());
        benchmark::DoNotOptimize(payload.dedupeFingerprint().size());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["of_target"] = ms / static_cast<double>(state.iterations()) / 50.0;
}
BENCHMARK(BM_ReadAndFormatShare20x512K)->Unit(benchmark::kMillisecond);

} // namespace
