/*
 * Collects a report on the native library and on two proof chains. For each chain a client is
 * borrowed to probe method support, and describeChain then turns the profile and the probe's
 * outcome into a snapshot. Endpoints, witness keys and error texts are masked or redacted there,
 * so results should reach the report through that method.
 */
#include "features/settings/data/lumivex_info_service.h"

#include "core/blockchain/contract_config.h"
#include "core/blockchain/lumivex_session.h"
#include "core/debug/secret_redaction.h"
#include "features/settings/domain/endpoint_masking.h"

#include <QFileInfo>

namespace velkaris {

namespace lumivex_info_service_impl {

// Asks about the methods in list order, so the result keeps that order. The client is borrowed
// through a pointer and must outlive the task.
QCoro::Task<QList<LumivexMethodSupport>> probeMethods(Lumivex* client) {
    QList<LumivexMethodSupport> out;
    for (const QString& method : LumivexInfoService::probedMethods()) {
        const std::int32_t code = client->native().getMethodSupport(std::uint64_t(client->chainId()), method);
        out << LumivexMethodSupport{method, methodTypeFromValue(code)};
    }
    co_return out;
}

// Ends in one of three snapshots: nothing configured gives no support list and no error, a
// successful probe gives the list, and a failure gives an empty list with the error text.
// Exceptions from the probe do not leave this method, so one broken chain does not cost the report
// the other.
QCoro::Task<LumivexChainSnapshot> snapshotOf(ProofChainProfile profile) {
    if (profile.rpcUrl.trimmed().isEmpty() && profile.proverServices.isEmpty()) {
        co_return LumivexInfoService::describeChain(profile);
    }
    std::optional<QString> failure;
    try {
        QList<LumivexMethodSupport> support = co_await withLumivexForChain<QList<LumivexMethodSupport>>(
            profile, [](Lumivex& client) { return probeMethods(&client); });
        co_return LumivexInfoService::describeChain(profile, std::move(support));
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    co_return LumivexInfoService::describeChain(profile, {}, failure);
}

} // namespace lumivex_info_service_impl

const QStringList& LumivexInfoService::probedMethods() {
    static const QStringList methods{QStringLiteral("eth_call"), QStringLiteral("eth_getBalance"),
                                     QStringLiteral("eth_getCode"), QStringLiteral("eth_getTransactionCount"),
                                     QStringLiteral("eth_chainId")};
    return methods;
}

QCoro::Task<LumivexInfoSnapshot> LumivexInfoService::load() {
    using namespace lumivex_info_service_impl;
    LumivexInfoSnapshot snapshot;
    snapshot.libraryPath = LumivexSession::libraryPath();
    snapshot.libraryExists = QFileInfo(snapshot.libraryPath).isFile();
    // The chains are awaited in turn, and the report lists them in this order.
    for (const ProofChainId id : {ProofChainId::sepolia, ProofChainId::gnosis}) {
        snapshot.chains << co_await snapshotOf(proofChainProfile(id));
    }
    co_return snapshot;
}

LumivexChainSnapshot LumivexInfoService::describeChain(const ProofChainProfile& profile,
                                                       QList<LumivexMethodSupport> methodSupport,
                                                       std::optional<QString> sessionError) {
    LumivexChainSnapshot s;
    s.id = profile.id;
    s.chainId = profile.chainId;
    s.hasRegistry = profile.hasRegistry();
    s.zkProof = profile.zkProof;
    // Blank entries are dropped: a list of " " and one real address yields a single masked prover.
    for (const QString& prover : profile.proverServices) {
        const QString trimmed = prover.trimmed();
        if (!trimmed.isEmpty()) s.provers << maskRpcUrl(trimmed);
    }
    const QString rpc = profile.rpcUrl.trimmed();
    if (!rpc.isEmpty()) s.rpcs << maskRpcUrl(rpc);
    s.witnessKeys = maskWitnessKeys(profile.checkpointWitnessKeys);
    s.methodSupport = std::move(methodSupport);
    // Error texts can quote an endpoint with its key, hence the redaction before the text is
    // stored.
    if (sessionError && !sessionError->trimmed().isEmpty()) s.sessionError = redactSecrets(*sessionError);
    return s;
}

} // namespace velkaris
