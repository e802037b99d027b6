/*
 * Stores and fetches named searches, translating between table rows and SavedSearch values. Each
 * public operation packs its SQL work into a job that takes the connection, hands it to the
 * database worker and awaits the outcome. Rows come back through fromRow, which decodes the tag
 * JSON and turns stored instants into local times; save goes the other way with encodeTagNames and
 * instantOf.
 */
#include "features/search/data/saved_search_repository.h"

#include "core/database/table_access.h"
#include "shared/utils/canonical_json_writer.h"
#include "core/database/tables.h"

#include <nlohmann/json.hpp>

namespace velkaris {

namespace saved_search_repository_detail {

std::optional<QDateTime> localDateTimeOf(const std::optional<Instant>& value) {
    if (!value) return std::nullopt;
    return value->toLocalDateTime();
}

std::optional<Instant> instantOf(const std::optional<QDateTime>& value) {
    // An invalid date counts as no date, so it is stored as missing and never reaches the
    // conversion.
    if (!value || !value->isValid()) return std::nullopt;
    return Instant::fromDateTime(*value);
}

} // namespace saved_search_repository_detail

namespace ssrd = saved_search_repository_detail;

SavedSearchRepository::SavedSearchRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock)
    : m_db(std::move(db)), m_clock(std::move(clock)) {}

QStringList SavedSearchRepository::decodeTagNames(const QString& json) {
    // The last argument turns parse exceptions off. Malformed text then gives a discarded value,
    // which the next test catches.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_array()) return {};
    QStringList names;
    for (const auto& item : value) {
        // One item that is not text voids the whole list: ["a", 1] reads as no tags, not as "a"
        // alone.
        if (!item.is_string()) return {};
        names << QString::fromStdString(item.get<std::string>());
    }
    return names;
}

QString SavedSearchRepository::encodeTagNames(const QStringList& tagNames) {
    CanonicalJsonWriter w;
    w.beginArray();
    for (const QString& name : tagNames) w.value(name);
    w.endArray();
    return QString::fromUtf8(w.bytes());
}

SavedSearch SavedSearchRepository::fromRow(const SavedSearche& row) {
    SavedSearch s;
    s.id = row.id;
    s.name = row.name;
    s.query = row.query;
    s.tagNames = decodeTagNames(row.tagNamesJson);
    s.fromDate = ssrd::localDateTimeOf(row.fromDate);
    s.toDate = ssrd::localDateTimeOf(row.toDate);
    return s;
}

QCoro::Task<std::vector<SavedSearch>> SavedSearchRepository::listAll() {
    auto job = [](SqlConnection& c) {
        std::vector<SavedSearch> out;
        // The id settles the order of rows created at the same instant, so the list comes out the
        // same on every read.
        for (const SavedSearche& row : selectWhere(c, SavedSearchesTable(), QString(), {},
                                                   QStringLiteral("created_at DESC, id DESC")))
            out.push_back(fromRow(row));
        return out;
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::int64_t> SavedSearchRepository::save(QString name, QString query, QStringList tagNames,
                                                      std::optional<QDateTime> fromDate,
                                                      std::optional<QDateTime> toDate) {
    const QString trimmedQuery = query.trimmed();
    SavedSearchesCompanion::InsertOptions options;
    // Emptiness is tested after trimming, so a query of spaces alone is stored as NULL too.
    options.query = trimmedQuery.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmedQuery);
    options.tagNamesJson = encodeTagNames(tagNames);
    options.fromDate = ssrd::instantOf(fromDate);
    options.toDate = ssrd::instantOf(toDate);
    const SavedSearchesCompanion row = SavedSearchesCompanion::insert(name.trimmed(), m_clock->now(), options);
    // The job carries its own copy of the row and needs nothing from this coroutine while the
    // worker runs it.
    auto job = [row](SqlConnection& c) { return insertInto(c, SavedSearchesTable(), row); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<> SavedSearchRepository::remove(std::int64_t id) {
    auto job = [id](SqlConnection& c) { return deleteWhere(c, SavedSearchesTable(), QStringLiteral("id = ?"), {id}); };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

} // namespace velkaris
