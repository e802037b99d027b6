#pragma once

// A provider container over a real database file in a temporary folder, with
// in-memory preferences, a fixed clock and a recording inbox runner: what the
// home screen's providers and widgets need.

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/email/data/email_auto_runner.h"
#include "shared/utils/clock.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

namespace velkaris::test {

struct RecordingInbox : EmailAutoRunner {
    QCoro::Task<std::optional<EmailSyncOutcome>> tick(bool force) override {
        ticks << force;
        co_return std::nullopt;
    }
    QList<bool> ticks;
};

class HomeDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dirs = AppDirectories::under(m_dir.path());
        QDir().mkpath(m_dirs.documents());
        const QString path = m_dirs.documents() + QStringLiteral("/velkaris.db");
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(databaseProvider, m_worker);
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
        m_container.overrideWithValue<EmailAutoRunner>(emailAutoRunnerProvider, m_inbox);
    }

    EntriesRepository& repo() { return *m_container.read(entriesRepositoryProvider); }
    // Each entry a second after the one before.
    std::int64_t add(const QString& content, const QStringList& tags = {}, AddEntryOptions o = {}) {
        m_clock->advanceMillis(1000);
        return syncWait(repo().addEntry(content, tags, std::nullopt, o));
    }
    template <class F> auto sql(F f) { return syncWait(m_worker->run(std::move(f))); }

    // Runs the event loop until `done` holds; false after `ms`.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) pumpEvents(5);
        return done();
    }

    TempDir m_dir;
    AppDirectories m_dirs = AppDirectories::under(QString());
    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::systemNow());
    std::shared_ptr<RecordingInbox> m_inbox = std::make_shared<RecordingInbox>();
    std::shared_ptr<DbWorker> m_worker;
    ProviderContainer m_container;
};

} // namespace velkaris::test
