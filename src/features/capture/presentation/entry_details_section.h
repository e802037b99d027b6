#pragma once

// "Classification & metadata" of the entry view, closed at first: the source
// with clickable links, the tags as chips in the entry's order, and the
// metadata (re-indented when it is JSON). Each part only when present.

#include "core/entry/entry_with_tags.h"
#include "features/capture/presentation/entry_collapsible_tile.h"
#include "shared/widgets/brand_link_line.h"

class QLabel;

namespace velkaris {

class EntryJsonContentBlock;
class FlowLayout;
class LinkableText;

class EntryDetailsSection : public EntryCollapsibleTile {
    Q_OBJECT
public:
    EntryDetailsSection(OpenLink openLink, QWidget* parent = nullptr);
    void setEntry(const EntryWithTags& entry);
    QStringList chipTags() const;
    LinkableText* sourceText() const { return m_source; }
    EntryJsonContentBlock* metadataBlock() const { return m_metadata; }
    QLabel* sourceLabel() const { return m_sourceLabel; }
    QLabel* tagsLabel() const { return m_tagsLabel; }
    QLabel* metadataLabel() const { return m_metadataLabel; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();
    void rebuildChips();

    EntryWithTags m_entry;
    QLabel* m_sourceLabel;
    LinkableText* m_source;
    QLabel* m_tagsLabel;
    QWidget* m_chipBox;
    FlowLayout* m_chipFlow;
    QLabel* m_metadataLabel;
    EntryJsonContentBlock* m_metadata;
};

} // namespace velkaris
