/*
 * Runs a BundlerClient against a local HTTPS server with a pinned certificate and compares the
 * bytes it sends and the values or exceptions it returns with fixed expectations. A network test
 * builds a client, installs the next reply for "/rpc", then runs the coroutine to its end with
 * syncWait. The server belongs to the single test, so request counts and JSON-RPC ids start
 * afresh, while the certificate is shared by the suite. The last two tests check the helpers that
 * format, hash and complete user operations, and these need no server.
 */
#include "core/blockchain/bundler_client.h"
#include "core/blockchain/bundler_exception.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/user_operations.h"
#include "core/network/network_exceptions.h"
#include "core/network/pinned_http_client.h"

#include "support/https_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;
using test::HttpsTestServer;
using test::syncWait;
using test::TestCertificate;

class BundlerClientTest : public ::testing::Test {
protected:
    // Generated once for the suite. GoogleTest runs this before it constructs the first fixture
    // object, which matters because the server member takes the pointer in its initialiser.
    static void SetUpTestSuite() { cert = new TestCertificate(TestCertificate::generate("bundler")); }
    static void TearDownTestSuite() { delete cert; }

    void SetUp() override { port = server.start(); }
    // Pins the very certificate the server presents, computed from its DER form, so the client's
    // pin check passes and the tests reach the JSON-RPC layer.
    std::unique_ptr<BundlerClient> newClient() {
        return std::make_unique<BundlerClient>(server.urlFor(QStringLiteral("/rpc")),
                                               QStringList{PinnedHttpClient::pinForCertificate(cert->certificate.toDer())});
    }
    // Installs the reply for "/rpc" and replaces the former one, so it has to run before the call
    // it is meant for. The lambda is invoked on the spot; it exists to set the content type on the
    // route before it is handed over.
    void answer(const Json& body, int status = 200) {
        server.route("/rpc", [&] {
            test::TestRoute r = test::TestRoute::page(QByteArray::fromStdString(body.dump()), status);
            r.contentType = "application/json";
            return r;
        }());
    }
    // Turns the outcome into text so that a test can compare the whole message. A call that
    // succeeds yields "no failure", which then shows up as a mismatch instead of passing
    // unnoticed.
    static QString failureOf(QCoro::Task<QString> task) {
        try {
            syncWait(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("no failure");
    }

    static inline TestCertificate* cert = nullptr;
    HttpsTestServer server{cert};
    quint16 port = 0;
};

TEST_F(BundlerClientTest, ErrorObjectsAndStatusesBecomeBundlerExceptions) {
    auto bundler = newClient();
    // Text in "data" is appended to the message in parentheses, without quotes.
    answer(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32500}, {"message", "AA21 didn't pay prefund"}, {"data", "0xdead"}}}});
    EXPECT_EQ(failureOf(bundler->sendUserOperation(Json{{"sender", "0x01"}}, QStringLiteral("0xep"))),
              QStringLiteral("BundlerException: eth_sendUserOperation: AA21 didn't pay prefund (data: 0xdead)"));
    // A null "data" counts as absent, so the message has no "(data: ...)" part.
    answer(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"error", {{"code", -32500}, {"message", "denied"}, {"data", nullptr}}}});
    EXPECT_EQ(failureOf(bundler->sendUserOperation(Json::object(), QStringLiteral("0xep"))),
              QStringLiteral("BundlerException: eth_sendUserOperation: denied"));
    // Without a "message" the whole error object stands in for it as JSON text, and structured
    // "data" is appended as JSON too.
    answer(Json{{"jsonrpc", "2.0"}, {"id", 3}, {"error", {{"code", 1}, {"data", {{"x", 1}}}}}});
    EXPECT_EQ(failureOf(bundler->sendUserOperation(Json::object(), QStringLiteral("0xep"))),
              QStringLiteral("BundlerException: eth_sendUserOperation: {\"code\":1,\"data\":{\"x\":1}} (data: {\"x\":1})"));
    // The result has to be text; a number is refused even though the reply carries no error
    // member.
    answer(Json{{"jsonrpc", "2.0"}, {"id", 4}, {"result", 5}});
    EXPECT_EQ(failureOf(bundler->sendUserOperation(Json::object(), QStringLiteral("0xep"))),
              QStringLiteral("BundlerException: Unexpected sendUserOperation result: 5"));
    // The literal is split before the "e" because a hex escape takes in as many hex digits as
    // follow: "\xdfe" would be read as one escape. The bytes fc and df are not valid UTF-8 here,
    // so decoding them as UTF-8 would change the text.
    test::TestRoute latin1 = test::TestRoute::page("Gr\xfc\xdf" "e", 500);
    latin1.contentType = "text/plain";
    server.route("/rpc", latin1);
    EXPECT_EQ(failureOf(bundler->sendUserOperation(Json::object(), QStringLiteral("0xep"))),
              QStringLiteral("BundlerException: HTTP 500: ") + QString::fromLatin1("Gr\xfc\xdf" "e"))
        << "a body without a character set is Latin-1";

    // Members in the order of the protocol, ids counting from 1 per client.
    ASSERT_EQ(server.requests.size(), 5);
    // The body is compared as text, so the order of the members counts as well as their values.
    EXPECT_EQ(server.requests[0].body,
              R"({"jsonrpc":"2.0","id":1,"method":"eth_sendUserOperation","params":[{"sender":"0x01"},"0xep"]})");
    EXPECT_EQ(server.requests[0].header("content-type"), "application/json");
    // The four calls before this one failed too, yet each used up an id: a failure does not set
    // the counter back.
    EXPECT_TRUE(server.requests[4].body.startsWith(R"({"jsonrpc":"2.0","id":5,)"));
}

TEST_F(BundlerClientTest, GasPricesReceiptsAndEstimatesAreDecoded) {
    auto bundler = newClient();
    // A result that is not an object gives the built-in prices, 30 gwei and 2 gwei, and no
    // exception.
    answer(Json{{"result", "cheap"}});
    BundlerClient::GasPrices prices = syncWait(bundler->getGasPrices());
    EXPECT_EQ(prices.maxFeePerGas, BigInt(30'000'000'000LL));
    EXPECT_EQ(prices.maxPriorityFeePerGas, BigInt(2'000'000'000LL));
    // The "standard" entry is read and "slow" is passed over. Hex text and plain numbers are both
    // accepted: 0x3b9aca00 is 1000000000, and 7 stays 7.
    answer(Json{{"result", {{"slow", {{"maxFeePerGas", "0x1"}}}, {"standard", {{"maxFeePerGas", "0x3b9aca00"}, {"maxPriorityFeePerGas", 7}}}}}});
    prices = syncWait(bundler->getGasPrices());
    EXPECT_EQ(prices.maxFeePerGas, BigInt(1'000'000'000));
    EXPECT_EQ(prices.maxPriorityFeePerGas, BigInt(7));
    // An error object is swallowed here, unlike in sendUserOperation: the caller gets the built-in
    // prices again.
    answer(Json{{"error", {{"message", "down"}}}});
    EXPECT_EQ(syncWait(bundler->getGasPrices()).maxFeePerGas, BigInt(30'000'000'000LL));

    // A null result means that there is no receipt, which is an empty optional and not a failure.
    answer(Json{{"result", nullptr}});
    EXPECT_FALSE(syncWait(bundler->getUserOperationReceipt(QStringLiteral("0xab"))));
    // The transaction hash comes from the nested "receipt" object, the other values from the outer
    // one. The missing reason stays empty.
    answer(Json{{"result", {{"success", "true"}, {"actualGasUsed", "0x10"}, {"receipt", {{"transactionHash", "0xfeed"}}}}}});
    const auto receipt = syncWait(bundler->getUserOperationReceipt(QStringLiteral("0xab")));
    ASSERT_TRUE(receipt);
    EXPECT_FALSE(receipt->success) << "only the boolean true is success";
    EXPECT_EQ(receipt->transactionHash, QStringLiteral("0xfeed"));
    EXPECT_EQ(receipt->actualGasUsed, BigInt(16));
    EXPECT_EQ(receipt->reason, std::nullopt);

    // An unreadable limit such as "zz" becomes 0 and does not fail the estimate, while a paymaster
    // limit that is not in the reply stays empty, so a caller can tell it from zero.
    answer(Json{{"result", {{"callGasLimit", "0x10"}, {"verificationGasLimit", 5}, {"preVerificationGas", "zz"}}}});
    const UserOpGasEstimate estimate = syncWait(bundler->estimateUserOperationGas(Json::object(), "0xep"));
    EXPECT_EQ(estimate.callGasLimit, BigInt(16));
    EXPECT_EQ(estimate.verificationGasLimit, BigInt(5));
    EXPECT_EQ(estimate.preVerificationGas, BigInt(0));
    EXPECT_FALSE(estimate.paymasterVerificationGasLimit);
}

// A bundler that stops answering (silent before the handshake, or after the
// request arrived) fails the call once the request time-out passes, instead of
// keeping its caller waiting for an answer that never comes.
TEST_F(BundlerClientTest, SilentBundlerFailsTheRequestAfterItsTimeout) {
    // Accepts TCP connections but never writes a byte, so the TLS handshake cannot finish.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] { held.append(mute.nextPendingConnection()); });
    test::TestRoute late = test::TestRoute::page(R"({"jsonrpc":"2.0","id":1,"result":{"success":true}})");
    // Longer than both the client's 300 ms and the ten seconds syncWait is given, so a late answer
    // cannot be what ends the wait.
    late.delayMs = 20000;
    server.route("/rpc", late);
    const QString pin = PinnedHttpClient::pinForCertificate(cert->certificate.toDer());
    const QString urls[] = {QStringLiteral("https://127.0.0.1:%1/rpc").arg(mute.serverPort()),
                            server.urlFor(QStringLiteral("/rpc"))};
    for (const QString& url : urls) {
        BundlerClient bundler(url, {pin}, std::chrono::milliseconds(300));
        QString outcome = QStringLiteral("answered");
        try {
            syncWait(bundler.getUserOperationReceipt(QStringLiteral("0xab")), std::chrono::seconds(10));
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        }
        EXPECT_NE(outcome, QStringLiteral("answered")) << url.toStdString();
        // A text naming syncWait would mean that the ten-second guard ended the wait and not the
        // client's own time-out.
        EXPECT_FALSE(outcome.contains(QLatin1String("syncWait"))) << "still waiting: " << url.toStdString();
    }
    // Exactly one connection here and one request below also show that a time-out is not followed
    // by a second attempt.
    EXPECT_EQ(held.size(), 1) << "the silent server was reached";
    EXPECT_EQ(server.requests.size(), 1) << "the late server received the request";
}

TEST_F(BundlerClientTest, PlainHttpBundlerIsRefusedBeforeAnyConnection) {
    // The address carries the port of the running server, so an attempt to connect would be
    // counted there.
    BundlerClient bundler(QStringLiteral("http://127.0.0.1:%1/rpc").arg(port), {});
    try {
        syncWait(bundler.sendUserOperation(Json::object(), QStringLiteral("0xep")));
        ADD_FAILURE() << "an http bundler was used";
    } catch (const TlsPinningException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("https_required"));
    }
    EXPECT_EQ(server.connections, 0);
}

TEST_F(BundlerClientTest, RefusedPreVerificationGasIsRaisedOnceAndSignedAgain) {
    auto bundler = newClient();
    const Json refusal{{"error", {{"message", "preVerificationGas is not enough: got 5, required: 1000"}}}};
    int signatures = 0;
    Json op{{"sender", "0x01"}, {"preVerificationGas", "0x5"}};
    // Called before each send, which makes it the one place where the reply can be switched while
    // the retry runs inside a single coroutine. The first signature is followed by the refusal,
    // the second by a hash.
    auto signer = [&](Json& userOp) {
        ++signatures;
        userOp["signature"] = "0x0" + std::to_string(signatures);
        // Each send after a signature gets the next answer.
        answer(signatures == 1 ? refusal : Json{{"result", "0xhash"}});
    };
    EXPECT_EQ(syncWait(sendUserOperationWithPreVerificationRetry(*bundler, op, "0xep", signer)), "0xhash");
    ASSERT_EQ(server.requests.size(), 2);
    const Json second = Json::parse(server.requests[1].body.toStdString());
    // 0x44c is 1100, which is 100 above the 1000 the refusal asks for. The signature 0x02 below
    // shows that the raised value was signed anew and not sent under the first signature.
    EXPECT_EQ(second["params"][0]["preVerificationGas"], "0x44c");
    EXPECT_EQ(second["params"][0]["signature"], "0x02");

    // A second refusal is final: no third send.
    signatures = 0;
    auto stubborn = [&](Json& userOp) {
        ++signatures;
        userOp["signature"] = "0x00";
        answer(refusal);
    };
    EXPECT_THROW(syncWait(sendUserOperationWithPreVerificationRetry(*bundler, op, "0xep", stubborn)), BundlerException);
    // Two signatures for two sends; the server's total is four because the successful run before
    // it made two requests.
    EXPECT_EQ(signatures, 2);
    EXPECT_EQ(server.requests.size(), 4);

    // A refusal without an amount is passed on at once.
    auto plain = [&](Json& userOp) {
        userOp["signature"] = "0x00";
        answer(Json{{"error", {{"message", "AA25 invalid account nonce"}}}});
    };
    EXPECT_THROW(syncWait(sendUserOperationWithPreVerificationRetry(*bundler, op, "0xep", plain)), BundlerException);
    // One more than the four before: without a readable amount there is nothing to raise, so the
    // operation is sent once.
    EXPECT_EQ(server.requests.size(), 5);
}

TEST(UserOperationsTest, FormatKeepsTheProtocolMembersInOrder) {
    // Members come in mixed order to show that the output order does not follow the input. A
    // paymaster of "0x" counts as none and takes its gas limit out with it, eip7702Auth is
    // dropped, and null or missing numbers become "0x0".
    const Json op{{"eip7702Auth", {{"x", 1}}}, {"paymaster", "0x"}, {"paymasterVerificationGasLimit", 5},
                  {"callGasLimit", 255}, {"sender", "0xabc"}, {"maxFeePerGas", "0x10"}, {"callData", "0x12"},
                  {"preVerificationGas", nullptr}};
    const Json formatted = formatUserOp(op);
    EXPECT_EQ(formatted.dump(),
              R"({"sender":"0xabc","nonce":"0x0","callData":"0x12","callGasLimit":"0xff","verificationGasLimit":"0x0",)"
              R"("preVerificationGas":"0x0","maxFeePerGas":"0x10","maxPriorityFeePerGas":"0x0","signature":"0x"})");

    // A real factory or paymaster brings its companion members along: the missing factoryData
    // becomes "0x" and the missing verification limit "0x0", while given values are kept, with 16
    // written as 0x10.
    const Json full{{"sender", "0xabc"}, {"nonce", 1}, {"factory", "0xf"}, {"paymaster", "0xp"},
                    {"paymasterPostOpGasLimit", 16}, {"paymasterData", "0x01"}, {"signature", "0x99"}};
    const Json withBoth = formatUserOp(full);
    EXPECT_EQ(withBoth["factoryData"], "0x");
    EXPECT_EQ(withBoth["paymasterVerificationGasLimit"], "0x0");
    EXPECT_EQ(withBoth["paymasterPostOpGasLimit"], "0x10");
    EXPECT_EQ(withBoth["paymasterData"], "0x01");
    EXPECT_EQ(withBoth["signature"], "0x99");
    EXPECT_EQ(withBoth["nonce"], "0x1");
}

TEST(UserOperationsTest, FallbackLimitsRetryAndHexRules) {
    Json without{{"callGasLimit", "0x1"}};
    // With false a limit already present is kept and missing ones are filled in; 0x186a0 is
    // 100000. The paymaster limit is written in this mode as well.
    applyFallbackUserOpGasLimits(without, false);
    EXPECT_EQ(without["callGasLimit"], "0x1");
    EXPECT_EQ(without["preVerificationGas"], toHex(100000).toStdString());
    EXPECT_EQ(without["paymasterPostOpGasLimit"], "0x186a0");
    Json with{{"callGasLimit", "0x1"}};
    // With true the same starting value 0x1 gives way to 0xc3500, which is 800000.
    applyFallbackUserOpGasLimits(with, true);
    EXPECT_EQ(with["callGasLimit"], "0xc3500");
    EXPECT_EQ(with["paymasterVerificationGasLimit"], toHex(300000).toStdString());

    EXPECT_EQ(toHex(0), QStringLiteral("0x0"));
    // A shift by 200 bits is 50 hex digits of zeros after the 1, far beyond 64 bits, so the
    // conversion must not pass through a machine integer.
    EXPECT_EQ(toHex(BigInt(1) << 200), QStringLiteral("0x1") + QString(50, '0'));
    // The phrase and the amount have to stand on one line; a line break between them means no
    // amount. Text before the phrase and extra spaces before the number do no harm.
    EXPECT_EQ(requiredPreVerificationGas(QStringLiteral("preVerificationGas is not enough\nrequired: 5")), std::nullopt);
    EXPECT_EQ(requiredPreVerificationGas(QStringLiteral("x preVerificationGas is not enough (required:  42)")), BigInt(42));
    EXPECT_TRUE(isRetryableGasEstimateFailure(QStringLiteral("code -32603")));
    EXPECT_TRUE(isRetryableGasEstimateFailure(QStringLiteral("AA20 account not deployed")));
    EXPECT_FALSE(isRetryableGasEstimateFailure(QStringLiteral("AA21")));

    // No factory and no paymaster: both hash as empty byte strings, which a
    // "0x" factory or paymaster must not change.
    const Json bare{{"sender", "0x" + std::string(40, '1')}, {"nonce", 3}, {"callData", "0x"}};
    Json withEmpty = bare;
    withEmpty["factory"] = "0x";
    withEmpty["paymaster"] = "";
    const QString ep = QStringLiteral("0x0000000071727De22E5E9d8BAf0edAc6f37da032");
    EXPECT_EQ(computeUserOpHash(bare, ep, 1), computeUserOpHash(withEmpty, ep, 1));
    // The chain id goes into the hash, so a signature made for one chain does not fit the same
    // operation on another.
    EXPECT_NE(computeUserOpHash(bare, ep, 1), computeUserOpHash(bare, ep, 2));
    // A sender that is not hex must throw, since a hash over a partly decoded address would be
    // signed without notice.
    Json badSender = bare;
    badSender["sender"] = "0xzz";
    EXPECT_THROW(computeUserOpHash(badSender, ep, 1), HexDecodingException);
}

} // namespace
} // namespace velkaris
