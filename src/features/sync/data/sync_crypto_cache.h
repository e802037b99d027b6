#pragma once

// The sync master key of each password used since the process started:
// derived once (Argon2id, 2 MiB, 1 pass) and then served from memory to every
// delta written or read under that password. Concurrent first requests for
// one password share a single derivation; a failed derivation is not kept,
// so the next request tries again. Used on the interface thread only.

#include "core/tasks/completion_signal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class SyncCryptoCache {
public:
    using Derive = std::function<QCoro::Task<QByteArray>(QString password)>;

    // The container codec's derivation unless a test gives another.
    explicit SyncCryptoCache(Derive derive = {});

    // The one cache of the process.
    static SyncCryptoCache& shared();

    QCoro::Task<QByteArray> masterKey(QString password);
    // Derivations started since the cache was made.
    int derivations() const { return m_derivations; }

private:
    struct Pending {
        CompletionSignal done;
        std::optional<QByteArray> key;
        std::exception_ptr error;
    };

    Derive m_derive;
    QHash<QString, QByteArray> m_ready;
    QHash<QString, std::shared_ptr<Pending>> m_inflight;
    int m_derivations = 0;
};

} // namespace velkaris
