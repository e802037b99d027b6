#pragma once

// One entry of the home list: marks (trash, draft, private, attachments), a
// preview cut to 80 characters, the latest proof status and optionally the
// tags; trashed rows add how long they stay in the trash. Wide windows get
// one line, narrow ones up to two lines with the tags below. Tapping the
// row opens the entry.
//
// Plain rows (neither trashed nor draft), nearly every row of a list, are
// one widget that lays out and paints its marks, text, badge and chips
// itself: a list of them builds and paints within a frame. Trashed and
// draft rows keep their framed row shells.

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

    // Whether this row paints itself (plain rows) or is built from widgets.
    bool paintsItself() const { return m_painted; }
    // Where a painted row draws its proof badge (null without one) and its
    // chips; what its tooltip says at a point.
    QRect badgeRect() const;
    QList<QRect> chipRects() const;
    QString toolTipAt(const QPoint& pos) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QString cutPreview(const QString& text);
    static QString trashLineFor(const EntryWithTags& row, Instant now);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Where each part of a painted row goes at one width.
    struct Geometry {
        int width = -1;
        int height = 0;
        QRect chevron;
        QRect lock;
        QRect clip;
        QRectF text;
        QStringList lines;
        double lineHeight = 0;
        QRect badge;
        QList<QRect> chips;
    };

    void build();
    const Geometry& geometry(int width) const;
    Geometry computeGeometry(int width) const;
    void paintRow(QPainter& painter);
    // Draws the pictures of this row's chips that the cache lacks.
    void cacheChipPictures();

    Input m_input;
    std::function<void(std::int64_t)> m_onOpen;
    QString m_preview;
    bool m_trashed = false;
    bool m_draft = false;
    bool m_painted = false;
    bool m_private = false;
    bool m_chipsQueued = false;
    QStringList m_chipTags;
    mutable Geometry m_geometry;
};

} // namespace velkaris
