#pragma once

// The co-occurrence graph of the user's tags: one node per tag with the
// entries that carry it, one edge per pair of tags found together on an
// entry, weighted by the number of such entries.

#include "shared/domain/tag_entry_ref.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace velkaris {

struct TagNode {
    QString name;
    // Position in node order modulo the palette size the builder was given.
    int colorIndex = 0;
    // One per entry carrying the tag, in the builder's input order; never empty.
    QList<TagEntryRef> entries;

    int count() const { return int(entries.size()); }
};

struct TagEdge {
    // Node indices; `from` is the tag whose name sorts first (UTF-16 code
    // units), so it need not be the smaller index.
    int from = 0;
    int to = 0;
    int weight = 1;
    bool operator==(const TagEdge&) const = default;
};

struct TagGraphData {
    // Entry count descending, then name ascending.
    QList<TagNode> nodes;
    // In the order each pair was first met.
    QList<TagEdge> edges;

    bool isEmpty() const { return nodes.isEmpty(); }
    int indexOf(const QString& name) const;
    // The tag and its direct neighbours, the tag first, each name once; a
    // name that is no node gives just that name.
    QStringList connectedNames(const QString& name) const;
};

// The eight colours every graph of the maps colours its groups with.
inline constexpr std::array<QRgb, 8> graphPalette{0xFFE3A52E, 0xFF1E97AD, 0xFFE0772E, 0xFF4FA45A,
                                                  0xFF3F7FC4, 0xFF9B6FB0, 0xFFD4607A, 0xFF3FB0C4};

// The palette colour of a colour index, wrapping (also below zero).
QColor graphPaletteColor(int colorIndex);

} // namespace velkaris
