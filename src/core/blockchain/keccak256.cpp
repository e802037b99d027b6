/*
 * Feeds the whole input to a fresh Crypto++ hasher per call, so calls share no state and empty
 * input needs no special case.
 */
#include "core/blockchain/keccak256.h"

#include <cryptopp/keccak.h>

namespace velkaris {

QByteArray Keccak256::hash(const QByteArray& data) {
    CryptoPP::Keccak_256 keccak;
    QByteArray out(CryptoPP::Keccak_256::DIGESTSIZE, Qt::Uninitialized);
    keccak.Update(reinterpret_cast<const CryptoPP::byte*>(data.constData()), static_cast<size_t>(data.size()));
    keccak.Final(reinterpret_cast<CryptoPP::byte*>(out.data()));
    return out;
}

} // namespace velkaris
