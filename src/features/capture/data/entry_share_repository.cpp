/*
 * Writes share events to the database and reads them back, each as a closure handed to the
 * database worker. The closures own copies of the values they use, so they do not depend on the
 * caller's variables.
 */
#include "features/capture/data/entry_share_repository.h"

#include "core/database/table_access.h"
#include "core/database/tables.h"

namespace velkaris {

QCoro::Task<EntryShareRecord> EntryShareRepository::recordShare(std::int64_t entryId, QString destination,
                                                                int attachmentCount) {
    // Taken before the write is handed over, so the row carries the time of the call and not the
    // time the worker gets to it.
    const Instant now = m_clock->now();
    // Trimming comes first, so a destination of spaces only also ends as "unknown", and " Mail "
    // is logged as "Mail".
    QString name = destination.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    EntryShareEventsCompanion::InsertOptions options;
    options.attachmentCount = attachmentCount;
    const EntryShareEventsCompanion row = EntryShareEventsCompanion::insert(entryId, name, now, options);
    auto body = [row](SqlConnection& c) { return insertInto(c, EntryShareEventsTable(), row); };
    auto task = m_db->run(std::move(body));
    co_await std::move(task);
    // The store keeps whole seconds; the record says what it keeps.
    co_return EntryShareRecord{name, attachmentCount, Instant::fromSeconds(now.seconds())};
}

QCoro::Task<std::vector<EntryShareRecord>> EntryShareRepository::listForEntry(std::int64_t entryId) {
    auto body = [entryId](SqlConnection& c) {
        std::vector<EntryShareRecord> out;
        // Shares stored within the same second tie on shared_at; the row with the higher id then
        // comes first.
        for (const EntryShareEvent& e :
             selectWhere(c, EntryShareEventsTable(), QStringLiteral("entry_id = ?"), {entryId},
                         QStringLiteral("shared_at DESC, id DESC")))
            out.push_back(EntryShareRecord{e.destination, int(e.attachmentCount), e.sharedAt});
        return out;
    };
    auto task = m_db->run(std::move(body));
    std::vector<EntryShareRecord> records = co_await std::move(task);
    co_return records;
}

} // namespace velkaris
