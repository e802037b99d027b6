/*
 * Reads a posted text into a message of one kind, with the result or error text that belongs to
 * it. The message starts out as ignored and changes kind only after the checks for that kind have
 * passed, so each early return hands back an ignored one.
 */
#include "features/proof/domain/wallet_link_bridge_message.h"

#include <nlohmann/json.hpp>

namespace velkaris {

WalletLinkBridgeMessage WalletLinkBridgeMessage::parse(const QString& text) {
    WalletLinkBridgeMessage m;
    const QByteArray utf8 = text.toUtf8();
    // The last argument turns exceptions off: bad JSON gives a discarded value, tested next.
    const nlohmann::ordered_json root = nlohmann::ordered_json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return m;
    const auto type = root.find("type");
    if (type == root.end() || !type->is_string()) return m;
    const auto textOf = [&root](const char* key) -> std::optional<QString> {
        const auto it = root.find(key);
        if (it == root.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const std::string kind = type->get<std::string>();
    if (kind == "success") {
        const std::optional<QString> address = textOf("address");
        const std::optional<QString> signature = textOf("signature");
        // Half a result is ignored, not reported as an error.
        if (!address || !signature) return m;
        m.m_kind = Kind::success;
        m.m_result = WalletLinkResult{*address, *signature};
    } else if (kind == "error") {
        m.m_kind = Kind::error;
        if (auto message = textOf("message")) {
            m.m_error = *message;
        } else if (auto code = textOf("code")) {
            m.m_error = *code;
        } else {
            m.m_error = QStringLiteral("error");
        }
    }
    return m;
}

} // namespace velkaris
