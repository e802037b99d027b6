#pragma once

// What the trash's buttons do to the store.

#include "core/entry/entries_repository.h"

#include <QCoroTask>

namespace velkaris {

class AttachmentService;

class TrashActions {
public:
    // A trash row carries its root's id while the entry view trashes the
    // newest revision of a proven entry: the form that carries TRASH is the
    // bundle's current entry. That one is restored, and the root as well
    // when it is trashed too; an entry no longer trashed stays as it is.
    static QCoro::Task<> restore(EntriesRepository& entries, std::int64_t id);
    // The attachment files first, then the entry's rows; a failure of the
    // first leaves the rows in place.
    static QCoro::Task<> deletePermanently(AttachmentService& attachments, EntriesRepository& entries,
                                           std::int64_t id);
};

} // namespace velkaris
