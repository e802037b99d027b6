/*
 * Answers from the kept fingerprint when every input is unchanged, and otherwise computes and
 * keeps a new one. The lock is released while hashing, so two threads may compute the same row at
 * once; both get the same text and the later insert replaces the earlier.
 */
#include "core/entry/entry_fingerprint_memo.h"

#include "core/entry/entry_identity.h"

#include <QMutexLocker>

namespace velkaris {

QString EntryFingerprintMemo::fingerprint(const EntryIdentityInput& entry, const QString& attachmentDigest,
                                          const std::optional<QString>& derivedFromParentFingerprint) {
    {
        QMutexLocker lock(&m_mutex);
        const auto kept = m_kept.find(entry.id);
        if (kept != m_kept.end() && kept->entry == entry && kept->attachmentDigest == attachmentDigest &&
            kept->parent == derivedFromParentFingerprint) {
            kept->asked = true;
            return kept->fingerprint;
        }
    }
    const QString fp = EntryIdentity::fromEntry(entry, attachmentDigest, derivedFromParentFingerprint);
    QMutexLocker lock(&m_mutex);
    m_kept.insert(entry.id, Kept{entry, attachmentDigest, derivedFromParentFingerprint, fp, true});
    return fp;
}

void EntryFingerprintMemo::forgetUnasked() {
    QMutexLocker lock(&m_mutex);
    // A row asked for since the last sweep survives with its mark cleared, and goes at the next
    // one unless asked for in between.
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (!it->asked) {
            it = m_kept.erase(it);
        } else {
            it->asked = false;
            ++it;
        }
    }
}

} // namespace velkaris
