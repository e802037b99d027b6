/*
 * Runs calls through withLumivexForChain against scripted answers and checks what the session does
 * around them: retrying stale answers, keeping or dropping the cached client, queueing callers and
 * cutting off a call that hangs. A fixture test writes a script with play, drives the coroutines
 * with test::syncWait, then inspects cachedClient, the recorded pauses and the lines in
 * AppLogBuffer::lumivex(). Session, timing, log buffer and default chains are shared by the whole
 * process, so a test has to start from a reset state and put back what it changes. The last two
 * tests cover log levels with redaction, and how endpoint lists are merged.
 */
#include "core/blockchain/lumivex_error.h"
#include "core/blockchain/lumivex_session.h"
#include "core/debug/app_log_buffer.h"

#include "lumivex_script.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;
using test::LumivexScript;

// Builds one step of a scripted call: status("success", "result", "done") gives
// {"status":"success","result":"done"}. The value is read only when a member is named, and must
// then be non-null because it becomes a JSON string.
Json status(const char* kind, const char* member = nullptr, const char* value = nullptr) {
    Json s{{"status", kind}};
    if (member != nullptr) s[member] = value;
    return s;
}

// Chain 100 starts from the gnosis defaults and any other id from sepolia's, after which the id is
// overwritten. Both endpoints are loopback addresses, so no public node is configured.
ProofChainProfile profileFor(std::int64_t chainId, const QString& rpc = QStringLiteral("http://127.0.0.1:9/rpc")) {
    ProofChainProfile p = ProofChainProfile::defaults(chainId == 100 ? ProofChainId::gnosis : ProofChainId::sepolia);
    p.chainId = chainId;
    p.rpcUrl = rpc;
    p.proverServices = {QStringLiteral("http://127.0.0.1:9/prover")};
    return p;
}

// Hands back the raw JSON of the rpc, so a test can compare it directly with the "result" value it
// scripted.
QCoro::Task<Json> callOn(const ProofChainProfile& profile) {
    return withLumivexForChain<Json>(profile,
                                     [](Lumivex& c) { return c.rpc(QStringLiteral("eth_call"), Json::array()); });
}

// The index counts from the last clear of the buffer, so 0 gives everything logged since SetUp. An
// index past the end gives an empty list.
std::vector<QString> logLinesSince(std::size_t from) {
    std::vector<QString> out;
    const auto entries = AppLogBuffer::lumivex().entries();
    for (std::size_t i = from; i < entries.size(); ++i) out.push_back(entries[i].line);
    return out;
}

bool anyLine(const std::vector<QString>& lines, const QString& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l == text; });
}

// The script member is built before SetUp runs, so the session is reset before the timing is
// replaced. Its destructor later clears that timing, which matters because the sleep function
// holds a pointer to this fixture.
class LumivexSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogBuffer::lumivex().clear();
        LumivexSession::Timing t;
        // Records the requested pause and finishes at once, so retry tests can check the delays
        // without waiting for them.
        t.sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<> {
            pauses.push_back(d);
            co_return;
        };
        LumivexSession::setTiming(t);
    }
    LumivexScript script;
    std::vector<std::chrono::milliseconds> pauses;
};

TEST_F(LumivexSessionTest, StaleLatestBlockIsRetriedTwiceThreeSecondsApart) {
    const Json stale = status("error", "error", "proof for latest too old");
    // One scripted entry has to serve the first attempt and both retries, which is why two pauses
    // are expected before the error comes out.
    script.play(Json::array({LumivexScript::steps(Json::array({stale}))}));
    try {
        test::syncWait(callOn(profileFor(11155111)));
        ADD_FAILURE() << "no failure";
    } catch (const LumivexError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("proof for latest too old"));
    }
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3), std::chrono::seconds(3)}));
    const auto lines = logLinesSince(0);
    EXPECT_TRUE(anyLine(lines, QStringLiteral("[Lumivex] INF chain=11155111 stale latest proof – retry 1/2")));
    EXPECT_TRUE(anyLine(lines, QStringLiteral("[Lumivex] INF chain=11155111 stale latest proof – retry 2/2")));
    EXPECT_TRUE(anyLine(lines, QStringLiteral("[Lumivex] WRN chain=11155111 LumivexError – resetting session: "
                                              "LumivexError: proof for latest too old")));
    EXPECT_TRUE(anyLine(lines, QStringLiteral("[Lumivex] INF chain=11155111 rpc: method=eth_call proverMode=1 "
                                              "chainId=11155111")));
    // Once the retries are used up, the stale answer counts as a client error like any other, and
    // the cached client is dropped.
    EXPECT_EQ(LumivexSession::cachedClient(), nullptr);

    // A stale answer whose retry succeeds gives the retry's result.
    pauses.clear();
    // The wording differs from the first stale message but must start a retry too. Since the
    // pauses were cleared, a count of one shows that the second entry ended the retrying.
    script.play(Json::array({LumivexScript::steps(Json::array({status("error", "error", "cannot verify freshness of latest block")})),
                             LumivexScript::steps(Json::array({status("success", "result", "second")}))}));
    EXPECT_EQ(test::syncWait(callOn(profileFor(11155111))), "second");
    EXPECT_EQ(pauses.size(), 1U);
}

TEST_F(LumivexSessionTest, RevertsAndCallerErrorsKeepTheSessionClientErrorsDropIt) {
    script.play(Json::array({LumivexScript::steps(Json::array({status("revert", "data", "0x08c379a0")}))}));
    EXPECT_THROW(test::syncWait(callOn(profileFor(11155111))), RevertError);
    // A revert is an answer from the chain, not a broken client, so the next call must find this
    // same client in the cache.
    const auto first = LumivexSession::cachedClient();
    ASSERT_NE(first, nullptr);
    EXPECT_THROW(test::syncWait(callOn(profileFor(11155111))), RevertError);
    EXPECT_EQ(LumivexSession::cachedClient(), first);

    EXPECT_THROW(test::syncWait(withLumivexForChain<int>(profileFor(11155111),
                                                         [](Lumivex&) -> QCoro::Task<int> {
                                                             // The co_return after the throw is never reached,
                                                             // but it makes the lambda a coroutine, so the
                                                             // exception travels through the awaited task instead
                                                             // of leaving the call itself.
                                                             throw std::runtime_error("caller's own");
                                                             co_return 0;
                                                         })),
                 std::runtime_error);
    EXPECT_EQ(LumivexSession::cachedClient(), first);
    // Neither the reverts nor the caller's own exception may lead to a retry.
    EXPECT_TRUE(pauses.empty());

    script.play(Json::array({LumivexScript::steps(Json::array({status("error", "error", "bad")}))}));
    EXPECT_THROW(test::syncWait(callOn(profileFor(11155111))), LumivexError);
    EXPECT_EQ(LumivexSession::cachedClient(), nullptr);
}

TEST_F(LumivexSessionTest, CallsRunOneAfterAnotherAndChainsAlternateClients) {
    // The pending step makes a call wait in the middle, so calls that were not queued would have a
    // chance to interleave.
    script.play(Json::array({LumivexScript::steps(Json::array({
        Json{{"status", "pending"}, {"requests", Json::array({Json{{"url", "x"}, {"delay", 50}}})}},
        status("success", "result", "done"),
    }))}));
    std::vector<int> order;
    // The inner lambda is a temporary of the co_await expression, so its captures stay alive in
    // this coroutine's frame until the call has ended.
    const auto queued = [&](std::int64_t chain, int tag) -> QCoro::Task<> {
        co_await withLumivexForChain<void>(profileFor(chain), [&order, tag](Lumivex& c) -> QCoro::Task<> {
            order.push_back(tag);
            co_await c.rpc(QStringLiteral("eth_call"), Json::array());
            order.push_back(-tag);
        });
    };
    const auto all = [&]() -> QCoro::Task<> {
        // QCoro tasks start when they are created, so all three calls are lined up in this order
        // before the first is awaited.
        auto a = queued(11155111, 1);
        auto b = queued(100, 2);
        auto c = queued(11155111, 3);
        co_await std::move(a);
        co_await std::move(b);
        co_await std::move(c);
    };
    test::syncWait(all());
    // Each tag is followed directly by its negative. If the second call had begun while the first
    // was waiting, 2 would stand before -1.
    EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3}));
    int sessions = 0;
    for (const QString& line : logLinesSince(0)) {
        if (line.contains(QLatin1String("session chain="))) ++sessions;
    }
    // The chains run 11155111, 100, 11155111. Going back to the first opens a third session,
    // because the client for the other chain has replaced the earlier one.
    EXPECT_EQ(sessions, 3);
}

TEST_F(LumivexSessionTest, CallThatNeverEndsIsCutOffAndFreesTheQueue) {
    // Starting from the current timing keeps the fixture's sleep function and changes only the
    // limit.
    LumivexSession::Timing t = LumivexSession::timing();
    t.callLimit = std::chrono::milliseconds(300);
    LumivexSession::setTiming(t);
    script.play(Json::array({
        LumivexScript::steps(Json::array({
            Json{{"status", "pending"}, {"requests", Json::array({Json{{"url", "x"}, {"delay", 600000}}})}},
            status("success", "result", "never"),
        })),
        LumivexScript::steps(Json::array({status("success", "result", "next")})),
    }));
    std::optional<QString> firstError;
    std::optional<Json> second;
    // Named, not called in place: a coroutine lambda's captures live in the
    // lambda object, which must outlive the coroutine.
    const auto failing = [&]() -> QCoro::Task<> {
        try {
            co_await callOn(profileFor(11155111));
        } catch (const LumivexError& e) {
            firstError = e.message();
        }
    };
    const auto both = [&]() -> QCoro::Task<> {
        // Both calls are started before either is awaited, so the second is already waiting behind
        // the hung one and can only finish if the cut-off releases the queue.
        auto hung = failing();
        auto next = callOn(profileFor(11155111));
        co_await std::move(hung);
        second = co_await std::move(next);
    };
    test::syncWait(both(), std::chrono::seconds(10));
    ASSERT_TRUE(firstError.has_value());
    EXPECT_TRUE(firstError->contains(QLatin1String("did not finish within")));
    EXPECT_EQ(second, Json("next"));
}

TEST_F(LumivexSessionTest, FailureLinesAreWarningsAndReachTheConsole) {
    test::CapturedConsole console;
    lumivexConsoleLogging = false;
    recordLumivexDebug(QStringLiteral("all fine"));
    // The level is taken from the text, as no level is passed in. The prefix and its 64 hex digits
    // are replaced together, and the console must show the redacted line even with console logging
    // off.
    recordLumivexDebug(QStringLiteral("an ERROR with key 0x") + QString(64, QLatin1Char('a')));
    const auto entries = AppLogBuffer::lumivex().entries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].line, QStringLiteral("[Lumivex] INF all fine"));
    EXPECT_EQ(entries[0].level, LogLevel::info);
    EXPECT_EQ(entries[1].level, LogLevel::warn);
    EXPECT_EQ(entries[1].tag, QStringLiteral("Lumivex"));
    EXPECT_EQ(entries[1].line, QStringLiteral("[Lumivex] WRN an ERROR with key [REDACTED]"));
    EXPECT_EQ(test::CapturedConsole::lines(), QStringList{entries[1].line});
}

TEST(LumivexEndpointsTest, ConfiguredEndpointsComeFirstWithoutDuplicates) {
    LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{
        {11155111, {{}, {}, {QStringLiteral("https://rpc.example/")}, {QStringLiteral("https://P.example")}}}});
    ProofChainProfile p = ProofChainProfile::defaults(ProofChainId::sepolia);
    // Blanks and all trailing slashes are removed, and duplicates are found regardless of case.
    // The configured p.example therefore wins over the default P.example, and the first spelling
    // is the one kept.
    p.proverServices = {QStringLiteral(" https://p.example/ "), QStringLiteral("https://q.example//")};
    p.rpcUrl = QStringLiteral(" HTTPS://RPC.example ");
    EXPECT_EQ(*LumivexSession::proversFor(p),
              QStringList({QStringLiteral("https://p.example"), QStringLiteral("https://q.example")}));
    EXPECT_EQ(*LumivexSession::ethRpcsFor(p), QStringList{QStringLiteral("HTTPS://RPC.example")});
    p.proverServices = {QStringLiteral("  "), QString()};
    p.rpcUrl = QStringLiteral("  ");
    // Blank entries count as not configured. The result is then no list at all, even though the
    // override still holds endpoints for this chain.
    EXPECT_FALSE(LumivexSession::proversFor(p).has_value());
    EXPECT_FALSE(LumivexSession::ethRpcsFor(p).has_value());
    // Slash removal stops at a single character, so a lone slash does not become empty.
    EXPECT_EQ(LumivexSession::normalizeEndpoint(QStringLiteral("/")), QStringLiteral("/"));
    // Without the override the built-in table is read. The counts below are tied to it and must
    // change along with it.
    LumivexDefaultChains::setOverride(std::nullopt);
    EXPECT_EQ(LumivexDefaultChains::defaultProvers(11155111).size(), 3);
    EXPECT_EQ(LumivexDefaultChains::defaultCheckpointz(1).size(), 7);
    EXPECT_EQ(LumivexDefaultChains::defaultProvers(42).size(), 1);
}

} // namespace
} // namespace velkaris
