// One tag suggestion for a 50 KB page with a 2,000-tag catalog must stay under
// 20 ms: it runs while the capture screen waits for the link preview.

#include "core/tags/tag_suggestion_engine.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace velkaris;

namespace {

// Joins two to five random syllables, so words share many substrings and can repeat. The caller's
// generator advances with each call, so the order of calls decides which words come out.
QString word(std::mt19937& rng) {
    static const char* const syllables[] = {"ka", "tze", "haus", "ber", "gen", "lin", "mo",
                                            "ra", "ste", "un",   "ter", "wal", "dor", "fen",
                                            "ri", "sch", "ö",    "ä",   "ung", "en"};
    std::uniform_int_distribution<int> count(2, 5);
    // Both ends of the distribution are inclusive, hence the minus one: 20 syllables give indexes
    // 0 to 19.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(syllables)) - 1);
    QString w;
    for (int i = count(rng); i > 0; --i)
        w += QString::fromUtf8(syllables[pick(rng)]);
    return w;
}

} // namespace

static void BM_SuggestPage50kCatalog2000(benchmark::State& state) {
    std::mt19937 rng(7);
    QString body;
    // Counts UTF-16 units, not bytes; the last word may run slightly past 51,200.
    while (body.size() < 50 * 1024) {
        body += word(rng);
        // The length after the new word picks the separator: at 14 units a sentence ends and a
        // heading mark follows, at 15 just a space.
        body += (body.size() % 7 == 0) ? QStringLiteral(". ## ") : QStringLiteral(" ");
    }
    QStringList catalog;
    for (int i = 0; i < 2000; ++i)
        catalog.append(word(rng).toUpper());

    TagSuggestionRequest request;
    request.pinnedTags = {QStringLiteral("EXAMPLE")};
    request.title = QStringLiteral("Katzen und Häuser im Winter");
    // first(300) needs at least 300 units, which the loop above guarantees.
    request.description = body.first(300);
    request.content = body;
    request.contentFirst = true;
    request.existingCatalog = catalog;
    request.keywordList = {QStringLiteral("Garten"), QStringLiteral("Reise")};
    request.pathSegments = {QStringLiteral("magazin"), QStringLiteral("katzen-im-winter.html")};
    for (auto _ : state)
        benchmark::DoNotOptimize(TagSuggestionEngine::suggest(request));
}
BENCHMARK(BM_SuggestPage50kCatalog2000)->Unit(benchmark::kMillisecond);
