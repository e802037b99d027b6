// Reading a stored list of 100 pending e-mails, each refreshed from its raw
// body by the current parser (target 200 ms). Prints the share of the target
// as "of_target".

#include "features/email/domain/pending_email_import.h"
#include "shared/utils/json_fields.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using velkaris::PendingEmailImport;

QByteArray storedList() {
    velkaris::CanonicalJsonWriter out;
    out.beginArray();
    for (int i = 0; i < 100; ++i) {
        PendingEmailImport r;
        r.messageId = QStringLiteral("<m%1@example.org>").arg(i);
        r.fromAddress = QStringLiteral("sender%1@example.org").arg(i);
        r.subject = QStringLiteral("Fwd: Report %1").arg(i);
        r.receivedAt = velkaris::Instant::fromSeconds(1717400000 + i);
        QString raw;
        // Mails of a few to some tens of kilobytes: a comment, a forwarded
        // chain with signatures and a list footer.
        for (int k = 0; k < 1 + i % 12; ++k) {
            raw += QStringLiteral(
                       "See below, %1.\n\n---------- Forwarded message ---------\nFrom: P%1 <p%1@x.org>\n"
                       "Date: Mon, 3 Jun 2024\nSubject: Re: Report\nTo: t@x.org\n\n")
                       .arg(k);
            raw += QStringLiteral("The figures are in &amp; look fine. ").repeated(40);
            raw += QStringLiteral("\n\nBest\nAnna Maria Muster\nanna@example.org\n\n");
        }
        raw += QStringLiteral("To unsubscribe, write to list@example.org\n");
        r.rawBody = raw;
        r.writeJson(out);
    }
    out.endArray();
    return out.take();
}

void BM_ReadPendingList100(benchmark::State& state) {
    const QByteArray bytes = storedList();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto list = velkaris::JsonFields::parse(bytes);
        std::vector<PendingEmailImport> records;
        for (const auto& item : list)
            records.push_back(PendingEmailImport::fromJson(item));
        benchmark::DoNotOptimize(records.data());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["of_target"] = ms / static_cast<double>(state.iterations()) / 200.0;
    state.counters["kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ReadPendingList100)->Unit(benchmark::kMillisecond);

} // namespace
