/*
 * Holds the secrets in a hash and records how it is used, with one mutex guarding both. Read,
 * write and remove check the purpose first, then lock and call note before touching the items, so
 * a call with an invalid purpose is not counted.
 */
#include "platform/in_memory_key_store.h"

namespace velkaris {

// Call with m_mutex held. It counts before it throws, so refused calls show in callCount() too,
// and a refused write or remove leaves the items as they were.
void InMemoryKeyStore::note() {
    ++m_calls;
    m_lastThread = QThread::currentThread();
    if (m_failing)
        throw KeyStoreException("the key store refused the operation");
}

std::optional<QByteArray> InMemoryKeyStore::read(const QString& purpose) {
    requireValidPurpose(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    note();
    auto it = m_items.constFind(purpose);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

void InMemoryKeyStore::write(const QString& purpose, const QByteArray& secret) {
    requireValidPurpose(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    note();
    m_items.insert(purpose, secret);
}

void InMemoryKeyStore::remove(const QString& purpose) {
    requireValidPurpose(purpose);
    std::lock_guard<std::mutex> guard(m_mutex);
    note();
    m_items.remove(purpose);
}

int InMemoryKeyStore::callCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

QThread* InMemoryKeyStore::lastCallThread() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lastThread;
}

void InMemoryKeyStore::setFailing(bool failing) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_failing = failing;
}

} // namespace velkaris
