// Backup and sync files: sealing and opening a 50 MB payload, the bundle's
// JSON over a 10,000-entry collection, the entry catalog and the push's
// chunking. Targets, each printed with its ratio:
// - LZMA compression at >= 90 % of raw liblzma on the same bytes, opening at
//   >= 80 % of raw lzma_alone_decoder on the same stream;
// - AES-256-GCM >= 1 GB/s; one backup-profile Argon2id derivation <= 0.5 s;
// - a 10,000-entry bundle (no attachment bytes) written <= 150 ms, read
//   <= 300 ms;
// - the catalog of 10,000 entries (2,000 revisions, 1,000 attachments)
//   <= 150 ms; resolving all of its fingerprints <= 100 ms; splitting the
//   10,000-entry bundle <= 300 ms;
// - a delta chunk with one 8 MB attachment written and read with no
//   interface stall over 50 ms.
// Times are the working thread's CPU time; the full backup round trip also
// prints its wall time.

#include "bench_support.h"
#include "core/security/aes_gcm.h"
#include "core/security/argon2id.h"
#include "core/tasks/off_thread.h"
#include "core/backup/lzma_alone.h"
#include "core/backup/tarvo_file_codec.h"
#include "core/backup/backup_bundle.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/sync_chunk_splitter.h"
#include "shared/utils/json_fields.h"
#include "support/frame_timing.h"
#include "support/generated_collection.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

using namespace velkaris;
using velkaris::bench::await;

namespace {

// The calling thread's CPU time: the figures and ratios stay meaningful on a
// machine busy with other work, where wall time mostly measures the queue.
struct SteadyClock {
    using time_point = double;
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

double secondsSince(double from) {
    return SteadyClock::now() - from;
}

// The shared 10,000-entry collection, built once per run.
std::unique_ptr<bench::GeneratedCollection>& collection() {
    static std::unique_ptr<bench::GeneratedCollection> c = std::make_unique<bench::GeneratedCollection>();
    return c;
}

const std::vector<EntryWithTags>& rawRows() {
    static const std::vector<EntryWithTags> rows =
        await(collection()->repository().getAllRawEntriesWithTags());
    return rows;
}

// The collection as a bundle, as the collector gathers it: every row, tags,
// links; no attachment bytes.
const BackupBundle& collectionBundle() {
    static const BackupBundle bundle = [] {
        BackupBundle b;
        b.exportedAt = Instant::systemNow();
        b.appVersion = QStringLiteral("1.0.0+1");
        QHash<QString, std::int64_t> tagIds;
        for (const EntryWithTags& r : rawRows()) {
            const Entry& e = r.entry;
            b.entries.push_back({e.id, e.uuid, e.title, e.content, e.metadata, e.source, e.createdAt,
                                 e.updatedAt, e.derivedFromEntryId});
            for (const QString& tag : r.tags) {
                auto it = tagIds.find(tag);
                if (it == tagIds.end()) {
                    it = tagIds.insert(tag, tagIds.size() + 1);
                    b.tags.push_back({*it, tag});
                }
                b.entryTags.push_back({e.id, *it});
            }
        }
        return b;
    }();
    return bundle;
}

// About 50 MB of what a backup holds: note JSON and attachment base64.
const QByteArray& payload50() {
    static const QByteArray data = [] {
        QByteArray notes = collectionBundle().toJson();
        std::mt19937 rng(7);
        QByteArray binary(12 * 1024 * 1024, Qt::Uninitialized);
        for (char& c : binary)
            c = static_cast<char>(rng() & 0x3F); // picture-like bytes compress a little
        const QByteArray pictures = binary.toBase64();
        QByteArray out;
        while (out.size() < 50'000'000)
            out += notes + pictures;
        out.truncate(50'000'000);
        return out;
    }();
    return data;
}

// liblzma directly, the same settings our writer uses, as the yardstick.
QByteArray containerRawLzmaCompress(const QByteArray& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, LzmaAlone::encoderPreset);
    options.dict_size = LzmaAlone::dictionaryBytes;
    options.depth = LzmaAlone::encoderDepth;
    options.nice_len = LzmaAlone::encoderNiceLength;
    options.ext_flags = 0;
    options.ext_size_low = options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK)
        return QByteArray();
    QByteArray out(data.size() + data.size() / 32 + 4096, Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(data.constData());
    s.avail_in = static_cast<size_t>(data.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = static_cast<size_t>(out.size());
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END)
        out.clear();
    else
        out.truncate(out.size() - static_cast<qsizetype>(s.avail_out));
    lzma_end(&s);
    return out;
}

QByteArray rawLzmaDecompress(const QByteArray& stream, qsizetype length) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK)
        return QByteArray();
    QByteArray out(length, Qt::Uninitialized);
    s.next_in = reinterpret_cast<const uint8_t*>(stream.constData());
    s.avail_in = static_cast<size_t>(stream.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = static_cast<size_t>(out.size());
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END)
        out.clear();
    lzma_end(&s);
    return out;
}

void report(const char* what, double value, double limit, const char* unit, bool higherIsBetter) {
    const double ratio = higherIsBetter ? value / limit : limit / value;
    std::printf("%-44s %10.3f %-5s (limit %.3f, %s %.2fx)\n", what, value, unit, limit,
                ratio >= 1.0 ? "meets it by" : "MISSES it at", ratio);
}

} // namespace

static void BM_SealAndOpen50MB(benchmark::State& state) {
    const QByteArray& data = payload50();
    for (auto _ : state) {
        // Interleaved rounds, best of each: other load on the machine hits
        // both sides alike.
        double rawSeconds = 1e9, ourSeconds = 1e9, rawDecode = 1e9, ourDecode = 1e9;
        QByteArray ours;
        for (int round = 0; round < 2; ++round) {
            auto t = SteadyClock::now();
            benchmark::DoNotOptimize(containerRawLzmaCompress(data));
            rawSeconds = std::min(rawSeconds, secondsSince(t));
            t = SteadyClock::now();
            ours = LzmaAlone::compress(data);
            ourSeconds = std::min(ourSeconds, secondsSince(t));
            t = SteadyClock::now();
            const QByteArray rawOut = rawLzmaDecompress(ours, data.size());
            rawDecode = std::min(rawDecode, secondsSince(t));
            t = SteadyClock::now();
            const QByteArray back = LzmaAlone::decompress(ours, TarvoFileCodec::defaultMaxPayloadBytes);
            ourDecode = std::min(ourDecode, secondsSince(t));
            if (back != data || rawOut != data)
                state.SkipWithError("the payload did not come back");
        }
        std::printf("compressed 50 MB to %.1f MB\n", ours.size() / 1e6);
        report("LZMA compress vs raw liblzma (share)", rawSeconds / ourSeconds, 0.90, "x", true);
        std::printf("  raw %.1f MB/s, ours %.1f MB/s\n", data.size() / 1e6 / rawSeconds,
                    data.size() / 1e6 / ourSeconds);
        report("LZMA decompress vs raw decoder (share)", rawDecode / ourDecode, 0.80, "x", true);
        std::printf("  raw %.1f MB/s, ours %.1f MB/s\n", data.size() / 1e6 / rawDecode,
                    data.size() / 1e6 / ourDecode);

        const QByteArray key(32, 'k');
        auto t = SteadyClock::now();
        const AesGcm::Sealed sealed = AesGcm::sealWithNonce(key, QByteArray(12, 'n'), ours);
        const double sealSeconds = secondsSince(t);
        report("AES-256-GCM seal (GB/s)", ours.size() / 1e9 / sealSeconds, 1.0, "GB/s", true);
        t = SteadyClock::now();
        benchmark::DoNotOptimize(AesGcm::open(key, sealed.nonce, sealed.ciphertext, sealed.tag));
        report("AES-256-GCM open (GB/s)", ours.size() / 1e9 / secondsSince(t), 1.0, "GB/s", true);

        // Timed inside the worker, on the worker's own clock.
        auto derive = [] {
            const double start = SteadyClock::now();
            benchmark::DoNotOptimize(Argon2id::derive("password", QByteArray(16, 's'),
                                                      TarvoFileCodec::backupMemoryKiB,
                                                      TarvoFileCodec::backupIterations));
            return secondsSince(start);
        };
        report("Argon2id 64 MiB x 3 on a worker (s)", await(runOffThread(std::move(derive))), 0.5, "s",
               false);

        const auto wall = std::chrono::steady_clock::now();
        const QByteArray file = await(TarvoFileCodec::encode(data, QStringLiteral("password")));
        const auto wallMiddle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(await(TarvoFileCodec::decode(file, QStringLiteral("password"))));
        std::printf("whole backup-profile encode of 50 MB: %.2f s wall; its decode %.2f s wall\n",
                    std::chrono::duration<double>(wallMiddle - wall).count(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wallMiddle).count());
    }
}
BENCHMARK(BM_SealAndOpen50MB)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_BundleWrite10k(benchmark::State& state) {
    const BackupBundle& bundle = collectionBundle();
    double worst = 0;
    for (auto _ : state) {
        const auto t = SteadyClock::now();
        benchmark::DoNotOptimize(bundle.toJson());
        worst = std::max(worst, secondsSince(t) * 1000);
    }
    std::printf("bundle of %zu entries\n", bundle.entries.size());
    report("bundle write, slowest run (ms)", worst, 150, "ms", false);
}
BENCHMARK(BM_BundleWrite10k)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_BundleRead10k(benchmark::State& state) {
    const QByteArray text = collectionBundle().toJson();
    double worst = 0;
    for (auto _ : state) {
        const auto t = SteadyClock::now();
        benchmark::DoNotOptimize(BackupBundle::fromJson(JsonFields::parse(text)));
        worst = std::max(worst, secondsSince(t) * 1000);
    }
    std::printf("bundle text %.1f MB\n", text.size() / 1e6);
    report("bundle read (parse + rows), slowest run (ms)", worst, 300, "ms", false);
}
BENCHMARK(BM_BundleRead10k)->Unit(benchmark::kMillisecond)->Iterations(10);

namespace {

// Display rows with 1,000 attachment rows spread over them.
struct CatalogInput {
    std::vector<EntryWithTags> display;
    AttachmentsByEntryId attachments;
    std::vector<Entry> raw;
};

const CatalogInput& catalogInput() {
    static const CatalogInput input = [] {
        CatalogInput in;
        in.display = await(collection()->repository().getAllEntriesWithTags());
        for (const EntryWithTags& r : rawRows())
            in.raw.push_back(r.entry);
        std::vector<Attachment> rows;
        for (int i = 0; i < 1000; ++i) {
            Attachment a;
            a.id = i + 1;
            a.entryId = in.raw[static_cast<std::size_t>(i * 7) % in.raw.size()].id;
            a.fileName = QStringLiteral("bild-%1.webp").arg(i);
            a.kind = QStringLiteral("image");
            a.sizeBytes = 1000 + i;
            rows.push_back(a);
        }
        in.attachments = groupAttachmentsByEntryId(rows);
        return in;
    }();
    return input;
}

} // namespace

static void BM_Catalog10k(benchmark::State& state) {
    const CatalogInput& in = catalogInput();
    double worst = 0;
    for (auto _ : state) {
        const auto t = SteadyClock::now();
        benchmark::DoNotOptimize(buildCanonicalEntryCatalog(in.display, in.attachments));
        worst = std::max(worst, secondsSince(t) * 1000);
    }
    std::printf("catalog over %zu display rows (%zu raw rows)\n", in.display.size(), in.raw.size());
    report("catalog, slowest run (ms)", worst, 150, "ms", false);
}
BENCHMARK(BM_Catalog10k)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_ResolvePush10k(benchmark::State& state) {
    const CatalogInput& in = catalogInput();
    const EntryCatalog catalog = buildCanonicalEntryCatalog(in.display, in.attachments);
    double worst = 0;
    std::size_t ids = 0;
    for (auto _ : state) {
        const auto t = SteadyClock::now();
        ids = resolvePlanPushEntryIds(in.raw, catalog, catalog.fingerprints).size();
        worst = std::max(worst, secondsSince(t) * 1000);
    }
    std::printf("resolved %lld fingerprints to %zu rows\n",
                static_cast<long long>(catalog.fingerprints.size()), ids);
    report("resolve all fingerprints, slowest run (ms)", worst, 100, "ms", false);
}
BENCHMARK(BM_ResolvePush10k)->Unit(benchmark::kMillisecond)->Iterations(10);

// A delta chunk that carries one 8 MB attachment (about 11 MB of base64 in
// its JSON), written and read through the delta codec as a push and a pull
// do: the longest interface stall of either <= 50 ms, printed with its ratio
// to the limit, beside what writing and reading that JSON costs a thread
// when done in line.
static const QString kDeltaStallPassword = QStringLiteral("bench delta stall password");

static const SyncDelta& deltaStallChunk() {
    static const SyncDelta delta = [] {
        SyncDelta d;
        d.deviceId = QStringLiteral("0f6c2a4e-7d1b-4c3a-9e8f-1a2b3c4d5e6f");
        d.exportedAt = Instant::systemNow();
        d.appVersion = QStringLiteral("1.0.0+1");
        d.formatVersion = SyncDelta::currentFormatVersion;
        d.bundle.formatVersion = d.formatVersion;
        d.bundle.exportedAt = d.exportedAt;
        d.bundle.appVersion = d.appVersion;
        BackupEntry e;
        e.id = 1;
        e.uuid = QStringLiteral("3b1f0c7e-2a4d-4f6b-9c8e-7d6a5b4c3d2e");
        e.title = QStringLiteral("Holiday photo");
        e.content = QStringLiteral("The view from the ridge.");
        e.createdAt = d.exportedAt;
        e.updatedAt = d.exportedAt;
        d.bundle.entries = {e};
        // Picture-like bytes: LZMA gains little on them, as on real photos.
        std::mt19937 rng(11);
        QByteArray raw(8 * 1000 * 1000, Qt::Uninitialized);
        for (char& c : raw)
            c = static_cast<char>(rng());
        BackupAttachment a;
        a.id = 1;
        a.entryId = 1;
        a.fileName = QStringLiteral("ridge.jpg");
        a.relativePath = QStringLiteral("attachments/ridge.jpg");
        a.mimeType = QStringLiteral("image/jpeg");
        a.kind = QStringLiteral("image");
        a.sizeBytes = raw.size();
        a.createdAt = d.exportedAt;
        a.dataBase64 = raw.toBase64();
        d.bundle.attachments = {a};
        d.entryFingerprints = {QString(64, QLatin1Char('a'))};
        return d;
    }();
    return delta;
}

static void BM_DeltaChunkWith8MBAttachmentStall(benchmark::State& st) {
    const SyncDelta& delta = deltaStallChunk();
    // The delta key is derived once per password and process; a push or
    // pull meets it ready.
    await(SyncCryptoCache::shared().masterKey(kDeltaStallPassword));
    double worstEncode = 0;
    double worstDecode = 0;
    double worstRoundTrip = 0;
    qsizetype fileBytes = 0;
    for (auto _ : st) {
        QElapsedTimer wall;
        wall.start();
        bench::StallMeter meter;
        meter.start();
        const QByteArray file = await(SyncDeltaCodec::encodeInBackground(delta, kDeltaStallPassword));
        worstEncode = std::max(worstEncode, meter.stopMs());
        meter.start();
        const SyncDelta back = await(SyncDeltaCodec::decode(file, kDeltaStallPassword));
        worstDecode = std::max(worstDecode, meter.stopMs());
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        worstRoundTrip = std::max(worstRoundTrip, ms);
        st.SetIterationTime(ms / 1000);
        if (back.bundle.attachments.size() != 1 ||
            back.bundle.attachments[0].dataBase64 != delta.bundle.attachments[0].dataBase64) {
            st.SkipWithError("the attachment did not come back whole");
            return;
        }
        fileBytes = file.size();
    }
    // What the same JSON work holds a thread for when it runs in line.
    const double cpu0 = bench::threadCpuMs();
    const QByteArray json = delta.toJson();
    const double writeMs = bench::threadCpuMs() - cpu0;
    const double cpu1 = bench::threadCpuMs();
    const SyncDelta parsed = SyncDeltaCodec::fromPayload(json);
    const double readMs = bench::threadCpuMs() - cpu1;
    benchmark::DoNotOptimize(parsed);

    const double worst = std::max(worstEncode, worstDecode);
    st.counters["stall_worst_ms"] = worst;
    st.counters["stall_ratio"] = worst / 50;
    std::printf("delta chunk with one 8 MB attachment (%.1f MB file): longest interface stall %.1f ms of 50 ms "
                "(ratio %.2f; encode %.1f ms, decode %.1f ms), round trip %.0f ms; the JSON in line would hold "
                "the thread %.0f ms writing and %.0f ms reading\n",
                double(fileBytes) / 1e6, worst, worst / 50, worstEncode, worstDecode, worstRoundTrip, writeMs,
                readMs);
}
BENCHMARK(BM_DeltaChunkWith8MBAttachmentStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Split10k(benchmark::State& state) {
    const BackupBundle& bundle = collectionBundle();
    double worst = 0;
    std::size_t chunks = 0;
    for (auto _ : state) {
        const auto t = SteadyClock::now();
        chunks = SyncChunkSplitter::split(bundle).size();
        worst = std::max(worst, secondsSince(t) * 1000);
    }
    std::printf("split %zu entries into %zu chunks\n", bundle.entries.size(), chunks);
    report("split, slowest run (ms)", worst, 300, "ms", false);
    // The last user of the collection: close its database while the
    // application object still exists.
    collection().reset();
}
BENCHMARK(BM_Split10k)->Unit(benchmark::kMillisecond)->Iterations(10);
