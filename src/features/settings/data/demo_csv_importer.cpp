/*
 * Turns CSV text into rows and adds them one after the other through the entries repository,
 * counting what was added and what was skipped. Parsing finishes before the first addition.
 */
#include "features/settings/data/demo_csv_importer.h"

#include "core/tags/tag_utils.h"
#include "features/settings/domain/demo_csv_parser.h"

namespace velkaris {

// Three rows, one of them with only spaces as content, give created 2 and skipped 1.
QCoro::Task<DemoImportResult> DemoCsvImporter::importRows(QList<DemoCsvRow> rows, bool addDemoTag) {
    DemoImportResult result;
    for (const DemoCsvRow& row : rows) {
        const QString content = row.content.trimmed();
        if (content.isEmpty()) {
            ++result.skipped;
            continue;
        }
        QStringList tags = row.tags;
        if (addDemoTag) tags.append(QString::fromLatin1(kDemoTag));
        // Runs after the demo tag is appended, so that tag is normalized together with the row's
        // own.
        tags = TagUtils::normalizeAll(tags);
        std::optional<QString> title;
        // A blank title is passed on as no title.
        if (row.title && !row.title->trimmed().isEmpty()) title = row.title->trimmed();
        AddEntryOptions options;
        options.createdAt = row.createdAt;
        options.updatedAt = row.createdAt;
        options.source = row.source;
        options.metadata = row.metadata;
        QCoro::Task<std::int64_t> adding = m_store->addEntry(content, tags, title, options);
        co_await adding;
        ++result.created;
    }
    co_return result;
}

QCoro::Task<DemoImportResult> DemoCsvImporter::importCsvText(QString text, bool addDemoTag) {
    QList<DemoCsvRow> rows = DemoCsvParser::parse(text);
    QCoro::Task<DemoImportResult> importing = importRows(std::move(rows), addDemoTag);
    co_return co_await importing;
}

} // namespace velkaris
