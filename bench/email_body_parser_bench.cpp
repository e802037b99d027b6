// Parsing e-mail bodies: a forwarded chain of 200 KB (target 40 ms), a body of
// 1 MB (target 200 ms), and the three text parts of one message of 200 KB each,
// each parsed once to score it (target 100 ms). Each case prints its ratio to
// the target as "of_target".

#include "features/email/domain/email_body_parser.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using velkaris::EmailBodyParser;

// `size` counts UTF-16 code units, not bytes, and is a lower bound: whole blocks are appended
// until it is reached, so the text can run over by part of a block. Zero or less gives an empty
// string.
QString forwardedChain(qsizetype size) {
    QString out;
    int n = 0;
    while (out.size() < size) {
        // arg() fills all places of the lowest-numbered marker at once, so the first call sets n
        // throughout the block and the second sets the minute. At n = 65 this gives person 65 at
        // 10:05: the minute wraps at 60 and is padded to two digits.
        out += QStringLiteral("Please see below, round %1.\n\n---------- Forwarded message ---------\n"
                              "From: Person %1 <p%1@example.org>\nDate: Mon, 3 Jun 2024 10:%2\n"
                              "Subject: Re: Quarterly numbers\nTo: team@example.org\n\n"
                              "The figures for this round are attached; the summary follows.\n"
                              "Revenue rose slightly &amp; costs fell.\n\nBest regards\nPerson %1\n"
                              "Anna Maria Muster\nanna@example.org\n\n")
                   .arg(n)
                   .arg(n % 60, 2, 10, QLatin1Char('0'));
        ++n;
    }
    return out;
}

QString plainBody(qsizetype size) {
    QString out;
    int n = 0;
    while (out.size() < size) {
        // n++ runs once per block although %1 stands twice, so a paragraph and its link share a
        // number.
        out += QStringLiteral(
                   "Paragraph %1 talks about the plan in some detail, with a link https://example.org/%1 "
                   "and a few more words so that the line is of a usual length.\n"
                   "> quoted reply line from the earlier message\n> > deeper quote\n\n")
                   .arg(n++);
    }
    return out;
}

// Runs `body` once per iteration and prints the mean time as a share of the target.
template <class F> void timed(benchmark::State& state, double targetMs, F body) {
    // Callers build their input before calling, so the clock covers just the loop. It measures
    // elapsed time, not CPU time.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // 10 iterations in 200 ms against a target of 40 ms give 20 / 40 = 0.5; a value up to 1 meets
    // the target.
    state.counters["of_target"] = ms / static_cast<double>(state.iterations()) / targetMs;
}

void BM_ForwardedChain200K(benchmark::State& state) {
    const QString body = forwardedChain(200 * 1024);
    timed(state, 40,
          [&] { benchmark::DoNotOptimize(EmailBodyParser::parse(body, QStringLiteral("Fwd: numbers"))); });
}
BENCHMARK(BM_ForwardedChain200K)->Unit(benchmark::kMillisecond);

void BM_Body1M(benchmark::State& state) {
    const QString body = plainBody(1024 * 1024);
    timed(state, 200,
          [&] { benchmark::DoNotOptimize(EmailBodyParser::parse(body, QStringLiteral("Plan"))); });
}
BENCHMARK(BM_Body1M)->Unit(benchmark::kMillisecond);

void BM_ForwardedChain1M(benchmark::State& state) {
    const QString body = forwardedChain(1024 * 1024);
    // Input and target are both about five times those of the 200 KB chain, so parsing that grows
    // faster than linearly shows up as a higher of_target here than there.
    timed(state, 200,
          [&] { benchmark::DoNotOptimize(EmailBodyParser::parse(body, QStringLiteral("Fwd: numbers"))); });
}
BENCHMARK(BM_ForwardedChain1M)->Unit(benchmark::kMillisecond);

void BM_ScoreThreeParts200K(benchmark::State& state) {
    const QString parts[3] = {plainBody(200 * 1024), forwardedChain(200 * 1024),
                              plainBody(200 * 1024).replace(QLatin1Char('&'), QStringLiteral("&amp;"))};
    // One iteration handles all three parts, so the 100 ms limit applies to their sum.
    timed(state, 100, [&] {
        for (const QString& part : parts) {
            // The parsed body and subject are passed on together with the raw part, so this loop
            // calls parse() just once per part.
            const auto parsed = EmailBodyParser::parse(part, QStringLiteral("Fwd: x"));
            benchmark::DoNotOptimize(
                EmailBodyParser::resolveEntryContent(parsed.body, part, parsed.subject).size());
        }
    });
}
BENCHMARK(BM_ScoreThreeParts200K)->Unit(benchmark::kMillisecond);

} // namespace
