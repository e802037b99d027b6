// Topic derivation over a heavy collection: 10,000 entries whose 1,000 tags
// follow a Zipf curve, about 250 stored topics of about six member rows each,
// 3,000 entry view rows. A whole run (reading, deriving, matching, merging
// duplicates, writing the topics sync entry) should stay under 400 ms;
// encoding the payload of the stored topics under 10 ms. Each benchmark
// prints its mean wall time as a share of its limit ("of_limit", 1.0 = at the
// limit), and the set-up prints the first run, which creates every topic.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/database/database_key_storage.h"
#include "core/database/encrypted_database.h"
#include "core/entry/entry_store_statements.h"
#include "features/topics/data/topic_derivation_service.h"
#include "features/topics/data/topic_store.h"
#include "features/topics/data/topics_sync_entry_service.h"
#include "platform/in_memory_key_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace velkaris;
using velkaris::bench::await;

namespace {

constexpr int kDerivationEntries = 10000;
constexpr int kTags = 1000;
constexpr int kGroups = 250;
constexpr int kViewRows = 3000;
static_assert(kGroups * 4 == kTags, "every tag belongs to one subject");

QString tagName(int i) {
    return QStringLiteral("SUBJECT%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A Zipf sampler over 0..n-1 with exponent s.
class ZipfSampler {
public:
    ZipfSampler(int n, double s) {
        double sum = 0;
        for (int k = 1; k <= n; ++k)
            m_cdf.push_back(sum += 1.0 / std::pow(k, s));
        for (double& v : m_cdf)
            v /= sum;
    }
    int operator()(std::mt19937& random) {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        return static_cast<int>(std::lower_bound(m_cdf.begin(), m_cdf.end(), u) - m_cdf.begin());
    }

private:
    std::vector<double> m_cdf;
};

// The 1,000 tags form 250 subjects of four tags, and subjects follow a Zipf
// curve, so the tags do too. An entry is about one subject and carries three
// of its four tags; every fifth entry also carries a tag of another subject,
// and every 97th is private.
void fill(SqlConnection& c) {
    std::mt19937 random(20240305);
    ZipfSampler subjects(kGroups, 0.7);
    EntryStoreStatements store(c);
    const Instant base = Instant::fromSeconds(1700000000);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kDerivationEntries; ++i) {
        NewEntry e;
        e.content = QStringLiteral("A note about something worth keeping, number %1.").arg(i);
        e.createdAt = base.plusSeconds(std::int64_t{i} * 600);
        e.updatedAt = e.createdAt;
        const int group = subjects(random);
        const int skipped = static_cast<int>(random() % 4);
        for (int k = 0; k < 4; ++k) {
            if (k != skipped)
                e.tags.append(tagName(group * 4 + k));
        }
        if (i % 5 == 0)
            e.tags.append(tagName(subjects(random) * 4 + static_cast<int>(random() % 4)));
        if (i % 97 == 0)
            e.tags.append(QStringLiteral("PRIVATE"));
        ids.push_back(store.insertEntry(e));
    }
    for (int i = 0; i < kViewRows; ++i) {
        c.execute(QStringLiteral("INSERT OR REPLACE INTO entry_views (entry_id, view_count, last_viewed_at) "
                                 "VALUES (?, ?, ?)"),
                  {ids[static_cast<size_t>(i * 3)], std::int64_t(1 + i % 7), base.seconds() + i * 3600});
    }
}

// Every stored topic gets two more member rows the user decided on, one kept
// in and one taken out, so topics hold about six rows as they do after use.
void addManualRows(SqlConnection& c) {
    TopicStore store(c);
    const Instant at = Instant::fromSeconds(1700000000);
    int n = 0;
    for (const Topic& t : store.allTopics()) {
        store.insertMember(t.uid, QStringLiteral("HANDPICKED%1").arg(n++), TopicStore::kManual,
                           TopicStore::kIn, at);
        store.insertMember(t.uid, QStringLiteral("REMOVED%1").arg(n++), TopicStore::kManual, TopicStore::kOut,
                           at);
    }
}

struct Collection {
    QTemporaryDir dir;
    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<TopicsSyncEntryService> sync;
    std::shared_ptr<TopicsRepository> topics;
    std::shared_ptr<TopicDerivationService> derivation;
    double firstRunMs = 0;

    Collection() {
        auto keys =
            std::make_shared<DesktopFileDatabaseKeyStorage>(std::make_shared<InMemoryKeyStore>(), dir.path());
        worker = openEncryptedDatabase(dir.filePath(QStringLiteral("velkaris.db")), keys);
        worker->setOpeningHook(AppDatabase::openingHook());
        entries = std::make_shared<EntriesRepository>(worker, clock);
        sync = std::make_shared<TopicsSyncEntryService>(worker, entries, clock);
        topics =
            std::make_shared<TopicsRepository>(worker, clock, TopicsSyncEntryService::changeCallback(sync));
        derivation = std::make_shared<TopicDerivationService>(
            entries, std::make_shared<EntryViewsRepository>(worker, clock), topics);
        auto body = [](SqlConnection& c) { c.transaction([&] { fill(c); }); };
        await(worker->run(std::move(body)));
        // The first run creates every topic: many writes, reported once.
        const auto start = std::chrono::steady_clock::now();
        const auto summary = await(derivation->run());
        firstRunMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        auto manual = [](SqlConnection& c) { c.transaction([&] { addManualRows(c); }); };
        await(worker->run(std::move(manual)));
        await(derivation->run());
        const auto rows = await(worker->run([](SqlConnection& c) {
            return std::make_pair(
                std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM topics"))),
                std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM topic_members"))));
        }));
        std::fprintf(stderr,
                     "collection: %d derived topics, %lld stored, %lld member rows; first run %.1f ms\n",
                     summary.derived, static_cast<long long>(rows.first), static_cast<long long>(rows.second),
                     firstRunMs);
    }
};

// The mean time of one timed step as a share of its limit (1.0 = at the limit).
void reportDerivationShareOfLimit(benchmark::State& state, double timedMs, double limitMs) {
    state.counters["of_limit"] = timedMs / static_cast<double>(state.iterations()) / limitMs;
}

Collection& collection() {
    static Collection c;
    return c;
}

void BM_DerivationRunUnchanged(benchmark::State& state) {
    Collection& c = collection();
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto summary = await(c.derivation->run());
        timedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(summary);
    }
    reportDerivationShareOfLimit(state, timedMs, 400);
}
BENCHMARK(BM_DerivationRunUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Each run meets a few changed entries: a tag joins or leaves the cluster of a
// small subject, so the run writes that topic's members and rewrites the sync
// entry.
void BM_DerivationRunAfterAnEdit(benchmark::State& state) {
    Collection& c = collection();
    const std::vector<std::int64_t> ids = await(c.worker->run([](SqlConnection& conn) {
        std::vector<std::int64_t> out;
        for (const SqlRow& r :
             conn.query(QStringLiteral("SELECT et.entry_id FROM entry_tags et JOIN tags t ON "
                                       "t.id = et.tag_id WHERE t.name = ? LIMIT 6"),
                        {tagName(200 * 4)})) {
            out.push_back(std::get<std::int64_t>(r.values[0]));
        }
        return out;
    }));
    int i = 0;
    double timedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool add = (i++ % 2) == 0;
        auto body = [add, ids](SqlConnection& conn) {
            conn.transaction([&] {
                EntryStoreStatements store(conn);
                for (const std::int64_t id : ids) {
                    const auto e = store.getEntryWithTags(id);
                    QStringList tags = e->tags;
                    if (add)
                        tags.append(QStringLiteral("FRESHIDEA"));
                    else
                        tags.removeAll(QStringLiteral("FRESHIDEA"));
                    store.updateEntry(e->entry.id, e->entry.content, e->entry.title, e->entry.metadata, tags,
                                      e->entry.source, Instant::systemNow());
                }
            });
        };
        await(c.worker->run(std::move(body)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto summary = await(c.derivation->run());
        timedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(summary);
    }
    reportDerivationShareOfLimit(state, timedMs, 400);
}
BENCHMARK(BM_DerivationRunAfterAnEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_EncodePayload(benchmark::State& state) {
    Collection& c = collection();
    const TopicsSyncPayload payload = await(c.worker->run(
        [](SqlConnection& conn) { return TopicsSyncEntryService::buildPayloadFromLocal(conn); }));
    state.counters["topics"] = static_cast<double>(payload.topics.size());
    double timedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString text = payload.encode();
        timedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(text);
    }
    reportDerivationShareOfLimit(state, timedMs, 10);
}
BENCHMARK(BM_EncodePayload)->Unit(benchmark::kMillisecond);

} // namespace
