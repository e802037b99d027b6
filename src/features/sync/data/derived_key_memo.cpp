/*
 * Answers requests for a file key from a small store and runs the derivation function only on a
 * miss. A request is reduced to a hash that names its slot; a hit moves that slot to the back of
 * the queue, a miss adds a new one there, and surplus slots leave at the front. derivation() wraps
 * the same lookup as a function for the codec.
 */
#include "features/sync/data/derived_key_memo.h"

#include <QCryptographicHash>

namespace velkaris {

DerivedKeyMemo::DerivedKeyMemo(std::size_t capacity, TarvoFileCodec::KeyDerivation derive)
    : m_capacity(capacity == 0 ? 1 : capacity), m_derive(std::move(derive)) {
    if (!m_derive)
        m_derive = [](QString password, QByteArray salt, std::uint32_t iterations, std::uint32_t memoryKiB) {
            return TarvoFileCodec::deriveFileKey(std::move(password), std::move(salt), iterations, memoryKiB);
        };
}

// The password enters the slot only through a hash, so the memo holds no
// copy of it.
QByteArray DerivedKeyMemo::slotId(const QString& password, const QByteArray& salt, std::uint32_t iterations,
                                  std::uint32_t memoryKiB) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QByteArray pw = password.toUtf8();
    // The length in front fixes where password ends and salt begins: "ab" with salt "c" starts
    // "2:", "a" with salt "bc" starts "1:".
    const QByteArray head = QByteArray::number(pw.size()) + ':' + QByteArray::number(iterations) + ':' +
                            QByteArray::number(memoryKiB) + ':';
    h.addData(head);
    h.addData(pw);
    h.addData(salt);
    return h.result();
}

QCoro::Task<QByteArray> DerivedKeyMemo::key(QString password, QByteArray salt, std::uint32_t iterations,
                                            std::uint32_t memoryKiB) {
    const QByteArray id = slotId(password, salt, iterations, memoryKiB);
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (it->id == id) {
            // Copied first, because erase destroys the element.
            Slot slot = *it;
            m_keys.erase(it);
            m_keys.push_back(slot);
            co_return slot.key;
        }
    }
    ++m_derivations;
    QByteArray derived = co_await m_derive(password, salt, iterations, memoryKiB);
    // Stored only once the derivation has succeeded, so one that throws leaves no slot.
    m_keys.push_back({id, derived});
    while (m_keys.size() > m_capacity)
        m_keys.pop_front();
    co_return derived;
}

TarvoFileCodec::KeyDerivation DerivedKeyMemo::derivation() {
    return [this](QString password, QByteArray salt, std::uint32_t iterations, std::uint32_t memoryKiB) {
        return key(std::move(password), std::move(salt), iterations, memoryKiB);
    };
}

} // namespace velkaris
