/*
 * Turns an attachment list into one digest text: a copy of the list is sorted by file name,
 * written as canonical JSON and hashed, so the order of differently named files does not matter.
 */
#include "core/entry/entry_attachment_digest.h"

#include "core/entry/entry_identity.h"
#include "shared/utils/canonical_json_writer.h"

#include <algorithm>

namespace velkaris {

QByteArray EntryAttachmentDigest::digestJson(std::vector<AttachmentDescriptor> attachments) {
    if (attachments.empty())
        return {};
    // Files with equal names stay in the caller's order, so swapping two of them that differ in
    // size changes the digest.
    std::stable_sort(
        attachments.begin(), attachments.end(),
        [](const AttachmentDescriptor& a, const AttachmentDescriptor& b) { return a.fileName < b.fileName; });
    CanonicalJsonWriter w;
    w.beginArray();
    for (const AttachmentDescriptor& a : attachments) {
        w.beginObject()
            .member(u"fileName", a.fileName)
            .member(u"kind", a.kind)
            .member(u"sizeBytes", a.sizeBytes);
        w.endObject();
    }
    w.endArray();
    return w.take();
}

QString EntryAttachmentDigest::compute(std::vector<AttachmentDescriptor> attachments) {
    if (attachments.empty())
        return QString();
    return EntryIdentity::sha256Hex(digestJson(std::move(attachments)));
}

} // namespace velkaris
