/*
 * Runs developer mode through a real provider container whose preferences, clock and key file
 * belong to the test. Two stored values drive it: the token under "dev_unlock_token" and the
 * switch under "developer_mode". The mode is in effect only when the token is accepted and the
 * switch is on. Tests fill the preferences and the key file first, then call start(), then read
 * the notifiers, which judge what they find stored and may write corrections back.
 */
#include "core/debug/app_log_buffer.h"
#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "core/security/developer_mode_gate.h"
#include "support/test_support.h"
#include "test_keys.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

constexpr std::int64_t kModeNow = 1'800'000'000;

// container is declared last so that it is destroyed first, while the preferences, the clock and
// the temporary folder still exist.
class DeveloperModeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::TestSigner signer;
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromSeconds(kModeNow));
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override {
        // This flag is global and outlives a test, so it is reset both before and after each one.
        lumivexConsoleLogging = false;
        writeKeys(signer.keysFile("k1"));
    }
    void TearDown() override { lumivexConsoleLogging = false; }

    // Truncate lets a test replace the key file that SetUp wrote. The file is closed when f goes
    // out of scope, so the bytes are on disk before a loader opens it.
    void writeKeys(const QByteArray& json) {
        QFile f(dir.file("keys.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }

    // Call it before active(), access() or toggle(), which dereference the container. An empty
    // keysPath selects the key file in the temporary folder.
    ProviderContainer& start(const QString& keysPath = {}) {
        container = std::make_unique<ProviderContainer>();
        container->overrideWithValue(sharedPreferencesProvider, prefs);
        container->overrideWithValue<Clock>(clockProvider, clock);
        const QString path = keysPath.isEmpty() ? dir.file("keys.json") : keysPath;
        // The path is captured by value because the factory can run after this method has
        // returned.
        container->overrideWith(devUnlockPublicKeysLoaderProvider,
                                [path](Ref&) { return std::make_shared<DevUnlockPublicKeysLoader>(path); });
        return *container;
    }

    // Issued a minute ago, so only exp decides whether the token is still good.
    QString token(std::int64_t exp = kModeNow + 3600) const {
        return signer.token(test::TestSigner::payload("k1", "Ada", kModeNow - 60, exp));
    }
    bool active() { return container->read(effectiveDeveloperModeProvider)->state(); }
    std::shared_ptr<DevUnlockNotifier> access() { return container->read(developerAccessProvider); }
    std::shared_ptr<DeveloperModeToggleNotifier> toggle() { return container->read(developerModeToggleProvider); }
};

TEST_F(DeveloperModeTest, FirstStartIsLockedAndInactive) {
    start();
    EXPECT_EQ(access()->accessOrLocked(), DeveloperAccess::locked());
    EXPECT_TRUE(access()->accessOrLocked().requiresStoreUnlock());
    EXPECT_FALSE(toggle()->state());
    EXPECT_FALSE(active());
    EXPECT_FALSE(lumivexConsoleLogging);
}

// A switch left on without a token is corrected in the preferences too, not just reported as off.
TEST_F(DeveloperModeTest, StoredSwitchWithoutTokenTurnsItselfOff) {
    prefs->setBool("developer_mode", true);
    start();
    EXPECT_FALSE(toggle()->state());
    EXPECT_EQ(prefs->getBool("developer_mode"), false);
    EXPECT_FALSE(active());
}

TEST_F(DeveloperModeTest, ExpiredStoredTokenIsDroppedAtStart) {
    prefs->setString("dev_unlock_token", token(kModeNow + 10));
    prefs->setBool("developer_mode", true);
    // The clock stands exactly at the token's exp, which already counts as expired. Signature and
    // key are good, so time is the only ground for dropping it.
    clock->set(Instant::fromSeconds(kModeNow + 10));
    start();
    // Called for its effect: reading the notifier is what makes the stored values be judged and
    // cleaned up.
    toggle();
    EXPECT_FALSE(prefs->contains("dev_unlock_token"));
    EXPECT_EQ(prefs->getBool("developer_mode"), false);
    EXPECT_FALSE(access()->accessOrLocked().unlocked);
    EXPECT_FALSE(active());
}

TEST_F(DeveloperModeTest, StoredTokenWithNoPackagedKeysIsRemoved) {
    prefs->setString("dev_unlock_token", token());
    // The token itself is sound, but with an empty key list nothing can vouch for it. This differs
    // from a missing key file, which is an error.
    writeKeys("{\"keys\":[]}");
    start();
    access();
    EXPECT_FALSE(prefs->contains("dev_unlock_token"));
    EXPECT_FALSE(access()->accessOrLocked().unlocked);
}

TEST_F(DeveloperModeTest, ValidStoredTokenAndSwitchAreActiveButConsoleWaitsForTheSwitch) {
    prefs->setString("dev_unlock_token", token());
    prefs->setBool("developer_mode", true);
    start();
    // The switch reads before the access has loaded: the console stays quiet until it is set again.
    toggle();
    EXPECT_TRUE(active());
    EXPECT_FALSE(lumivexConsoleLogging);
    const DeveloperAccess a = access()->accessOrLocked();
    EXPECT_EQ(a.subject, "Ada");
    EXPECT_EQ(a.expiresAt, Instant::fromSeconds(kModeNow + 3600));
    // Setting a switch that is already on still matters, as this call is what turns the console
    // flag on.
    test::syncWait(toggle()->setEnabled(true));
    EXPECT_TRUE(lumivexConsoleLogging);
}

TEST_F(DeveloperModeTest, RedeemSetEnabledAndClear) {
    start();
    test::syncWait(toggle()->setEnabled(true));
    EXPECT_FALSE(toggle()->state()) << "refused while locked";
    EXPECT_FALSE(prefs->contains("developer_mode"));

    // The tag and the three parts are right, but "x" is a single base64 character and cannot be
    // decoded. A refusal comes back as text and stores nothing.
    EXPECT_EQ(test::syncWait(access()->redeemToken(QStringLiteral("velkaris-dev-v1.x.y"))),
              std::optional<QString>("Invalid base64 in token"));
    EXPECT_FALSE(prefs->contains("dev_unlock_token"));

    const QString t = token();
    // No value means success. The stored token is the trimmed one, without the blanks given here.
    EXPECT_EQ(test::syncWait(access()->redeemToken(QStringLiteral("  ") + t + QStringLiteral("\n"))), std::nullopt);
    EXPECT_EQ(prefs->getString("dev_unlock_token"), t);
    EXPECT_FALSE(active()) << "the switch is not touched by redeeming";

    test::syncWait(toggle()->setEnabled(true));
    EXPECT_TRUE(active());
    EXPECT_TRUE(lumivexConsoleLogging);
    EXPECT_EQ(prefs->getBool("developer_mode"), true);

    // Clearing also turns the switch off. As redeeming leaves the switch alone, a later token does
    // not bring the mode back by itself.
    test::syncWait(access()->clearUnlock());
    EXPECT_FALSE(prefs->contains("dev_unlock_token"));
    EXPECT_EQ(prefs->getBool("developer_mode"), false);
    EXPECT_FALSE(active());
    EXPECT_FALSE(lumivexConsoleLogging);
}

// Not being able to read the keys is kept apart from a bad token: the access state holds an error,
// and redeeming throws instead of returning a reason.
TEST_F(DeveloperModeTest, MissingKeysFileKeepsModeInactiveAndRedeemFails) {
    prefs->setString("dev_unlock_token", token());
    start(dir.file("absent.json"));
    EXPECT_TRUE(access()->state().hasError());
    EXPECT_FALSE(active());
    EXPECT_THROW(test::syncWait(access()->redeemToken(token())), DevUnlockAssetError);
}

TEST_F(DeveloperModeTest, GateShowsScreenOnlyWhileActiveAndLeavesForSettings) {
    prefs->setString("dev_unlock_token", token());
    prefs->setBool("developer_mode", true);
    ProviderContainer& c = start();
    AppRouter router(c);
    RouterView view;
    router.attach(&view);
    view.resize(400, 300);
    view.show();

    router.go(QStringLiteral("/dev/log"));
    test::pumpEvents(20);
    // The route's page is the gate itself, with the screen inside it. ASSERT is needed because the
    // pointer is used right after.
    auto* gate = qobject_cast<DeveloperModeGate*>(router.currentPage());
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->showsScreen());
    EXPECT_EQ(router.location(), "/dev/log");

    // Switched off while open: the screen stays open but empty.
    test::syncWait(toggle()->setEnabled(false));
    // Checked before events are pumped, so the gate must empty itself at once. The later check
    // shows that no redirect was queued either.
    EXPECT_FALSE(gate->showsScreen());
    test::pumpEvents(20);
    EXPECT_EQ(router.location(), "/dev/log");

    // Opened while inactive: empty for one frame, then the settings page.
    router.go(QStringLiteral("/settings/backup-analyze?path=/tmp/a.vbk"));
    EXPECT_EQ(router.location(), "/settings/backup-analyze?path=/tmp/a.vbk");
    test::pumpEvents(20);
    EXPECT_EQ(router.location(), "/settings");
}

} // namespace
} // namespace velkaris
