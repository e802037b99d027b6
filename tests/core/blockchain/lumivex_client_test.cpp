/*
 * Replaces the native verification library's behaviour with scripted steps and checks how Lumivex
 * turns them into HTTP requests, results and errors. A call creates a context in the library and
 * then steps through its statuses: "pending" makes the client fetch the listed requests and hand
 * the answers back, while a final status ends the call with a value or an exception. The script
 * can return what the library was given, which lets a test look at both sides. The request
 * time-out and the library path are settings of the process, so tests that change them put them
 * back.
 */
#include "core/blockchain/lumivex.h"
#include "core/blockchain/lumivex_data_request.h"
#include "core/blockchain/lumivex_error.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/method_type.h"
#include "core/blockchain/native_library_error.h"
#include "platform/lumivex_library_path.h"

#include "lumivex_script.h"
#include "support/https_test_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;
using test::LumivexScript;

// The defaults describe the plainest client: sepolia, no provers, no zk proof and no witness keys.
// The library path is taken from the session, so it follows whatever path is set there when the
// client is built.
std::unique_ptr<Lumivex> clientWith(QStringList ethRpcs, QStringList provers = {}, bool zk = false,
                                    std::optional<QString> witness = std::nullopt, std::int64_t chainId = 11155111) {
    Lumivex::Options o;
    o.chainId = chainId;
    o.ethRpcs = std::move(ethRpcs);
    o.provers = std::move(provers);
    o.zkProof = zk;
    o.checkpointWitnessKeys = std::move(witness);
    o.libraryPath = LumivexSession::libraryPath();
    return std::make_unique<Lumivex>(std::move(o));
}

// In place of "$deliveries" the script returns the list of answers the library received, so the
// result of the call shows what was delivered.
Json success(const char* result = "$deliveries") { return Json{{"status", "success"}, {"result", result}}; }

TEST(LumivexLibraryPathTest, FolderOfTheProgramDecidesThePath) {
    // A program name without a folder is taken as lying in the current one, hence the leading
    // "./".
    EXPECT_EQ(lumivexLibraryPathFor(QStringLiteral("velkaris")), QStringLiteral("./../lib/liblumivex.so"));
    EXPECT_EQ(lumivexLibraryPathFor(QStringLiteral("/opt/v/bin/velkaris")),
              QStringLiteral("/opt/v/bin/../lib/liblumivex.so"));
    EXPECT_TRUE(QFile::exists(lumivexLibraryPath()));
}

TEST(LumivexDataRequestTest, FieldsAreReadLeniently) {
    const auto r = LumivexDataRequest::fromJson(Json::parse(R"({"req_ptr": "18446744073709551615"})"));
    // The handle is an unsigned 64-bit value kept in a signed field: 2^64 - 1 becomes -1 with the
    // same bits. The members missing from this text show the defaults.
    EXPECT_EQ(r.requestHandle, -1);
    EXPECT_EQ(r.method, QStringLiteral("get"));
    EXPECT_EQ(r.encoding, QStringLiteral("json"));
    EXPECT_EQ(r.type, QStringLiteral("eth_rpc"));
    EXPECT_FALSE(r.payload.has_value());
    // Text without digits gives 0, and a fraction is cut off and not rounded, so 12.9 gives 12.
    EXPECT_EQ(LumivexDataRequest::fromJson(Json::parse(R"({"req_ptr": "no digits"})")).requestHandle, 0);
    EXPECT_EQ(LumivexDataRequest::fromJson(Json::parse(R"({"req_ptr": 12.9})")).requestHandle, 12);
    // Numbers may come as text, and unreadable text gives 0. Payload text that is not JSON is
    // dropped without an error.
    const auto t = LumivexDataRequest::fromJson(
        Json::parse(R"({"exclude_mask": "3", "delay": "x", "ttl": 60, "payload": "{not json", "chain_id": 1})"));
    EXPECT_EQ(t.excludeMask, 3);
    EXPECT_EQ(t.delayMs, 0);
    EXPECT_EQ(t.ttlSeconds, 60);
    EXPECT_FALSE(t.payload.has_value());
    EXPECT_EQ(LumivexDataRequest::fromJson(Json::parse(R"({"payload": "{\"a\": 1}"})")).payload->at("a"), 1);
    // Payload text that parses but is not an object throws, in contrast to the text above that
    // does not parse at all.
    EXPECT_THROW(LumivexDataRequest::fromJson(Json::parse(R"({"payload": "[1]"})")), std::invalid_argument);
}

TEST(LumivexClientTest, UrlJoinAndServerSelection) {
    // Slashes on both sides of the joint collapse into one, and a missing one is added. An empty
    // path leaves the base as it is, with its final slash.
    EXPECT_EQ(Lumivex::joinUrl(QStringLiteral("https://a/b///"), QStringLiteral("//c/d")),
              QStringLiteral("https://a/b/c/d"));
    EXPECT_EQ(Lumivex::joinUrl(QStringLiteral("https://a/b/"), QString()), QStringLiteral("https://a/b/"));
    EXPECT_EQ(Lumivex::joinUrl(QStringLiteral("https://a"), QStringLiteral("x")), QStringLiteral("https://a/x"));
    LumivexScript script;
    // The chain's own endpoints: "c" serves checkpointz requests and "b" the beacon API. The RPC
    // server "e" comes from the client's options instead.
    LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{
        {7, {{QStringLiteral("c")}, {QStringLiteral("b")}, {}, {}}}});
    const auto client = clientWith({QStringLiteral("e")}, {}, false, std::nullopt, 7);
    EXPECT_EQ(client->selectServers(QStringLiteral("beacon_api")), QStringList{QStringLiteral("b")});
    // The beacon server follows as a second choice after the checkpoint server. A prover request
    // has no such substitute, and an unknown type goes to the RPC servers.
    EXPECT_EQ(client->selectServers(QStringLiteral("checkpointz")), QStringList({QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_TRUE(client->selectServers(QStringLiteral("prover")).isEmpty());
    EXPECT_EQ(client->selectServers(QStringLiteral("anything")), QStringList{QStringLiteral("e")});
    // Milliseconds are cut to seconds, then 120 is taken off. 60000 gives 60, which would go below
    // zero, so the result is held at 0; 1000999 gives 1000 and so 880.
    EXPECT_EQ(Lumivex::minLatestBlockTs(60000), 0U);
    EXPECT_EQ(Lumivex::minLatestBlockTs(1000999), 880U);
}

TEST(LumivexClientTest, PendingRequestsAreServedTogetherAndTheirAnswersDelivered) {
    LumivexScript script;
    // Stands first in the server list, so it has index 0. The exclude_mask of 1 has bit 0 set and
    // must keep requests away from it.
    test::HttpsTestServer skipped;
    skipped.start();
    test::HttpsTestServer server;
    server.start();
    server.route("/base/x/y", test::TestRoute::page("{\"answer\":1}"));
    server.route("/base/", test::TestRoute::page(""));
    // The delay makes this answer finish after the others, which the check on the order of
    // delivery needs.
    server.route("/base/slow", [] {
        auto r = test::TestRoute::page("late");
        r.delayMs = 150;
        return r;
    }());
    // The first step mixes four requests with an entry that is not an object, which must be
    // ignored. The second is pending with nothing to fetch, and the client has to go on to the
    // next step instead of stopping or failing.
    script.play(Json::array({LumivexScript::steps(Json::array({
        Json{{"status", "pending"},
             {"requests",
              Json::array({
                  Json{{"req_ptr", "$ptr"}, {"url", "//x/y"}, {"method", "post"}, {"exclude_mask", 1},
                       {"payload", Json{{"q", 1}}}, {"ttl", 60}},
                  Json{{"req_ptr", "$ptr_text"}, {"url", ""}, {"exclude_mask", "1"}, {"encoding", "ssz"}},
                  Json{{"req_ptr", "$ptr"}, {"url", "slow"}, {"method", "patch"}, {"exclude_mask", 1}},
                  Json{{"req_ptr", "$ptr"}, {"url", "none"}, {"type", "prover"}},
                  "not an object",
              })}},
        Json{{"status", "pending"}},
        success(),
    }))}));
    const auto client = clientWith({skipped.urlFor(QStringLiteral("/")), server.urlFor(QStringLiteral("/base/"))});
    const Json delivered = test::syncWait(client->rpc(QStringLiteral("eth_call"), Json::array()));

    EXPECT_EQ(skipped.requests.size(), 0);
    ASSERT_EQ(delivered.size(), 4U) << delivered.dump();
    // Answers arrive in order of completion, so they are looked up by request number and not by
    // position.
    std::map<int, Json> byRequest;
    for (const Json& d : delivered) byRequest[d["request"].get<int>()] = d;
    EXPECT_EQ(byRequest[0]["body"], "{\"answer\":1}");
    // The index counts within the full server list, including the excluded server, so the library
    // can name this node in a later mask.
    EXPECT_EQ(byRequest[0]["nodeIndex"], 1);
    // An empty body reaches the library as length 0 and no buffer at all.
    EXPECT_EQ(byRequest[1]["length"], 0);
    EXPECT_EQ(byRequest[1]["dataWasNull"], true);
    EXPECT_EQ(byRequest[2]["body"], "late");
    EXPECT_EQ(byRequest[3]["kind"], "error");
    // A request type without servers is reported to the library as the answer to that request; the
    // call itself goes on and succeeds.
    EXPECT_NE(byRequest[3]["error"].get<std::string>().find("No servers configured for request type prover"),
              std::string::npos);
    // The slow answer came in last: answers are delivered as they complete.
    EXPECT_EQ(delivered.back()["request"], 2);

    // Three and not four, as the prover request never left the client. They may arrive in any
    // order, so the loop tells them apart by path.
    ASSERT_EQ(server.requests.size(), 3);
    for (const test::ReceivedRequest& r : server.requests) {
        if (r.path == "/base/x/y") {
            // The payload becomes the JSON body and sets the content type, and the ttl of 60
            // becomes the max-age.
            EXPECT_EQ(r.method, QByteArray("POST"));
            EXPECT_EQ(r.body, QByteArray("{\"q\":1}"));
            EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json"));
            EXPECT_EQ(r.header("Cache-Control"), QByteArray("max-age=60"));
            EXPECT_EQ(r.header("Accept"), QByteArray("application/json"));
        } else if (r.path == "/base/") {
            // An empty url addresses the base itself, the method defaults to GET, and "ssz" asks
            // for binary data. With no payload there is no content type.
            EXPECT_EQ(r.method, QByteArray("GET"));
            EXPECT_EQ(r.header("Accept"), QByteArray("application/octet-stream"));
            EXPECT_TRUE(r.header("Content-Type").isEmpty());
        } else {
            EXPECT_EQ(r.path, QByteArray("/base/slow"));
            // "patch" is not a method the client passes on; it goes out as POST.
            EXPECT_EQ(r.method, QByteArray("POST"));
        }
    }
}

TEST(LumivexClientTest, ContextReceivesTheClientsSettings) {
    LumivexScript script;
    script.play(Json::array({LumivexScript::steps(Json::array({success("$context")}))}));
    // The temporary client lives until the end of this full expression, so it outlasts the
    // coroutine that syncWait runs on it.
    const Json plain = test::syncWait(clientWith({}, {}, false, QString())->rpc(QStringLiteral("eth_getCode"),
                                                                              Json::array({"0x1", "latest"})));
    EXPECT_EQ(plain["method"], "eth_getCode");
    EXPECT_EQ(plain["params"], Json::array({"0x1", "latest"}));
    EXPECT_EQ(plain["chainId"], 11155111);
    EXPECT_EQ(plain["flags"], 0);
    EXPECT_EQ(plain["reserved"], 0);
    EXPECT_EQ(plain["proverMode"], 0);
    // An empty witness-key text never reaches the library.
    EXPECT_TRUE(plain["witnessKeys"].is_null());
    const auto now = QDateTime::currentSecsSinceEpoch();
    // The clock is read after the call, so the two values may differ by a moment; the tolerance of
    // two seconds covers that.
    EXPECT_NEAR(plain["minLatestBlockTs"].get<double>(), static_cast<double>(now - 120), 2.0);

    // The steps set above serve this second context as well. Provers and the zk option are
    // switched on together, which sets the flags to 128 and the prover mode to 1.
    const Json proven = test::syncWait(clientWith({}, {QStringLiteral("https://p.invalid")}, true, QStringLiteral("k1,k2"))
                                           ->rpc(QStringLiteral("eth_call"), Json::array()));
    EXPECT_EQ(proven["flags"], 128);
    EXPECT_EQ(proven["proverMode"], 1);
    EXPECT_EQ(proven["witnessKeys"], "k1,k2");
}

TEST(LumivexClientTest, FinalStatusesBecomeResultsOrErrors) {
    LumivexScript script;
    struct Case {
        const char* name;
        Json step;
        std::function<void(std::exception_ptr)> check;
    };
    // Builds a check for a plain client error with the given text. The handler for reverts stands
    // first so that a revert is reported as wrong even if it would also match the second handler.
    // Another exception type passes through and fails the test.
    const auto lumivexMessage = [](const char* text) {
        return [text](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const RevertError&) {
                ADD_FAILURE() << "a revert";
            } catch (const LumivexError& err) {
                EXPECT_EQ(err.message(), QString::fromLatin1(text));
            }
        };
    };
    const std::vector<Case> cases = {
        {"revert without data", Json{{"status", "revert"}},
         [](std::exception_ptr e) {
             try {
                 std::rethrow_exception(e);
             } catch (const RevertError& r) {
                 // A revert without details still carries usable values: "0x" as its data and a
                 // standard message.
                 EXPECT_EQ(r.data(), QStringLiteral("0x"));
                 EXPECT_EQ(r.message(), QStringLiteral("execution reverted"));
             }
         }},
        {"error without text", Json{{"status", "error"}}, lumivexMessage("Unknown RPC error")},
        {"error with text", Json{{"status", "error"}, {"error", "boom"}}, lumivexMessage("boom")},
        {"unknown status", Json{{"status", "later"}}, lumivexMessage("Unknown RPC status: later")},
        {"status is not JSON", Json("not json"),
         [](std::exception_ptr e) {
             // Text that cannot be decoded surfaces as the decoder's own exception, and the first
             // handler makes sure that it was not wrapped.
             try {
                 std::rethrow_exception(e);
             } catch (const LumivexError&) {
                 ADD_FAILURE() << "a decoding failure is no client error";
             } catch (const std::exception&) {
             }
         }},
        {"payload text that is not an object", Json{{"status", "pending"}, {"requests", Json::array({Json{{"payload", "[1]"}}})}},
         [](std::exception_ptr e) {
             // The request parser's exception leaves the call unchanged instead of being delivered
             // to the library as a failed request. Other types escape from here and fail the test.
             try {
                 std::rethrow_exception(e);
             } catch (const std::invalid_argument&) {
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.play(Json::array({LumivexScript::steps(Json::array({c.step}))}));
        std::exception_ptr failure;
        try {
            test::syncWait(clientWith({})->rpc(QStringLiteral("eth_call"), Json::array()));
        } catch (...) {
            // Kept as an exception_ptr so that its exact type survives until the check rethrows
            // it.
            failure = std::current_exception();
        }
        // Has to stop the test here: rethrowing a null exception_ptr is undefined behaviour.
        ASSERT_TRUE(failure);
        c.check(failure);
    }

    // The library gives no context, so the call fails before its first step, and the message names
    // the method.
    script.play(Json::array({Json{{"refuse", true}}}));
    try {
        test::syncWait(clientWith({})->rpc(QStringLiteral("eth_call"), Json::array()));
        ADD_FAILURE() << "no failure";
    } catch (const LumivexError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to create RPC context for eth_call"));
    }
}

TEST(LumivexClientTest, ServerThatDoesNotAnswerInTimeCountsAsFailed) {
    LumivexScript script;
    test::HttpsTestServer server;
    server.start();
    server.route("/slow", [] {
        auto r = test::TestRoute::page("late");
        r.delayMs = 3000;
        return r;
    }());
    // The time-out is shared by the process. It is put back right after the call and before the
    // assertions, because a failed ASSERT returns from the test at once.
    const auto before = Lumivex::requestTimeout();
    Lumivex::setRequestTimeout(std::chrono::milliseconds(200));
    script.play(Json::array({LumivexScript::steps(Json::array({
        Json{{"status", "pending"}, {"requests", Json::array({Json{{"url", "slow"}}})}},
        success(),
    }))}));
    const Json delivered =
        test::syncWait(clientWith({server.urlFor(QStringLiteral("/"))})->rpc(QStringLiteral("eth_call"), Json::array()));
    Lumivex::setRequestTimeout(before);
    ASSERT_EQ(delivered.size(), 1U);
    // The time-out reaches the library as an error answer, after which the script goes on to
    // success; the call itself does not throw.
    EXPECT_EQ(delivered[0]["kind"], "error");
    EXPECT_EQ(delivered[0]["error"], "HTTPError: All servers failed for slow");
}

TEST(LumivexClientTest, MethodSupportCodesMapToTypes) {
    LumivexScript script;
    // The table gives codes for three methods. 1 maps to proofable, while -1 and 5 both become
    // undefined, so an unexpected code does not turn into an invalid enum value. The last two
    // methods checked are not in the table and get their codes from elsewhere.
    script.play(Json::array({LumivexScript::steps(Json::array({success()}))}),
                Json{{"eth_call", 5}, {"eth_getCode", -1}, {"eth_getBalance", 1}});
    const auto client = clientWith({});
    const auto type = [&](const char* m) { return methodTypeFromValue(client->native().getMethodSupport(1, m)); };
    EXPECT_EQ(type("eth_call"), MethodType::undefined);
    EXPECT_EQ(type("eth_getCode"), MethodType::undefined);
    EXPECT_EQ(type("eth_getBalance"), MethodType::proofable);
    EXPECT_EQ(type("eth_chainId"), MethodType::local);
    EXPECT_EQ(type("eth_sendRawTransaction"), MethodType::notSupported);
}

TEST(LumivexClientTest, MissingLibraryOrExportFailsTheCallClearly) {
    LumivexScript script;
    script.play(Json::array({LumivexScript::steps(Json::array({success("1")}))}));
    ProofChainProfile profile = ProofChainProfile::defaults(ProofChainId::sepolia);
    // Runs the call through withLumivexForChain afresh each time, so a changed library path takes
    // effect on the next use.
    const auto call = [&] {
        return withLumivexForChain<Json>(profile, [](Lumivex& c) { return c.rpc(QStringLiteral("eth_call"), Json::array()); });
    };
    LumivexSession::setLibraryPath(QStringLiteral("/nonexistent/liblumivex.so"));
    try {
        test::syncWait(call());
        ADD_FAILURE() << "no failure";
    } catch (const NativeLibraryError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("cannot open the verification library")));
    }
    // This library can be opened but does not have the functions the client needs; the message has
    // to name the missing export.
    LumivexSession::setLibraryPath(lumivexCLibraryPath());
    try {
        test::syncWait(call());
        ADD_FAILURE() << "no failure";
    } catch (const NativeLibraryError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("lacks the export lvx_create_prover_ctx")));
    }
    // Drops the override. That the same call now succeeds shows that the two failures left nothing
    // behind that would block a later attempt.
    LumivexSession::setLibraryPath(std::nullopt);
    EXPECT_EQ(test::syncWait(call()), "1");
}

} // namespace
} // namespace velkaris
