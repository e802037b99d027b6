#pragma once

// File keys derived for index files, kept for the next read of the same
// file. Every index file has its own random salt and costs a full key
// derivation; a sync run reads the peers' indexes for its plan and again
// after its push, so the second read takes the key from here. Keyed by
// password, salt and cost; the oldest key goes once the memo is full, and a
// rewritten index (a new salt) simply derives again.

#include "core/backup/tarvo_file_codec.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <deque>
#include <utility>

namespace velkaris {

class DerivedKeyMemo {
public:
    static constexpr std::size_t kDefaultCapacity = 32;

    explicit DerivedKeyMemo(std::size_t capacity = kDefaultCapacity,
                            TarvoFileCodec::KeyDerivation derive = {});

    QCoro::Task<QByteArray> key(QString password, QByteArray salt, std::uint32_t iterations,
                                std::uint32_t memoryKiB);
    // The memo as the container codec's derivation hook; the memo must
    // outlive the decodes it serves.
    TarvoFileCodec::KeyDerivation derivation();

    // Derivations actually run (memo misses) since the memo was made.
    int derivations() const { return m_derivations; }
    std::size_t size() const { return m_keys.size(); }

private:
    struct Slot {
        QByteArray id;
        QByteArray key;
    };
    static QByteArray slotId(const QString& password, const QByteArray& salt, std::uint32_t iterations,
                             std::uint32_t memoryKiB);

    std::size_t m_capacity;
    TarvoFileCodec::KeyDerivation m_derive;
    std::deque<Slot> m_keys; // oldest first
    int m_derivations = 0;
};

} // namespace velkaris
