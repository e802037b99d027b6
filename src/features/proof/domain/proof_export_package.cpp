/*
 * Builds the portable form of a stored proof and writes it as JSON text. fromProof() picks the
 * registry by the record's chain and fills gaps in the record with defaults, toJson() turns the
 * fields into an ordered object, and toJsonString() prints that object. The object keeps its
 * members in the order they are assigned, so the sequence of statements in toJson() is part of the
 * fixed text.
 */
#include "features/proof/domain/proof_export_package.h"

#include "core/blockchain/contract_config.h"
#include "shared/utils/iso_utc_text.h"

namespace velkaris {

ProofExportPackage ProofExportPackage::fromProof(const ProofRecord& record, bool includeContent,
                                                 const QString& content, const std::optional<QString>& title,
                                                 const QStringList& tags, const QString& source) {
    // The choice has two outcomes: a chain id not recognised as Sepolia's takes the Gnosis
    // registry.
    const ProofChainId chain = isSepoliaProofChainId(record.chainId) ? ProofChainId::sepolia : ProofChainId::gnosis;
    const ProofChainProfile profile = proofChainProfile(chain);
    ProofExportPackage p;
    p.specVersion = 1;
    p.chainId = record.chainId.value_or(proofChainProfile(ProofChainId::sepolia).chainId);
    p.registryAddress = profile.registryAddress;
    p.proofId = record.chainProofId.value_or(0);
    p.contentHash = record.contentHash;
    p.bindingHash = record.bindingHash;
    // Without a registration time the record's own creation time stands in.
    p.registeredAt = record.registeredAt.value_or(record.createdAt);
    p.submitterAddress = record.submitterAddress;
    if (includeContent) {
        p.content = content;
        p.title = title;
        p.tags = tags;
        p.source = source;
    }
    return p;
}

nlohmann::ordered_json ProofExportPackage::toJson() const {
    const auto text = [](const QString& s) { return s.toStdString(); };
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["specVersion"] = specVersion;
    j["chainId"] = chainId;
    j["registryAddress"] = text(registryAddress);
    j["proofId"] = proofId;
    j["contentHash"] = text(contentHash);
    j["bindingHash"] = text(bindingHash);
    j["registeredAt"] = text(IsoUtcText::format(registeredAt));
    j["submitterAddress"] = text(submitterAddress);
    // An optional field without a value is left out, not written as null. An empty tag list is a
    // value, so it still appears as [].
    if (content) j["content"] = text(*content);
    if (title) j["title"] = text(*title);
    if (tags) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& tag : *tags) list.push_back(text(tag));
        j["tags"] = std::move(list);
    }
    if (source) j["source"] = text(*source);
    j["verificationHint"] = kVerificationHint;
    return j;
}

QString ProofExportPackage::toJsonString() const {
    // Texts come from QString and are valid UTF-8 (a lone surrogate arrives
    // already replaced), so the replacing handler never changes a character.
    return QString::fromStdString(toJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace velkaris
