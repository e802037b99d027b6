#pragma once

// The digest of an entry's attachments that takes part in its fingerprint:
// each attachment as {"fileName","kind","sizeBytes"}, sorted by file name
// (UTF-16 code units, stable for equal names), written as one canonical JSON
// array and hashed with SHA-256. No attachments give the empty text, not the
// hash of an empty array, so attachment-free entries keep the digest that
// older fingerprints were computed with.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace velkaris {

struct AttachmentDescriptor {
    QString fileName;
    QString kind;
    std::int64_t sizeBytes = 0;
};

class EntryAttachmentDigest {
public:
    static QString compute(std::vector<AttachmentDescriptor> attachments);
    // The JSON text that compute hashes (empty for no attachments).
    static QByteArray digestJson(std::vector<AttachmentDescriptor> attachments);
};

} // namespace velkaris
