/*
 * Checks how queued emails live on disk: a queue found in the preferences moves into
 * email/pending.json, a damaged file is set aside, and the count provider follows the store. The
 * stores of a test share one temporary directory and one preference object, so opening a second
 * store on them stands for the next start of the application. Loading is asynchronous, so records
 * are read only after load has finished.
 */
#include "features/email/data/email_import_providers.h"
#include "features/email/data/pending_email_store.h"

#include "core/debug/app_log_buffer.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velkaris::test {
namespace {

// Only the first and last of these four samples are readable queue records: the second has no
// messageId, and the third has a receivedAt that is no timestamp.
const QString kGood1 =
    R"({"messageId":"<1@x>","fromAddress":"a@x.org","subject":"One","content":"Body one","metadata":"","source":"email: a@x.org","receivedAt":"2024-03-01T10:00:00.000Z"})";
const QString kNoId =
    R"({"fromAddress":"a@x.org","subject":"Two","content":"Body","metadata":"","source":"","receivedAt":"2024-03-01T10:00:00.000Z"})";
const QString kBadDate =
    R"({"messageId":"<3@x>","fromAddress":"a@x.org","subject":"Three","content":"Body","metadata":"","source":"","receivedAt":"soon"})";
const QString kGood2 =
    R"({"messageId":"<4@x>","fromAddress":"a@x.org","subject":"Four","content":"Body four","metadata":"","source":"","receivedAt":"2024-03-01T10:00:00.000Z"})";

class PendingEmailStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<PendingEmailStore> open() {
        auto store = std::make_unique<PendingEmailStore>(dir.file("email"), prefs);
        syncWait(store->load());
        return store;
    }
    QStringList ids(const PendingEmailStore& store) const {
        QStringList out;
        for (const auto& r : store.records())
            out << r.messageId;
        return out;
    }
    // Reads the disk, not the store. A file that cannot be opened gives JSON null, whose fields
    // have size 0, so the size checks fail instead of crashing.
    nlohmann::ordered_json file() const {
        QFile f(dir.file("email/pending.json"));
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        return nlohmann::ordered_json::parse(f.readAll().toStdString());
    }
    // The log buffer is shared by the whole process, so only entries numbered from first on count;
    // older ones may come from other tests.
    static bool loggedSince(std::int64_t first, const QString& text) {
        for (const auto& e : AppLogBuffer::instance().entries()) {
            if (e.sequence >= first && e.tag == "EmailQueue" && e.line.contains(text)) return true;
        }
        return false;
    }

    TempDir dir;
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
};

TEST_F(PendingEmailStoreTest, aQueueInThePreferencesMovesToItsOwnFileWithNothingLost) {
    const auto log = AppLogBuffer::instance().entries();
    const std::int64_t first = log.empty() ? 0 : log.back().sequence + 1;
    // Five array elements go in: two good records, and three that do not read (no id, the bare
    // number 7, a bad date), which gives 2 pending and 3 unreadable.
    prefs->setString(PendingEmailStore::kLegacyPreferenceKey,
                     "[" + kGood1 + "," + kNoId + ",7," + kBadDate + "," + kGood2 + "]");
    auto store = open();
    EXPECT_EQ(ids(*store), (QStringList{"<1@x>", "<4@x>"}));
    // What does not read is kept aside in the file, and said so in the log.
    EXPECT_EQ(store->unreadable().size(), 3);
    EXPECT_TRUE(loggedSince(first, "kept aside"));
    EXPECT_FALSE(prefs->contains(PendingEmailStore::kLegacyPreferenceKey));
    EXPECT_EQ(file()["pending"].size(), 2u);
    EXPECT_EQ(file()["unreadable"].size(), 3u);
    // Queued mails are private: the file is the user's alone.
    EXPECT_EQ(QFile::permissions(dir.file("email/pending.json")) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // The next start reads the file; the unreadable records stay through writes.
    store->replace({store->records()[1]});
    // The shortened queue has to be in the file before the second store reads it.
    store->flush();
    store.reset();
    auto again = open();
    EXPECT_EQ(ids(*again), QStringList{"<4@x>"});
    EXPECT_EQ(again->unreadable().size(), 3);
    EXPECT_EQ(again->records()[0].content, "Body four");
}

TEST_F(PendingEmailStoreTest, aDamagedFileIsKeptBesideAndTheQueueStartsEmpty) {
    // QFile creates no missing directories, and no store has run yet in this test.
    QDir().mkpath(dir.file("email"));
    QFile f(dir.file("email/pending.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"pending\": [");
    f.close();
    auto store = open();
    EXPECT_TRUE(store->records().empty());
    EXPECT_TRUE(QFile::exists(dir.file("email/pending.json.corrupt")));
    // A legacy queue that is not JSON at all is kept aside as its text.
    prefs->setString(PendingEmailStore::kLegacyPreferenceKey, "not json");
    store.reset();
    auto withLegacy = open();
    EXPECT_EQ(withLegacy->unreadable(), QStringList{"not json"});
}

TEST_F(PendingEmailStoreTest, theQueueProviderFollowsTheStore) {
    ProviderContainer container;
    // Overrides come before the first read, so the store is built on this test's preferences and
    // directory.
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(AppDirectories::under(dir.path())));
    prefs->setString(PendingEmailStore::kLegacyPreferenceKey, "[" + kGood1 + "]");
    // The first read starts loading; the count follows once the queue is read.
    container.read(pendingEmailCountProvider);
    syncWait(container.read(pendingEmailStoreProvider)->load());
    pumpEvents(10);
    EXPECT_EQ(container.read(pendingEmailCountProvider)->state(), 1);
    auto store = container.read(pendingEmailStoreProvider);
    // The same record twice counts as 2: the provider counts records, not distinct ids.
    store->replace({store->records()[0], store->records()[0]});
    pumpEvents(10);
    EXPECT_EQ(container.read(pendingEmailCountProvider)->state(), 2);
}

} // namespace
} // namespace velkaris::test
