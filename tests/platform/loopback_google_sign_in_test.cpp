// The desktop Google sign-in against a local OAuth server: the browser step
// with PKCE and a loopback answer, the session kept encrypted across a
// restart, refreshing, signing out, and the ways a sign-in fails.

#include "platform/google_sign_in_exception.h"
#include "platform/in_memory_key_store.h"
#include "platform/loopback_google_sign_in.h"
#include "support/oauth_test_server.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace velkaris::test {
namespace {

// Each test gets a fresh server, key store, browser and support folder. Installations are made
// from these shared parts, so what one leaves behind is what the next one finds.
class LoopbackGoogleSignInTest : public ::testing::Test {
protected:
    LoopbackGoogleSignInTest() {
        // The server is started before its addresses are read for the client.
        server.start();
        client.clientId = OAuthTestServer::kClientId;
        client.clientSecret = OAuthTestServer::kClientSecret;
        client.authorizationUrl = QUrl(server.authorizationUrl());
        client.tokenUrl = QUrl(server.tokenUrl());
    }
    // Each call makes a new object over the same keys, folder and browser, which is how a restart
    // is played. The client is taken as it stands at the call, so a test changes its fields first
    // and then asks for an installation.
    std::unique_ptr<LoopbackGoogleSignIn> installation(std::chrono::milliseconds browserLimit = std::chrono::seconds(20)) {
        return std::make_unique<LoopbackGoogleSignIn>(client, keys, support.path(), browser, browserLimit);
    }
    // Asks for an authorisation without involving the user; an empty result means there is no
    // usable session. The restart test checks that the browser stays closed on this path.
    static std::optional<GoogleAuthorization> silent(LoopbackGoogleSignIn& s) {
        return syncWait(s.authorizeScopes(std::nullopt, {QStringLiteral("drive.file")}, false));
    }
    // Turns the outcome into one string to compare. A sign-in that succeeds gives "signed in",
    // which matches none of the expected codes, and leaves lastFailure as it was.
    QString failureCode(LoopbackGoogleSignIn& s) {
        try {
            syncWait(s.authenticate({QStringLiteral("drive.file")}));
        } catch (const GoogleSignInException& e) {
            lastFailure = QString::fromUtf8(e.what());
            return e.code();
        }
        return QStringLiteral("signed in");
    }
    // Joins the bytes of the files at every depth of the support folder, so a test can search for
    // plain text without knowing file names. The keys live in memory and are not part of this.
    QByteArray everythingStored() const {
        QByteArray all;
        QDirIterator it(support.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    OAuthTestServer server;
    GoogleOAuthClient client;
    // Held by the fixture and not by an installation, so the key that opens the stored session
    // outlives a restart.
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<TestBrowser> browser = std::make_shared<TestBrowser>();
    TempDir support;
    QString lastFailure;
};

TEST_F(LoopbackGoogleSignInTest, SignsInWithPkceAndStaysSignedInAcrossARestart) {
    auto first = installation();
    const GoogleAccount account = syncWait(first->authenticate({QStringLiteral("drive.file")}));
    EXPECT_EQ(account.email, OAuthTestServer::kEmail);
    EXPECT_EQ(server.codesExchanged, 1) << server.lastRefusal.toStdString();
    ASSERT_EQ(browser->opened.size(), 1);
    // The address handed to the browser is the request itself, so the PKCE method, scope and
    // redirect can be read from it.
    const QUrlQuery asked(browser->opened[0]);
    EXPECT_EQ(asked.queryItemValue("code_challenge_method"), "S256");
    // Scope and redirect hold addresses of their own, so they are fully decoded before they are
    // compared as plain text.
    EXPECT_TRUE(asked.queryItemValue("scope", QUrl::FullyDecoded).contains("https://www.googleapis.com/auth/drive.file"));
    EXPECT_TRUE(QUrl(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded)).host() == "127.0.0.1");
    const std::optional<GoogleAuthorization> now = silent(*first);
    ASSERT_TRUE(now);
    EXPECT_EQ(server.refreshes, 0) << "a fresh access token is used as it is";
    const QByteArray stored = everythingStored();
    EXPECT_FALSE(stored.contains("refresh-")) << "the refresh token is kept encrypted";
    EXPECT_FALSE(stored.contains(OAuthTestServer::kEmail.toUtf8()));

    // The first installation is destroyed before the second is made, so only the keys and the
    // folder can carry the session over.
    first.reset();
    auto restarted = installation();
    const std::optional<GoogleAuthorization> afterRestart = silent(*restarted);
    ASSERT_TRUE(afterRestart);
    // The restarted installation gets its access token through a refresh, hence one refresh and a
    // token that differs from the earlier one.
    EXPECT_EQ(server.refreshes, 1);
    EXPECT_NE(afterRestart->accessToken, now->accessToken);
    EXPECT_EQ(browser->opened.size(), 1) << "no browser after a restart";
}

TEST_F(LoopbackGoogleSignInTest, AnAccessTokenAboutToRunOutIsRefreshed) {
    // Thirty seconds of life count as about to run out, so each of the two silent calls refreshes
    // and they get different tokens.
    server.expiresInSeconds = 30;
    auto s = installation();
    syncWait(s->authenticate({QStringLiteral("drive.file")}));
    const auto a = silent(*s);
    const auto b = silent(*s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(server.refreshes, 2);
    EXPECT_NE(a->accessToken, b->accessToken);
}

TEST_F(LoopbackGoogleSignInTest, SigningOutOrAWithdrawnGrantEndsTheSession) {
    auto s = installation();
    syncWait(s->authenticate({QStringLiteral("drive.file")}));
    syncWait(s->signOut());
    EXPECT_FALSE(silent(*s));
    // A new installation looks at what is stored, while the line before asks the one that signed
    // out.
    EXPECT_FALSE(silent(*installation())) << "nothing is left for the next start";

    syncWait(s->authenticate({QStringLiteral("drive.file")}));
    // The grant is withdrawn on the server only, so the stored session still looks whole and the
    // refusal comes with the refresh after the restart.
    server.revokeAll();
    server.expiresInSeconds = 0;
    auto restarted = installation();
    EXPECT_FALSE(silent(*restarted)) << "a refused refresh is no authorisation";
    // This third installation finds nothing, which shows that the refusal removed the stored
    // session and not just the one in memory.
    EXPECT_FALSE(silent(*installation())) << "and the refused session is forgotten";
}

TEST_F(LoopbackGoogleSignInTest, FailedSignInsCarryTheirCodes) {
    server.refuseConsent = true;
    EXPECT_EQ(failureCode(*installation()), "canceled");
    // Each switch is put back before the next case, so that every failure has a single cause.
    server.refuseConsent = false;

    browser->follow = false;
    // The browser is opened but does not follow the address, so the short limit ends the wait, and
    // this counts as canceled just like a refused consent.
    EXPECT_EQ(failureCode(*installation(std::chrono::milliseconds(200))), "canceled") << "the browser never answered";
    browser->follow = true;

    client.clientSecret.clear();
    EXPECT_EQ(failureCode(*installation()), "unknown_error");
    // The code is a general one here, so the server's own reason has to survive in the message.
    EXPECT_TRUE(lastFailure.contains("client_secret is missing")) << lastFailure.toStdString();

    // Without a client id the sign-in has a code of its own, and ownClientId() is empty as well.
    client.clientId.clear();
    EXPECT_EQ(failureCode(*installation()), "client_configuration_error");
    EXPECT_FALSE(installation()->ownClientId());
}

// The authorisation server itself, spoken to as a client would: a code is
// exchanged only with the verifier whose S256 hash was its challenge, and a
// code is good for one attempt, so a wrong verifier cannot be followed by
// guesses.
TEST(OAuthTestServerTest, ACodeIsExchangedOnlyWithItsVerifierAndOnlyOnce) {
    OAuthTestServer server;
    server.start();
    QNetworkAccessManager network;
    // The code arrives in the Location header of the 302 answer. Following the redirect would lose
    // that answer and call an address where the test has no listener.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Runs an event loop until the reply ends or ten seconds pass. Without an answer the status
    // attribute is empty and toInt() gives 0, so the caller's comparison fails instead of hanging.
    const auto finished = [](QNetworkReply* reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
        // A reply that has already finished would not send its signal again, and the loop would
        // then run until the timer.
        if (!reply->isFinished())
            loop.exec();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const QString redirect = QStringLiteral("http://127.0.0.1:9/callback");
    // Plays the consent step. The challenge is the SHA-256 hash of the verifier in URL-safe base64
    // without padding: 32 bytes become 43 characters.
    const auto codeFor = [&](const QByteArray& verifier) {
        QUrlQuery asked;
        asked.addQueryItem("client_id", OAuthTestServer::kClientId);
        asked.addQueryItem("redirect_uri", redirect);
        asked.addQueryItem("response_type", "code");
        asked.addQueryItem("code_challenge_method", "S256");
        asked.addQueryItem("code_challenge",
                           QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        asked.addQueryItem("state", "s");
        QUrl url(server.authorizationUrl());
        url.setQuery(asked);
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        EXPECT_EQ(finished(reply.get()), 302);
        return QUrlQuery(QUrl::fromEncoded(reply->rawHeader("Location"))).queryItemValue("code");
    };
    // Sends the second half of the exchange, with the redirect address repeated from the first.
    // The verifier travels in the clear here, and the server compares its hash with the challenge.
    const auto exchange = [&](const QString& code, const QByteArray& verifier) {
        QUrlQuery form;
        form.addQueryItem("grant_type", "authorization_code");
        form.addQueryItem("code", code);
        form.addQueryItem("redirect_uri", redirect);
        form.addQueryItem("client_id", OAuthTestServer::kClientId);
        form.addQueryItem("client_secret", OAuthTestServer::kClientSecret);
        form.addQueryItem("code_verifier", QString::fromLatin1(verifier));
        QNetworkRequest request{QUrl(server.tokenUrl())};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // Fully encoded text is plain ASCII, so turning it into Latin-1 loses nothing.
        const QByteArray body = form.toString(QUrl::FullyEncoded).toLatin1();
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        return finished(reply.get());
    };
    // PKCE allows verifiers of 43 to 128 characters; both have 64, so the wrong one fails for its
    // content and not its length.
    const QByteArray verifier(64, 'v');
    const QByteArray wrong(64, 'w');

    const QString code = codeFor(verifier);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(exchange(code, wrong), 400);
    EXPECT_EQ(server.lastRefusal, "Invalid code verifier.");
    EXPECT_EQ(exchange(code, verifier), 400) << "the code was used up by the failed attempt";
    EXPECT_EQ(server.codesExchanged, 0);

    // A new code is needed, since the first was spent on the wrong verifier.
    EXPECT_EQ(exchange(codeFor(verifier), verifier), 200);
    EXPECT_EQ(server.codesExchanged, 1);
}

} // namespace
} // namespace velkaris::test
