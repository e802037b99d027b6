#pragma once

// Every verified chain read of the process runs through withLumivexForChain:
// one call after another, in call order, across all chains, on one cached
// verification client that is rebuilt when the chain or its RPC URL changes
// and after any client error. A call whose library reports a stale latest
// block is tried again twice, 3 s apart. A call that has not finished after
// 60 s fails and frees the queue, so one hung call cannot hold the wallet,
// reconciliation and diagnostics behind it for good.
//
// The client's trace lines go, prefixed with their chain, into the
// verification log (AppLogBuffer::lumivex()).

#include "core/blockchain/lumivex.h"
#include "core/blockchain/proof_chain_profile.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velkaris {

class LumivexSession {
public:
    struct Timing {
        std::chrono::milliseconds stalePause{3000};
        std::chrono::milliseconds callLimit{60000};
        // How the pause between stale retries is waited out.
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
    };

    // Runs `body` as one verified call for `profile` (see the file comment).
    static QCoro::Task<> run(ProofChainProfile profile, std::function<QCoro::Task<>(Lumivex&)> body);

    // Drops the cached client, so the next call builds a fresh one.
    static void reset();
    // The cached client, if any.
    static std::shared_ptr<Lumivex> cachedClient();

    static Timing timing();
    // Tests shorten the waits or record them; no value restores the defaults.
    static void setTiming(std::optional<Timing> timing);
    // The library the clients open; no value means lumivexLibraryPath().
    static void setLibraryPath(std::optional<QString> path);
    static QString libraryPath();

    // Trimmed, and without trailing "/" when longer than one character.
    static QString normalizeEndpoint(const QString& endpoint);
    // The profile's provers followed by the chain's defaults without
    // duplicates; no value when the profile names none.
    static std::optional<QStringList> proversFor(const ProofChainProfile& profile);
    // The profile's RPC URL followed by the chain's defaults without
    // duplicates; no value when the profile names none.
    static std::optional<QStringList> ethRpcsFor(const ProofChainProfile& profile);
};

namespace detail {
template <class T>
QCoro::Task<> storeLumivexResult(std::function<QCoro::Task<T>(Lumivex&)> action,
                                 std::shared_ptr<std::optional<T>> out, Lumivex* client) {
    T value = co_await action(*client);
    out->emplace(std::move(value));
}
} // namespace detail

// The action's result, from one verified call on `profile`'s chain.
template <class T>
    requires(!std::is_void_v<T>)
QCoro::Task<T> withLumivexForChain(ProofChainProfile profile, std::function<QCoro::Task<T>(Lumivex&)> action) {
    auto result = std::make_shared<std::optional<T>>();
    std::function<QCoro::Task<>(Lumivex&)> body = [action = std::move(action), result](Lumivex& client) {
        return detail::storeLumivexResult<T>(action, result, &client);
    };
    co_await LumivexSession::run(std::move(profile), std::move(body));
    T value = std::move(**result);
    co_return value;
}

template <class T>
    requires std::is_void_v<T>
QCoro::Task<> withLumivexForChain(ProofChainProfile profile, std::function<QCoro::Task<>(Lumivex&)> action) {
    co_await LumivexSession::run(std::move(profile), std::move(action));
}

// Appends one line to the verification log: "[Lumivex] INF <text>", or WRN
// when the text speaks of a failure or an error (those also reach the
// console, as every line does while developer console logging is on).
void recordLumivexDebug(const QString& text);

} // namespace velkaris
