/*
 * Finds a password's key among the finished ones, then among running derivations, and starts a new
 * one only when both lookups miss. The first caller registers a Pending record before it suspends;
 * later callers wait on its signal and read the key or error from it.
 */
#include "features/sync/data/sync_crypto_cache.h"

#include "core/backup/tarvo_file_codec.h"

namespace velkaris {

SyncCryptoCache::SyncCryptoCache(Derive derive) : m_derive(std::move(derive)) {
    if (!m_derive)
        m_derive = [](QString password) { return TarvoFileCodec::deriveSyncMasterKey(std::move(password)); };
}

SyncCryptoCache& SyncCryptoCache::shared() {
    static SyncCryptoCache cache;
    return cache;
}

QCoro::Task<QByteArray> SyncCryptoCache::masterKey(QString password) {
    if (const auto ready = m_ready.constFind(password); ready != m_ready.cend())
        co_return *ready;
    if (const auto running = m_inflight.constFind(password); running != m_inflight.cend()) {
        // Copied out of the hash because the deriving call removes the entry before it wakes the
        // waiters.
        const std::shared_ptr<Pending> pending = *running;
        co_await pending->done;
        if (pending->error)
            std::rethrow_exception(pending->error);
        // A copy: QCoro 0.8 moves out of a non-const lvalue given to
        // co_return, which would empty the key for the waiters after us.
        QByteArray key = *pending->key;
        co_return key;
    }

    const auto pending = std::make_shared<Pending>();
    m_inflight.insert(password, pending);
    ++m_derivations;
    try {
        QByteArray key = co_await m_derive(password);
        m_ready.insert(password, key);
        pending->key = std::move(key);
    } catch (...) {
        pending->error = std::current_exception();
    }
    // Removed before the signal, so a woken waiter that asks again after a failure starts a new
    // derivation instead of joining this one.
    m_inflight.remove(password);
    pending->done.complete();
    if (pending->error)
        std::rethrow_exception(pending->error);
    QByteArray key = *pending->key;
    co_return key;
}

} // namespace velkaris
