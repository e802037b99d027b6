/*
 * Generates a throwaway Ed25519 key for each signer object and builds from it the raw public key,
 * signed token strings and a JSON keys file. Payload bytes go into the token method, which signs
 * them and joins prefix, payload and signature. The keys file and the token must come from the
 * same object, because another signer's key would not verify the signature.
 */
#pragma once

// A fresh Ed25519 key pair made at test time, and tokens signed with it.

#include "core/security/dev_unlock_token.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace velkaris::test {

class TestSigner {
public:
    TestSigner() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
            throw std::runtime_error("keygen failed");
        }
        EVP_PKEY_CTX_free(ctx);
        m_key.reset(key);
    }

    QByteArray publicKey() const {
        unsigned char raw[32];
        // An Ed25519 public key is 32 bytes long. The length goes in as the buffer's size and
        // comes back as the number of bytes written.
        size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key.get(), raw, &len);
        return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(len));
    }

    QByteArray sign(const QByteArray& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        size_t len = sizeof sig;
        // The digest argument stays null because Ed25519 does its own hashing; OpenSSL accepts it
        // just through the one-shot call below, not through update and final.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<const char*>(sig), qsizetype(len));
    }

    // The URL-safe alphabet has no dot, so the dots in a token can't be confused with encoded
    // data.
    static QString b64(const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

    // A token over exactly `payload`, signed correctly.
    QString token(const QByteArray& payload) const {
        // The signature covers the raw payload bytes, not their base64 text.
        return QStringLiteral("velkaris-dev-v1.") + b64(payload) + QLatin1Char('.') + b64(sign(payload));
    }

    static QByteArray payload(const QString& kid, const QString& sub, std::int64_t iat, std::int64_t exp) {
        DevUnlockPayload p;
        p.kid = kid;
        p.sub = sub;
        p.iat = Instant::fromSeconds(iat);
        p.exp = Instant::fromSeconds(exp);
        return p.canonicalBytes();
    }

    // A keys file naming this signer's key.
    QByteArray keysFile(const QString& id) const {
        return "{\"keys\":[{\"id\":\"" + id.toUtf8() + "\",\"publicKeyHex\":\"" + publicKey().toHex() + "\"}]}";
    }

private:
    // Lets the unique_ptr release the key through OpenSSL; it also makes a signer movable but not
    // copyable.
    struct Free {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<EVP_PKEY, Free> m_key;
};

} // namespace velkaris::test
