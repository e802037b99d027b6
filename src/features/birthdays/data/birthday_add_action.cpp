#include "features/birthdays/data/birthday_add_action.h"

#include "core/entry/entries_repository.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/birthdays/domain/birthday_content_writer.h"

namespace velkaris {

QCoro::Task<std::int64_t> BirthdayAddAction::addBirthday(ProviderContainer& container, AddBirthdayResult result,
                                                         QString newEntryTitle) {
    // The birthday entries as the list shows them (locked private entries
    // are not among them, so a new birthday never lands in one), read from
    // the store itself rather than from the last list the change stream
    // delivered: a birthday added a moment ago may not have reached that
    // list yet, and a text computed from it would overwrite the new line.
    std::shared_ptr<EntriesRepository> repo = container.read(entriesRepositoryProvider);
    const bool unlocked = container.read(privateSessionUnlockedProvider)->isUnlocked();
    auto read = repo->getAllEntriesWithTags();
    const EntryList entries = birthdayEntriesOf(co_await std::move(read), unlocked);
    const auto target = BirthdayContentWriter::selectBirthdayTargetEntry(entries, result.category);
    if (!target) {
        const QString line =
            BirthdayContentWriter::formatBirthdayContentLine(result.name, result.birthDate, result.category);
        QStringList tags;
        tags << QString::fromLatin1("BIRTHDAY");
        std::optional<QString> title = newEntryTitle;
        const AddEntryOptions options;
        const std::int64_t id = co_await repo->addEntry(line, tags, title, options);
        co_return id;
    }
    const EntryWithTags entry = entries[*target];
    const auto next = BirthdayContentWriter::birthdayContentAfterAppend(entry, result.name, result.birthDate,
                                                                        result.category);
    co_await repo->updateEntry(entry.entry.id, next.content, entry.entry.title, next.metadata, entry.tags,
                               entry.entry.source);
    const std::int64_t id = entry.entry.id;
    co_return id;
}

} // namespace velkaris
