#pragma once

// Adds the rows of a demo CSV as new entries, optionally tagged "DEMO".
// Existing entries are never changed; each row is its own addition, so a
// failure keeps the rows added before it.

#include "core/entry/entries_repository.h"
#include "features/settings/domain/demo_csv_row.h"

#include <QCoroTask>

namespace velkaris {

struct DemoImportResult {
    int created = 0;
    // Rows left out for empty content.
    int skipped = 0;
    bool operator==(const DemoImportResult&) const = default;
};

class DemoCsvImporter {
public:
    static constexpr const char* kDemoTag = "DEMO";

    explicit DemoCsvImporter(std::shared_ptr<EntriesRepository> store) : m_store(std::move(store)) {}

    QCoro::Task<DemoImportResult> importRows(QList<DemoCsvRow> rows, bool addDemoTag);
    // Throws DemoCsvFormatError before adding anything when the text is not a demo CSV.
    QCoro::Task<DemoImportResult> importCsvText(QString text, bool addDemoTag);

private:
    std::shared_ptr<EntriesRepository> m_store;
};

inline const Provider<DemoCsvImporter> demoCsvImporterProvider{
    "demoCsvImporterProvider",
    [](Ref& ref) { return std::make_shared<DemoCsvImporter>(ref.watch(entriesRepositoryProvider)); }};

} // namespace velkaris
