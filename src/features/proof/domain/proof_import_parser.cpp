/*
 * Turns pasted JSON text into a ProofExportPackage or into nothing. parse() demands an object with
 * a numeric proofId and a registeredAt, and fills other missing fields with defaults or leaves
 * them unset. The helpers report a value of the wrong kind by throwing, and parse() catches that
 * together with the JSON library's own errors, so one exit serves both.
 */
#include "features/proof/domain/proof_import_parser.h"

#include "core/blockchain/contract_config.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velkaris {

namespace proof_import_parser_detail {

using Json = nlohmann::ordered_json;

struct Unreadable : std::runtime_error {
    Unreadable() : std::runtime_error("unreadable proof package") {}
};

// A member set to null counts as missing, and so gets the same default as one left out.
bool absent(const Json& object, const char* key) { return !object.contains(key) || object.at(key).is_null(); }

// A string as it is, a number or a boolean as JSON prints it; anything else
// is a value of the wrong kind.
QString textForm(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
    throw Unreadable();
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    if (absent(object, key)) return std::nullopt;
    return textForm(object.at(key));
}

// Only whole JSON numbers pass: 1 is accepted, 1.0 and "1" are not.
std::int64_t integerOr(const Json& object, const char* key, std::int64_t fallback) {
    if (absent(object, key)) return fallback;
    const Json& value = object.at(key);
    if (!value.is_number_integer()) throw Unreadable();
    // The library stores parsed non-negative integers as unsigned, so 9223372036854775808, one
    // above the signed limit, must be refused before the conversion would wrap it to a negative
    // number.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw Unreadable();
    return value.get<std::int64_t>();
}

// Any number, its fraction dropped.
std::int64_t truncatedNumber(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw Unreadable();
        return value.get<std::int64_t>();
    }
    // 12.9 becomes 12 and -3.7 becomes -3.
    const double d = std::trunc(value.get<double>());
    // Written as a negated range so that NaN fails too. The bounds lie just inside the 64-bit
    // limits of about 9.22e18, which keeps the cast defined.
    if (!(d >= -9.2e18 && d <= 9.2e18)) throw Unreadable();
    return static_cast<std::int64_t>(d);
}

} // namespace proof_import_parser_detail

std::optional<ProofExportPackage> ProofImportParser::parse(const QString& text) {
    using namespace proof_import_parser_detail;
    try {
        const Json root = Json::parse(text.toStdString());
        if (!root.is_object()) return std::nullopt;
        if (!root.contains("proofId") || !root.at("proofId").is_number() || absent(root, "registeredAt"))
            return std::nullopt;
        const ProofChainProfile sepolia = proofChainProfile(ProofChainId::sepolia);
        ProofExportPackage p;
        p.specVersion = integerOr(root, "specVersion", 1);
        p.chainId = integerOr(root, "chainId", sepolia.chainId);
        p.registryAddress = optionalText(root, "registryAddress").value_or(sepolia.registryAddress);
        p.proofId = truncatedNumber(root.at("proofId"));
        p.contentHash = optionalText(root, "contentHash").value_or(QString());
        p.bindingHash = optionalText(root, "bindingHash").value_or(QString());
        const std::optional<Instant> at = Instant::parseIso(textForm(root.at("registeredAt")));
        if (!at) return std::nullopt;
        p.registeredAt = *at;
        p.submitterAddress = optionalText(root, "submitterAddress").value_or(QString());
        p.content = optionalText(root, "content");
        p.title = optionalText(root, "title");
        p.source = optionalText(root, "source");
        // An empty array gives an empty list, which differs from no tags at all.
        if (!absent(root, "tags")) {
            const Json& list = root.at("tags");
            if (!list.is_array()) return std::nullopt;
            QStringList tags;
            for (const Json& tag : list) tags.append(textForm(tag));
            p.tags = tags;
        }
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velkaris
