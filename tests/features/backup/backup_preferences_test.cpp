/*
 * Tests the backup preferences and the list of known backup files, which both keep their state in
 * one shared preference store. The tests write through one side and read through the other: a
 * typed setter is checked by its raw stored value, and a raw value by what the typed getter makes
 * of it. A fake clock fixes the recorded times, and real files in a temporary directory let the
 * registry notice deletions.
 */
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"

#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Members initialise in declaration order, so the store and clock must stay above the objects
// built from them.
struct BackupSettingsTest : ::testing::Test {
    std::shared_ptr<PreferenceStore> store = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromMillis(1772356500123));
    BackupPreferences prefs{store, clock};
    BackupRegistry registry{store};
    TempDir dir;

    QString touch(const QString& name) {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(BackupSettingsTest, preferencesReadTheirDefaultsAndStoredForms) {
    EXPECT_EQ(prefs.autoInterval(), PeriodicInterval::none);
    EXPECT_TRUE(prefs.includeTrashedInExport());
    EXPECT_TRUE(prefs.backupReminderEnabled());
    EXPECT_EQ(prefs.lastExportDirectory(), std::nullopt);
    EXPECT_EQ(prefs.lastSuccessfulBackupAt(), std::nullopt);

    // "2h" stands for a stored value with no matching interval: it reads as none instead of
    // failing.
    for (const auto& [stored, expected] :
         std::vector<std::pair<QString, PeriodicInterval>>{{"1h", PeriodicInterval::hours1},
                                                           {"1d", PeriodicInterval::days1},
                                                           {"1m", PeriodicInterval::months1},
                                                           {"2h", PeriodicInterval::none},
                                                           {"none", PeriodicInterval::none}}) {
        store->setString(BackupPreferences::kAutoInterval, stored);
        EXPECT_EQ(prefs.autoInterval(), expected) << stored.toStdString();
    }
    prefs.setAutoInterval(PeriodicInterval::days1);
    EXPECT_EQ(store->getString(BackupPreferences::kAutoInterval), "1d");

    // Whole milliseconds, rounded down also before 1970.
    prefs.recordSuccessfulBackup();
    EXPECT_EQ(store->getInt(BackupPreferences::kLastSuccess), 1772356500123);
    // -1500 microseconds is -1.5 ms. Rounding down gives -2, while plain integer division would
    // give -1.
    prefs.setLastAutoRun(Instant::fromMicros(-1500));
    EXPECT_EQ(store->getInt(BackupPreferences::kLastAutoRun), -2);
    EXPECT_EQ(prefs.lastAutoRun(), Instant::fromMillis(-2));

    prefs.setLastExportDirectory("/home/a/Backups");
    EXPECT_EQ(prefs.lastExportDirectory(), "/home/a/Backups");
    // An empty directory removes the key, so the getter goes back to nullopt instead of returning
    // an empty path.
    prefs.setLastExportDirectory("");
    EXPECT_FALSE(store->contains(BackupPreferences::kLastExportDir));

    // Text under a boolean key counts as unset, so the default of true applies.
    store->setString(BackupPreferences::kIncludeTrashed, "no");
    EXPECT_TRUE(prefs.includeTrashedInExport());
    prefs.setIncludeTrashedInExport(false);
    EXPECT_FALSE(prefs.includeTrashedInExport());
    // The registry shares the store but is not a preference: clearAll must leave its key as the
    // sole survivor.
    registry.registerPath(touch("kept.tarvo"));
    prefs.clearAll();
    EXPECT_EQ(store->keys(), QStringList{BackupRegistry::kKey});
}

TEST_F(BackupSettingsTest, theRegistryKeepsExistingFilesNewestFirst) {
    const QString a = touch("a.tarvo");
    const QString b = touch("b.tarvo");
    registry.registerPath(a);
    registry.registerPath(b);
    // Registering a again moves it to the front without a duplicate: [a], then [b, a], then [a,
    // b]. The empty path is ignored.
    registry.registerPath(a);
    registry.registerPath("");
    EXPECT_EQ(registry.paths(), (QStringList{a, b}));

    QFile::remove(b);
    const QString c = touch("c.tarvo");
    registry.registerPath(c);
    EXPECT_EQ(registry.paths(), (QStringList{c, a}));

    QFile::remove(a);
    registry.pruneStale();
    EXPECT_EQ(registry.paths(), QStringList{c});

    EXPECT_EQ(registry.deleteAllRegistered(), 1);
    EXPECT_FALSE(QFile::exists(c));
    EXPECT_TRUE(registry.paths().isEmpty());

    // One value is valid JSON of the wrong shape, the other is no JSON; both read as an empty
    // list.
    for (const QString& damaged : {QStringLiteral("{\"a\":1}"), QStringLiteral("not json")}) {
        store->setString(BackupRegistry::kKey, damaged);
        EXPECT_TRUE(registry.paths().isEmpty());
    }
    registry.clearRegistry();
    EXPECT_FALSE(store->contains(BackupRegistry::kKey));
}

} // namespace
} // namespace velkaris::test
