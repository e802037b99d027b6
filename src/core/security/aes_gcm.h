#pragma once

// AES-256-GCM with a 12-byte nonce, a 16-byte tag and no associated data: the
// one authenticated cipher under which secrets are kept at rest.

#include <QByteArray>

#include <climits>
#include <optional>
#include <stdexcept>

namespace velkaris {

class AesGcm {
public:
    static constexpr int keyBytes = 32;
    static constexpr int nonceBytes = 12;
    static constexpr int tagBytes = 16;
    // The most one OpenSSL call is given: its lengths are ints. Data of any
    // size is processed, in pieces of this size.
    static constexpr qsizetype defaultMaxUpdateBytes = INT_MAX;

    struct Sealed {
        QByteArray nonce;
        QByteArray ciphertext; // as long as the plaintext
        QByteArray tag;
    };

    // Encrypts under `key` with a fresh random nonce. Throws std::invalid_argument
    // for a key that is not 32 bytes, std::runtime_error when OpenSSL fails.
    static Sealed seal(const QByteArray& key, const QByteArray& plaintext);
    // Encrypts under `key` with the given nonce (tests and fixed vectors only:
    // a nonce must never be used twice under one key).
    static Sealed sealWithNonce(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext);

    // The plaintext, or nothing when the tag does not authenticate the data
    // under this key. Wrong sizes of key, nonce or tag throw std::invalid_argument.
    static std::optional<QByteArray> open(const QByteArray& key, const QByteArray& nonce,
                                          const QByteArray& ciphertext, const QByteArray& tag);

    // The file layout nonce ‖ ciphertext ‖ tag.
    static QByteArray join(const Sealed& sealed);
    // Splits that layout; nothing when it is too short to hold a ciphertext
    // (nonce and tag alone, or less).
    static std::optional<Sealed> split(const QByteArray& bytes);

    static qsizetype maxUpdateBytes();
    // Tests lower the piece size to run the piecewise path on small data; the
    // application keeps the default.
    static void setMaxUpdateBytes(qsizetype bytes);
};

} // namespace velkaris
