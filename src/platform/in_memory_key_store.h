#pragma once

// A key store that keeps its items in memory only: for tests, which must never
// touch the user's secret service.

#include "platform/key_store.h"

#include <QHash>
#include <QThread>

#include <mutex>

namespace velkaris {

class InMemoryKeyStore : public KeyStore {
public:
    std::optional<QByteArray> read(const QString& purpose) override;
    void write(const QString& purpose, const QByteArray& secret) override;
    void remove(const QString& purpose) override;

    // Number of calls so far and the thread of the last one (tests check that
    // slow secret work stays off the interface thread).
    int callCount() const;
    QThread* lastCallThread() const;
    // Makes every later call throw KeyStoreException (a refusing store).
    void setFailing(bool failing);

private:
    void note();
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_items;
    int m_calls = 0;
    QThread* m_lastThread = nullptr;
    bool m_failing = false;
};

} // namespace velkaris
