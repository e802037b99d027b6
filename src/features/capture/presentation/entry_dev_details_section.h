#pragma once

// "Developer info" of the entry view (developer mode only), closed at first:
// the shown entry's ids, times and content fingerprint and the fields of the
// latest proof, each a row that copies its value on a click.

#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"
#include "features/capture/presentation/entry_collapsible_tile.h"

#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class EntryDevRow;

class EntryDevDetailsSection : public EntryCollapsibleTile {
    Q_OBJECT
public:
    explicit EntryDevDetailsSection(QWidget* parent = nullptr);
    void setValues(const Entry& visible, std::int64_t rootId, const QString& fingerprint,
                   const std::optional<ProofRecord>& proof);
    std::vector<EntryDevRow*> rows() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::vector<std::pair<QString, QString>> m_values;
};

} // namespace velkaris
