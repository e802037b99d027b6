#pragma once

// Fingerprints computed before, by entry id, with everything they were
// computed from. A row asked for again with the same fields, attachment
// digest and parent fingerprint gets its fingerprint from here: comparing the
// fields of ten thousand rows is far cheaper than writing and hashing their
// canonical texts again, which a sync did after every file it merged. Shared
// between threads.

#include "core/entry/entry_identity_input.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

class EntryFingerprintMemo {
public:
    // EntryIdentity::fromEntry of the same arguments.
    QString fingerprint(const EntryIdentityInput& entry, const QString& attachmentDigest,
                        const std::optional<QString>& derivedFromParentFingerprint);
    // Forgets the rows not asked for since the last call: rows deleted since.
    void forgetUnasked();

private:
    struct Kept {
        EntryIdentityInput entry;
        QString attachmentDigest;
        std::optional<QString> parent;
        QString fingerprint;
        bool asked = true;
    };
    QMutex m_mutex;
    QHash<std::int64_t, Kept> m_kept;
};

} // namespace velkaris
