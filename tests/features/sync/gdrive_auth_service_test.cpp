// Drive's sign-in service: the OAuth configuration it reads, the codes it
// fails with, the set-up failure classifiers, and the whole way from a
// browser sign-in on the local OAuth server to the Drive folder on the local
// Drive server.

#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_oauth_config.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "features/sync/data/gdrive_setup_errors.h"
#include "features/sync/data/platform_gdrive_auth_service.h"
#include "platform/google_sign_in_exception.h"
#include "platform/in_memory_key_store.h"
#include "platform/loopback_google_sign_in.h"
#include "support/drive_test_server.h"
#include "support/oauth_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Tests Drive sign-in from its smallest parts up to the whole chain. The configuration parser and
// the error classifiers are fed literal text. The service is then built from a sign-in object, a
// function that loads the configuration and an API root, first with a scripted sign-in that shows
// which code each missing piece leads to, then with the loopback sign-in against local OAuth and
// Drive servers. In that last test the access token travels from the OAuth server through the
// service to the Drive transport, and a second service built on the same key store plays the
// restarted program.
TEST(GDriveOAuthConfigTest, ReadsTheIdentifiersAsThePackagedFileHoldsThem) {
    struct Case {
        const char* json;
        const char* web;
        const char* apple;
        bool configured;
    };
    // An empty WEB_CLIENT_ID gives way to the nested client_id, whose outer spaces are trimmed.
    // Numbers and booleans count as absent. The iOS identifier wins over the macOS one, which is
    // used when it stands alone. Where no configuration is expected, the two identifier columns
    // are not compared.
    const Case cases[] = {
        {R"({"WEB_CLIENT_ID": "", "web": {"client_id": "  w.apps  "}})", "w.apps", "", true},
        {R"({"WEB_CLIENT_ID": 12, "IOS_CLIENT_ID": 34, "MACOS_CLIENT_ID": true})", "", "", false},
        {R"({"IOS_CLIENT_ID": " ios ", "MACOS_CLIENT_ID": "mac"})", "", "ios", true},
        {R"({"MACOS_CLIENT_ID": "mac"})", "", "mac", true},
        {R"(["not", "an", "object"])", "", "", false},
        {R"({"DESKTOP_CLIENT_ID": "only the desktop platform reads this"})", "", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<GDriveOAuthConfig> config = GDriveOAuthConfig::fromJson(c.json);
        EXPECT_EQ(config.has_value(), c.configured);
        if (config) {
            EXPECT_EQ(config->webClientId(), c.web);
            EXPECT_EQ(config->appleClientId(), c.apple);
        }
    }
    // The root comes back with a closing slash, and an object that names no root yields the public
    // Google address.
    EXPECT_EQ(GDriveOAuthConfig::apiRootFromJson(R"({"DRIVE_API_ROOT": "http://127.0.0.1:9"})"),
              QUrl("http://127.0.0.1:9/"));
    EXPECT_EQ(GDriveOAuthConfig::apiRootFromJson("{}"), QUrl("https://www.googleapis.com/"));
    // Unlike the lines above, this depends on the file packaged with the build: putting
    // identifiers into it makes this expectation fail.
    EXPECT_FALSE(initGDriveOAuthConfig()) << "the packaged file holds no identifiers";
}

TEST(GDriveSetupErrorsTest, RecogniseTheirMarkersInAnyLetterCase) {
    // The secret's name alone is not enough, as the next line shows: the message must also say
    // that it is missing.
    EXPECT_TRUE(isGDriveClientSecretError(std::runtime_error("invalid_request: Client_Secret is missing.")));
    EXPECT_FALSE(isGDriveClientSecretError(std::runtime_error("client_secret is wrong")));
    EXPECT_TRUE(isGDriveAppleSetupError(std::runtime_error("No active configuration. Make sure GIDClientID is set")));
    EXPECT_TRUE(isGDriveAppleSetupError(std::runtime_error("missing GIDClientID")));
    EXPECT_TRUE(isGDriveKeychainError(std::runtime_error("PlatformException(KeychainError, -34018)")));
    EXPECT_TRUE(isGDriveKeychainError(std::runtime_error("a keychain error occurred")));
    // The bare word does not count: the two messages accepted above also speak of an error.
    EXPECT_FALSE(isGDriveKeychainError(std::runtime_error("keychain")));
    // The second argument is the description, and it is the text searched for the markers.
    EXPECT_TRUE(isGDriveConsoleSetupError(GoogleSignInException("unknown_error", "Check the Developer Console")));
    EXPECT_TRUE(isGDriveConsoleSetupError(GoogleSignInException("unknown_error", "ApiException: 28444")));
    EXPECT_TRUE(isGDriveConsoleSetupError(GoogleSignInException("unknown_error", "DEVELOPER_ERROR")));
    // The code is no description: without one the answer is false.
    EXPECT_FALSE(isGDriveConsoleSetupError(GoogleSignInException("developer_error")));
}

// A platform sign-in that does what it is told and counts its calls.
class ScriptedSignIn : public GoogleSignIn {
public:
    std::optional<QString> own;
    // Stays empty until initialize is called, then holds the last id passed, which shows the
    // identifier the service chose.
    std::optional<QString> initializedWith;
    // Left empty, it plays a user for whom no authorisation can be had without asking.
    std::optional<GoogleAuthorization> silentAnswer;
    int signOuts = 0;
    std::optional<QString> ownClientId() const override { return own; }
    void initialize(const QString& id) override { initializedWith = id; }
    QCoro::Task<GoogleAccount> authenticate(QStringList) override { co_return GoogleAccount{"ada@example.test"}; }
    QCoro::Task<std::optional<GoogleAuthorization>> authorizeScopes(std::optional<GoogleAccount>, QStringList,
                                                                    bool interactive) override {
        // Interactive requests are granted with a fixed token; silent ones get whatever the test
        // has put in silentAnswer.
        if (interactive)
            co_return GoogleAuthorization{"token"};
        co_return silentAnswer;
    }
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_return;
    }
};

// Turns the outcome into text that can be compared. Only GDriveAuthException is caught, so any
// other exception reaches the test and fails it. It takes text tasks only, which is why driveApi
// is checked with a try block of its own.
QString codeOf(QCoro::Task<QString> task) {
    try {
        syncWait(std::move(task));
    } catch (const GDriveAuthException& e) {
        return e.code();
    }
    return "no failure";
}

TEST(PlatformGDriveAuthServiceTest, FailsWithTheCodeOfWhatIsMissing) {
    const auto service = [](std::shared_ptr<ScriptedSignIn> signIn, const char* json) {
        // The text is copied and captured by value because the loader can run after this lambda
        // has returned.
        const QByteArray text(json);
        return std::make_shared<PlatformGDriveAuthService>(
            signIn, [text] { return GDriveOAuthConfig::fromJson(text); }, QUrl("http://127.0.0.1:9/"));
    };
    auto none = std::make_shared<ScriptedSignIn>();
    auto unconfigured = service(none, "{}");
    syncWait(unconfigured->signOut());
    EXPECT_EQ(none->signOuts, 0) << "signing out before anything else signs out of nothing";
    EXPECT_EQ(codeOf(unconfigured->signIn()), "not_configured");
    // Asking for a session answers false without a configuration, while asking for the API throws.
    EXPECT_FALSE(syncWait(unconfigured->hasUsableSession()));
    EXPECT_THROW(syncWait(unconfigured->driveApi()), GDriveAuthException);

    // A web identifier alone counts as configured, yet signing in still fails here, as there is
    // neither an Apple identifier nor a client of the platform's own.
    auto webOnly = service(std::make_shared<ScriptedSignIn>(), R"({"WEB_CLIENT_ID": "w"})");
    EXPECT_TRUE(webOnly->isConfigured());
    EXPECT_EQ(codeOf(webOnly->signIn()), "apple_client_missing");

    auto apple = std::make_shared<ScriptedSignIn>();
    auto both = service(apple, R"({"IOS_CLIENT_ID": "ios", "MACOS_CLIENT_ID": "mac"})");
    EXPECT_EQ(codeOf(both->signIn()), "no failure");
    EXPECT_EQ(apple->initializedWith, "ios");
    // The interactive sign-in just before does not help: driveApi depends on the silent answer,
    // which is still empty.
    try {
        syncWait(both->driveApi());
        FAIL();
    } catch (const GDriveAuthException& e) {
        EXPECT_EQ(e.code(), "not_signed_in") << "no silent authorisation";
    }
    // The same service now succeeds, so the earlier failure was not remembered.
    apple->silentAnswer = GoogleAuthorization{"silent"};
    EXPECT_EQ(syncWait(both->driveApi()).accessToken, "silent");
    syncWait(both->signOut());
    // Once the service has been used, signing out does reach the platform, unlike the first case
    // above.
    EXPECT_EQ(apple->signOuts, 1);

    auto desktop = std::make_shared<ScriptedSignIn>();
    desktop->own = "desktop.apps";
    auto own = service(desktop, "{}");
    EXPECT_TRUE(own->isConfigured()) << "a platform client of its own configures Drive";
    EXPECT_EQ(codeOf(own->signIn()), "no failure");
    EXPECT_EQ(desktop->initializedWith, "desktop.apps");
}

TEST(PlatformGDriveAuthServiceTest, SignsInInTheBrowserAndReachesDrive) {
    OAuthTestServer oauth;
    oauth.start();
    // The OAuth server must hand out the token that the Drive server accepts; otherwise sign-in
    // would succeed and the Drive requests would be refused.
    oauth.nextAccessToken = DriveTestServer::kToken;
    DriveTestServer drive;
    drive.start();
    GoogleOAuthClient client;
    client.clientId = OAuthTestServer::kClientId;
    client.clientSecret = OAuthTestServer::kClientSecret;
    client.authorizationUrl = QUrl(oauth.authorizationUrl());
    client.tokenUrl = QUrl(oauth.tokenUrl());
    // Declared outside makeService, so the key store and the support folder outlive a single
    // service and can carry the session over to the next one.
    auto keys = std::make_shared<InMemoryKeyStore>();
    TempDir support;
    // Each call builds a new sign-in, browser and service. The loader returns no configuration, so
    // the client identifier has to come from the loopback sign-in itself.
    const auto makeService = [&] {
        auto signIn = std::make_shared<LoopbackGoogleSignIn>(client, keys, support.path(),
                                                             std::make_shared<TestBrowser>());
        return std::make_shared<PlatformGDriveAuthService>(
            signIn, [] { return std::optional<GDriveOAuthConfig>(); }, QUrl(drive.apiRoot()));
    };
    auto service = makeService();
    EXPECT_FALSE(syncWait(service->hasUsableSession()));
    EXPECT_EQ(syncWait(service->signIn()), OAuthTestServer::kEmail);
    GDriveRestSyncTransport transport(service);
    // No folder id is known yet and the server starts without a folder, so this one has to be
    // made.
    const QString folder = syncWait(transport.ensureSyncFolderId(std::nullopt));
    EXPECT_FALSE(folder.isEmpty());

    // After a restart: no browser, the stored session answers.
    auto restarted = makeService();
    EXPECT_TRUE(syncWait(restarted->hasUsableSession()));
    GDriveRestSyncTransport again(restarted);
    EXPECT_EQ(syncWait(again.ensureSyncFolderId(folder)), folder);
    syncWait(restarted->signOut());
    EXPECT_FALSE(syncWait(restarted->hasUsableSession()));
    // The transport was built before the sign-out and must not go on working with a token from
    // earlier.
    EXPECT_THROW(syncWait(again.listDeltas(folder)), GDriveAuthException);
}

} // namespace
} // namespace velkaris::test
