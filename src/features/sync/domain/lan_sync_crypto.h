#pragma once

// The cipher of one Wi-Fi connection. Both sides derive one AES-256-GCM key
// from the pairing secret's text; every record carries its sender's
// direction tag and counter as the nonce, so the two sides never share a
// nonce. A side accepts only the other side's records, each exactly once and
// in order: anything else (a replay, a reordering, a record sent back to its
// sender) fails like a forged one.
//
// Record: direction tag (4 bytes, 1 host / 2 client) ‖ counter (8 bytes,
// big-endian) ‖ ciphertext ‖ 16-byte tag.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace velkaris {

class LanSyncCrypto {
public:
    enum class Side { host, client };

    // Fixed for the life of the protocol; both sides use it as HKDF info.
    static constexpr const char* kChannelLabel = "velkaris-lan-sync-v1";
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;
    static constexpr int kOverheadBytes = kNonceBytes + kTagBytes;

    // HKDF-SHA256 over the UTF-8 bytes of the secret's base64url text (not
    // its decoded bytes), empty salt, the channel label as info, 32 bytes.
    static LanSyncCrypto fromPairingSecret(const QString& pairingSecret, Side side);

    // The next record of this side; the counter then moves on by one.
    QByteArray encrypt(const QByteArray& plaintext);
    // The plaintext of the peer's next record. Fails with
    // LanSyncCryptoException "payload_too_short" or "auth_failed".
    QByteArray decrypt(const QByteArray& record);

    Side side() const { return m_side; }
    std::uint64_t sentCount() const { return m_sendCounter; }
    std::uint64_t receivedCount() const { return m_receiveCounter; }

    static std::uint32_t directionTag(Side side) { return side == Side::host ? 1u : 2u; }

private:
    LanSyncCrypto(QByteArray key, Side side) : m_key(std::move(key)), m_side(side) {}

    QByteArray m_key;
    Side m_side;
    std::uint64_t m_sendCounter = 0;
    std::uint64_t m_receiveCounter = 0;
};

} // namespace velkaris
