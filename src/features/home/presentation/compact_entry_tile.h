#pragma once

// One entry of the home list: marks (trash, draft, private, attachments), a
// preview cut to 80 characters, the latest proof status and optionally the
// tags; trashed rows add how long they stay in the trash. Wide windows get
// one line, narrow ones up to two lines with the tags below. Tapping the
// row opens the entry.

#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"
#include "shared/utils/instant.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velkaris {

class CompactEntryTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewLength = 80;
    static constexpr double kChipFontSize = 6.5;

    struct Input {
        EntryWithTags row;
        bool showTags = true;
        std::optional<ProofStatus> status;
        bool hasAttachments = false;
        bool wide = true;
        bool unlocked = false;
        Instant now;
        bool operator==(const Input&) const = default;
    };

    CompactEntryTile(Input input, std::function<void(std::int64_t)> onOpen, QWidget* parent = nullptr);

    const Input& input() const { return m_input; }
    // The text shown: the private label or the entry's preview, cut at 80.
    QString previewText() const { return m_preview; }
    // The tags drawn as chips (only the private ones while locked).
    QStringList shownTags() const;
    bool drawsChips() const;
    // The trash line, empty for rows not in the trash.
    QString trashLine() const;

    static QString cutPreview(const QString& text);
    static QString trashLineFor(const EntryWithTags& row, Instant now);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();

    Input m_input;
    std::function<void(std::int64_t)> m_onOpen;
    QString m_preview;
    bool m_trashed = false;
    bool m_draft = false;
};

} // namespace velkaris
