// Reading a page's head runs on the interface thread, and the head is
// untrusted: an ordinary head must take well under 2 ms, and a hostile 64 KiB
// head (unterminated "<meta" runs that send a backtracking pattern into cubic
// time) under 100 ms. Each result is printed with its ratio to its limit.

#include "core/share/url_metadata_service.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace velkaris;

namespace {

QString repeatedTo(const QString& unit, qsizetype size) {
    QString out;
    while (out.size() < size)
        out += unit;
    out.truncate(size);
    return out;
}

QString ordinaryHead() {
    QString head = QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<title>An ordinary article about gardens &amp; tomatoes</title>\n");
    for (int i = 0; i < 40; ++i) {
        head += QStringLiteral("<meta name=\"app-setting-%1\" content=\"value %1 for the page\">\n").arg(i);
        head += QStringLiteral("<link rel=\"preload\" href=\"/static/chunk-%1.js\" as=\"script\">\n").arg(i);
    }
    head +=
        QStringLiteral("<meta property=\"og:title\" content=\"Tomatoes in a small garden\">\n"
                       "<meta property=\"og:description\" content=\"How to grow tomatoes &amp; herbs.\">\n"
                       "<meta property=\"og:image\" content=\"https://cdn.example/t.jpg\">\n"
                       "<script>window.__state = {\"a\": 1};</script></head><body>");
    head += repeatedTo(QStringLiteral("<p>Body text of the page.</p>"), 40000);
    return head;
}

void runParse(benchmark::State& state, const QString& html, double limitMs) {
    const QString url = QStringLiteral("https://pages.example/article");
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(UrlMetadataService::parseHtmlMetadata(html, url));
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double meanMs = totalMs / double(state.iterations());
    state.counters["mean_ms"] = meanMs;
    state.counters["ratio_to_limit"] = meanMs / limitMs;
}

} // namespace

static void BM_ParseOrdinaryHead(benchmark::State& state) {
    runParse(state, ordinaryHead(), 2.0);
}
BENCHMARK(BM_ParseOrdinaryHead)->Unit(benchmark::kMicrosecond);

// Each hostile shape fills the 64 KiB head limit with no ">" and no "</head>".
static void BM_ParseHostileHead(benchmark::State& state) {
    static const QStringList units = {
        QStringLiteral("<meta "),
        QStringLiteral("<meta name=\"a\" "),
        QStringLiteral("<meta content=\"a\" property=\"b\" name="),
        QStringLiteral("<title"),
        // The shape that costs a backtracking engine most: every tag has a
        // name and an unquoted "content=", so each start tries each pair.
        QStringLiteral("<meta name=\"a\" content=x "),
    };
    const QString html = repeatedTo(units[state.range(0)], 64 * 1024);
    state.SetLabel(units[state.range(0)].toStdString());
    runParse(state, html, 100.0);
}
BENCHMARK(BM_ParseHostileHead)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
