#pragma once

// A generated collection of entries in a real encrypted database, shaped like
// a heavy user's, for the benchmarks of the entry store.

#include "core/database/db_worker.h"
#include "core/entry/entries_repository.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace velkaris::bench {

// The shape of a generated collection. Each root carries `tagsPerEntry`
// catalog tags; the first `revisions` roots get one revision each, with tags
// of its own. Every `inlineMetadataEvery`-th row (0: none) keeps its
// technical lines inside the content, as older versions wrote them, so the
// clean-up has rows to rewrite.
struct CollectionShape {
    int roots = 10000;
    int revisions = 2000;
    int tagsPerEntry = 3;
    int catalogTags = 2000;
    int inlineMetadataEvery = 0;
};

// The home benchmarks' shape: VELKARIS_BENCH_ROOTS sets the number of roots
// (10,000 unless given; revisions stay a fifth of them), so the same rounds
// run at 100,000 entries too.
inline CollectionShape homeBenchShape() {
    CollectionShape shape;
    bool ok = false;
    const int roots = qEnvironmentVariableIntValue("VELKARIS_BENCH_ROOTS", &ok);
    if (ok && roots > 0) {
        shape.roots = roots;
        shape.revisions = roots / 5;
    }
    return shape;
}

// A temporary encrypted database filled with a generated collection, opened
// through the same worker, opening hook and entry store as the application.
class GeneratedCollection {
public:
    explicit GeneratedCollection(const CollectionShape& shape = {});
    ~GeneratedCollection();

    DbWorker& worker() { return *m_worker; }
    std::shared_ptr<DbWorker> sharedWorker() const { return m_worker; }
    EntriesRepository& repository() { return *m_repository; }
    const CollectionShape& shape() const { return m_shape; }
    // The catalog's tag names ("TAG-0000" ...), in catalog order.
    static QString catalogTag(int index);

    // Fills an open database (the application's own, for start-up runs).
    static void fillInto(DbWorker& worker, const CollectionShape& shape);

private:
    void fill();

    CollectionShape m_shape;
    QTemporaryDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<EntriesRepository> m_repository;
};

// Milliseconds between two steady-clock points.
inline double millisBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace velkaris::bench
