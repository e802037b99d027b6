#pragma once

// A provider container over the real entry store on an encrypted database in
// a temporary folder, with in-memory preferences and a settable clock; the
// suite runs in Berlin time, so local dates near midnight and daylight-saving
// changes are those of a real user.

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/database/encrypted_database.h"
#include "core/debug/app_log_buffer.h"
#include "core/di/async_data_await.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/birthdays/data/birthday_providers.h"
#include "shared/utils/clock.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

namespace velkaris::test {

class BirthdaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dirs = AppDirectories::under(m_dir.path());
        QDir().mkpath(m_dirs.documents());
        const QString path = m_dirs.documents() + QStringLiteral("/velkaris.db");
        m_worker = std::make_shared<DbWorker>([path] {
            auto connection = SqlConnection::open(path);
            applyEncryptedSetup(*connection, QStringLiteral("6b").repeated(32));
            return connection;
        });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(databaseProvider, m_worker);
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
    }

    EntriesRepository& repo() { return *m_container.read(entriesRepositoryProvider); }
    // Each entry a second after the one before.
    std::int64_t add(const QString& content, const QStringList& tags = {QStringLiteral("BIRTHDAY")},
                     std::optional<QString> title = std::nullopt) {
        m_clock->advanceMillis(1000);
        return syncWait(repo().addEntry(content, tags, title));
    }
    EntryWithTags entry(std::int64_t id) { return *syncWait(repo().getEntryWithTags(id)); }
    // Local noon of a day in Berlin time.
    void setToday(const QDate& day) { m_clock->set(Instant::fromDateTime(QDateTime(day, QTime(12, 0)))); }
    // The views once the provider has data.
    BirthdayViewList views() {
        return syncWait(awaitProviderData(m_container, birthdayViewsProvider));
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            pumpEvents(5);
        return done();
    }
    static int logLinesContaining(const QString& text) {
        int n = 0;
        for (const auto& e : AppLogBuffer::instance().entries())
            n += e.line.contains(text) ? 1 : 0;
        return n;
    }

    TempDir m_dir;
    AppDirectories m_dirs = AppDirectories::under(QString());
    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::systemNow());
    std::shared_ptr<DbWorker> m_worker;
    ProviderContainer m_container;
};

} // namespace velkaris::test
