// The proof certificate of an entry with 100 KB of content: laying it out over
// its pages and writing the PDF (the content appears twice, in its box and in
// the package) must take < 2 s; printed with its ratio.

#include "bench_support.h"

#include "features/proof/data/proof_certificate_service.h"
#include "support/frame_timing.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>

using namespace velkaris;
using namespace velkaris::bench;

namespace {

// The inputs are built once ahead of the loop, so the measured time is that of buildPdfBytes
// alone. Each pass times itself, and the slowest of them is what gets printed.
void BM_ProofCertificate100KB(benchmark::State& st) {
    EntryWithTags entry;
    entry.entry.id = 1;
    entry.entry.title = QStringLiteral("Forschungsnotizen");
    entry.tags = {"WORK", "RESEARCH"};
    QString content;
    // The size counts UTF-16 units, not bytes, so encoded as UTF-8 the text comes out a little
    // larger: each "Ü" takes two bytes. The last sentence may run past 102,400 units. Every eighth
    // one (i = 7, 15, ...) ends a paragraph.
    for (int i = 0; content.size() < 100 * 1024; ++i)
        content += QStringLiteral("Absatz %1: Über Messreihen, Hypothesen und offene Fragen zur Auswertung. ").arg(i) +
                   (i % 8 == 7 ? QStringLiteral("\n\n") : QString());
    entry.entry.content = content;
    ProofRecord record;
    record.id = 1;
    record.contentHash = QString(64, QLatin1Char('a'));
    record.bindingHash = QString(64, QLatin1Char('b'));
    record.chainProofId = 1;
    record.chainId = 100;
    record.status = ProofStatus::confirmed;
    record.registeredAt = Instant::systemNow();
    const ProofExportPackage package = ProofExportPackage::fromProof(record, true, content, entry.entry.title,
                                                                     entry.tags, entry.entry.source);
    double worst = 0;
    qsizetype bytes = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const QByteArray pdf =
            ProofCertificateService::buildPdfBytes(entry, QStringLiteral("en"), package, record, Instant::systemNow());
        const double ms = msSince(t);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf);
        // Manual time is given in seconds: 1500 ms is passed on as 1.5.
        st.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
    }
    st.counters["worst_ms"] = worst;
    // A worst time of 500 ms prints a ratio of 0.25; above 1.00 the limit is missed, which is
    // printed but does not fail the run.
    std::printf("certificate of 100 KB content (%lld bytes of PDF): worst %.0f ms of 2000 ms (ratio %.2f)\n",
                static_cast<long long>(bytes), worst, worst / 2000);
}
BENCHMARK(BM_ProofCertificate100KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
