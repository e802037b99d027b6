/*
 * Stamps running imports in a map shared with their scopes and takes the sweep's limit from the
 * oldest.
 */
#include "core/attachments/attachment_import_tracker.h"

namespace velkaris {

AttachmentImportTracker::Scope AttachmentImportTracker::begin() {
    const quint64 id = m_nextId++;
    m_running->insert(id, QDateTime::currentDateTimeUtc());
    return Scope(m_running, id);
}

QDateTime AttachmentImportTracker::keepModifiedSince(const QDateTime& sweepStart) const {
    QDateTime earliest = sweepStart;
    for (const QDateTime& started : std::as_const(*m_running)) earliest = std::min(earliest, started);
    // Sweep at 12:00:10, import since 12:00:03: the limit is 12:00:01.
    return earliest.addSecs(-kTimeMargin.count());
}

} // namespace velkaris
