/*
 * Builds the digest of an authorization, signs it with an account key and recovers the signer from
 * a signature. Signing and recovery both go through signingHash(), so they agree only while chain
 * id, delegate address and nonce stay unchanged. toJson() renders the signed result.
 */
#include "core/blockchain/eip7702_authorization.h"

#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/rlp.h"
#include "core/blockchain/secp256k1_keys.h"

#include <stdexcept>

namespace velkaris {

QByteArray Eip7702Authorization::signingHash() const {
    const QByteArray address = EthHex::decode(delegateAddress.trimmed());
    // Decoding has already rejected odd-length or non-hex text; this catches well-formed hex of
    // another length, such as 19 bytes.
    if (address.size() != 20) throw HexDecodingException("a delegate address has 20 bytes");
    // 0x05 is the authorization's own domain byte: no transaction type uses it.
    return Keccak256::hash(QByteArray(1, '\x05') +
                           Rlp::encodeList({Rlp::encodeNumber(chainId), Rlp::encodeBytes(address),
                                            Rlp::encodeNumber(nonce)}));
}

Eip7702Authorization::Signature Eip7702Authorization::sign(const QByteArray& privateKey) const {
    const Secp256k1Keys::Signature sig = Secp256k1Keys::sign(signingHash(), privateKey);
    return Signature{sig.recoveryId, sig.r, sig.s};
}

std::optional<QByteArray> Eip7702Authorization::recoverSigner(const Signature& signature) const {
    const std::optional<QByteArray> publicKey =
        Secp256k1Keys::recoverPublicKey(signingHash(), {signature.r, signature.s, signature.yParity});
    if (!publicKey) return std::nullopt;
    return Secp256k1Keys::addressOfPublicKey(*publicKey);
}

nlohmann::ordered_json SignedEip7702Authorization::toJson() const {
    const auto text = [](const QString& s) { return s.toStdString(); };
    // The ordered type keeps the keys in this sequence. Passing r and s through a number drops
    // leading zero bytes, so 00 … 00 12 becomes "0x12".
    return nlohmann::ordered_json{
        {"chainId", text(EthHex::toHex(auth.chainId))},
        {"address", text(auth.delegateAddress)},
        {"nonce", text(EthHex::toHex(auth.nonce))},
        {"yParity", text(EthHex::toHex(signature.yParity))},
        {"r", text(EthHex::toHex(EthHex::fromBytes(signature.r)))},
        {"s", text(EthHex::toHex(EthHex::fromBytes(signature.s)))},
    };
}

} // namespace velkaris
