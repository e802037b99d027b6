/*
 * Finds a tag's node by walking the list, gathers its neighbours from the edges by that index, and
 * wraps colour indices into the palette.
 */
#include "features/mindmap/domain/tag_graph_data.h"

namespace velkaris {

int TagGraphData::indexOf(const QString& name) const {
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name)
            return i;
    return -1;
}

QStringList TagGraphData::connectedNames(const QString& name) const {
    QStringList names{name};
    const int index = indexOf(name);
    if (index < 0)
        return names;
    auto add = [&names](const QString& other) {
        if (!names.contains(other))
            names.push_back(other);
    };
    for (const TagEdge& edge : edges) {
        // An edge's ends are ordered by name, so the tag can sit at either one.
        if (edge.from == index)
            add(nodes[edge.to].name);
        if (edge.to == index)
            add(nodes[edge.from].name);
    }
    return names;
}

QColor graphPaletteColor(int colorIndex) {
    const int size = int(graphPalette.size());
    // C++'s % keeps the sign: of 8 colours, -1 gives -1, then 7.
    const int wrapped = ((colorIndex % size) + size) % size;
    return QColor::fromRgba(graphPalette[std::size_t(wrapped)]);
}

} // namespace velkaris
