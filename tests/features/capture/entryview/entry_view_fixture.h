/*
 * Gives each test its own set of providers and one parent window, with the database and the clock
 * under the test's control. SetUp replaces the providers before anything reads them; a test then
 * seeds data with add(), sql() or prove() and calls open(), which pushes the route, creates the
 * screen and waits for its first load. The helpers and the screen share the same container and
 * worker, so the screen reads exactly what the test wrote. Asynchronous work advances only while
 * events are pumped, through syncWait, settle() or waitUntil(). Only the latest screen is tracked,
 * so a test deletes one before it opens the next.
 */
#pragma once

// The entry view over a real database and attachments folder in a temporary
// directory, a fixed clock, a router with the home route under the screen and
// a PIN store in memory.

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "core/private_session/private_pin_storage.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "features/capture/presentation/entry_view_screen.h"
#include "shared/utils/clock.h"
#include "shared/widgets/app_snack_bar.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace velkaris::test {

// Keeps the PIN in a plain member and completes each call without suspending, so the PIN dialog
// needs no system key store.
class EntryViewPinStorage : public PrivatePinStorage {
public:
    // The PIN a test has to type into the dialog to unlock a private entry.
    std::optional<QString> pin = QStringLiteral("4821");
    QCoro::Task<bool> hasPin() override { co_return pin.has_value(); }
    QCoro::Task<> setPin(QString value) override {
        pin = value;
        co_return;
    }
    // Without a stored PIN every value is refused; the check comes first because an empty optional
    // must not be dereferenced.
    QCoro::Task<bool> verifyPin(QString value) override { co_return pin&&* pin == value; }
    QCoro::Task<> clearPin() override {
        pin.reset();
        co_return;
    }
};

class EntryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dirs = AppDirectories::under(m_dir.path());
        // The folder has to exist before the worker opens the database file in it.
        QDir().mkpath(m_dirs.documents());
        const QString path = m_dirs.documents() + QStringLiteral("/velkaris.db");
        // The path is captured by value because the worker may call this after SetUp has returned.
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(databaseProvider, m_worker);
        // The provider holds the base type while m_clock points to a FakeClock, so the type is
        // named to let the pointer convert. The PIN storage below needs the same.
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
        m_container.overrideWithValue<PrivatePinStorage>(privatePinStorageProvider, m_pins);
        m_window.resize(900, 800);
        m_window.show();
        AppSnackBar::navigatorKey.attach(&m_window);
    }
    void TearDown() override {
        AppSnackBar::hideCurrent();
        // The pointer is null when the test has already deleted its screen, and deleting null does
        // nothing. The events pumped afterwards let remaining work finish while the container and
        // the database still exist.
        delete m_screen.data();
        pumpEvents(5);
    }

    EntriesRepository& repo() { return *m_container.read(entriesRepositoryProvider); }
    AppRouter& router() { return *m_container.read(appRouterProvider); }

    std::int64_t add(const QString& content, const QStringList& tags = {}, std::optional<QString> title = {},
                     AddEntryOptions options = {}) {
        // Each entry gets a time one second after the previous one, so lists ordered by time have
        // a definite order in the tests.
        m_clock->advanceMillis(1000);
        return syncWait(repo().addEntry(content, tags, std::move(title), options));
    }
    void sql(const QString& statement, std::vector<SqlValue> values = {}) {
        // The statement and its values are copied into the closure, which the worker runs;
        // syncWait returns once the write is done.
        syncWait(m_worker->run([statement, values](SqlConnection& c) { c.execute(statement, values); }));
    }
    std::int64_t count(const QString& statement) {
        // The statement must yield one integer. A value of another type makes std::get throw.
        return std::get<std::int64_t>(
            *syncWait(m_worker->run([statement](SqlConnection& c) { return c.scalar(statement); })));
    }
    // Marks the entry proven, as a confirmed registration leaves it.
    void prove(std::int64_t id, const QString& status = QStringLiteral("confirmed")) {
        // The row is written straight to the table, so no registration has to run.
        sql(QStringLiteral(
                "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, "
                "status, created_at) VALUES (?, 'h', 'b', '0xabc', ?, 1)"),
            {id, status});
    }

    // Opens the screen as the router would, pushed over the home route.
    EntryViewScreen* open(std::int64_t id) {
        // The push gives the screen a route it can later leave for the home route; the widget
        // itself is created here, as a child of m_window.
        router().push(QStringLiteral("/entry?id=%1").arg(id));
        m_screen = new EntryViewScreen(m_container, id, &m_window);
        m_screen->resize(900, 800);
        m_screen->show();
        EXPECT_TRUE(settle());
        return m_screen;
    }
    // Waits until no load is running. A deleted screen counts as settled, and the call returns at
    // once when no load has begun, so the action before it must already have started one.
    bool settle() {
        return waitUntil([this] { return !m_screen || !m_screen->isLoading(); });
    }

    // Pumps events until the condition holds or the time is up. The condition is asked once more
    // at the end, so a change made by the last pump still counts.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            pumpEvents(5);
        return done();
    }
    QString notice() const {
        TopNoticeBanner* banner = AppSnackBar::currentBanner();
        return banner ? banner->message() : QString();
    }
    // Waits for a dialog of type T to become the active modal widget and returns null if none does
    // in time. The caller has to check for null before using it.
    template <class T> static T* modal(int ms = 3000) {
        waitUntil([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; }, ms);
        return qobject_cast<T*>(QApplication::activeModalWidget());
    }

    // Members are destroyed in reverse order: the window with its screens goes before the
    // container and the worker, and the temporary folder goes last, after its users.
    TempDir m_dir;
    AppDirectories m_dirs = AppDirectories::under(QString());
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::systemNow());
    std::shared_ptr<EntryViewPinStorage> m_pins = std::make_shared<EntryViewPinStorage>();
    std::shared_ptr<DbWorker> m_worker;
    ProviderContainer m_container;
    QWidget m_window;
    // Becomes null by itself when the screen is deleted, which settle() and TearDown rely on.
    QPointer<EntryViewScreen> m_screen;
};

} // namespace velkaris::test
