#pragma once

// The fallback key store where no secret service answers: each purpose's key
// is the file "device.key" (mode 0600) in the purpose folder (mode 0700) under
// the given root, written atomically.

#include "platform/key_store.h"

#include <mutex>

namespace velkaris {

class FileKeyStore : public KeyStore {
public:
    explicit FileKeyStore(QString root) : m_root(std::move(root)) {}

    std::optional<QByteArray> read(const QString& purpose) override;
    void write(const QString& purpose, const QByteArray& secret) override;
    void remove(const QString& purpose) override;

    // The file that holds the purpose's key.
    QString fileFor(const QString& purpose) const;

    static constexpr const char* fileName = "device.key";

private:
    QString m_root;
    std::mutex m_mutex;
};

} // namespace velkaris
