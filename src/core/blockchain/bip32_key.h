#pragma once

// Hierarchical deterministic keys: the master key of a seed and its children
// along a path such as "m/44'/60'/0'/0/0" (an apostrophe marks a hardened
// step).

#include <QByteArray>
#include <QString>

namespace velkaris {

class Bip32Key {
public:
    // The master key of a seed (HMAC-SHA512 under "Bitcoin seed").
    static Bip32Key fromSeed(const QByteArray& seed);

    // The child at `index` (hardened from 2^31 on). Throws std::runtime_error
    // in the astronomically rare case that the child is not a valid key.
    Bip32Key child(quint32 index) const;
    // The key at a path from this (master) key; a malformed path throws
    // std::invalid_argument.
    Bip32Key derivePath(const QString& path) const;

    const QByteArray& privateKey() const { return m_key; }
    const QByteArray& chainCode() const { return m_chainCode; }

private:
    Bip32Key(QByteArray key, QByteArray chainCode) : m_key(std::move(key)), m_chainCode(std::move(chainCode)) {}

    QByteArray m_key;
    QByteArray m_chainCode;
};

} // namespace velkaris
