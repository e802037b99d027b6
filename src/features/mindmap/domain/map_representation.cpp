/*
 * Converts map representations to and from their stored names and picks one that is enabled.
 * Reading is forgiving: unknown or missing text falls back to mindmap for the chosen one and to
 * the full set for the enabled ones. Sequences follow the order of kAll, which inOrder applies for
 * both namesInOrder and resolve.
 */
#include "features/mindmap/domain/map_representation.h"

namespace velkaris {

QString MapRepresentations::name(MapRepresentation r) {
    switch (r) {
    case MapRepresentation::mindmap:
        return QStringLiteral("mindmap");
    case MapRepresentation::topics:
        return QStringLiteral("topics");
    case MapRepresentation::interest:
        return QStringLiteral("interest");
    case MapRepresentation::pulse:
        return QStringLiteral("pulse");
    case MapRepresentation::tags:
        return QStringLiteral("tags");
    }
    return QStringLiteral("mindmap");
}

MapRepresentation MapRepresentations::fromStored(const std::optional<QString>& text) {
    if (!text)
        return MapRepresentation::mindmap;
    if (*text == QLatin1String("topics"))
        return MapRepresentation::topics;
    if (*text == QLatin1String("interest"))
        return MapRepresentation::interest;
    if (*text == QLatin1String("pulse"))
        return MapRepresentation::pulse;
    // tagTreemap is accepted on reading only; `name` gives "tags" for the same member.
    if (*text == QLatin1String("tags") || *text == QLatin1String("tagTreemap"))
        return MapRepresentation::tags;
    return MapRepresentation::mindmap;
}

MapRepresentationSet MapRepresentations::all() {
    return MapRepresentationSet(kAll.begin(), kAll.end());
}

// Unknown names are skipped and repeats collapse in the set: "pulse" with an unknown name gives
// {pulse}, an unknown name alone gives the full set.
MapRepresentationSet MapRepresentations::parseEnabled(const std::optional<QStringList>& stored) {
    if (!stored || stored->isEmpty())
        return all();
    MapRepresentationSet set;
    for (const QString& text : *stored)
        for (MapRepresentation r : kAll)
            if (text == name(r))
                set.insert(r);
    return set.empty() ? all() : set;
}

QList<MapRepresentation> MapRepresentations::inOrder(const MapRepresentationSet& enabled) {
    QList<MapRepresentation> list;
    for (MapRepresentation r : kAll)
        if (enabled.count(r))
            list.push_back(r);
    return list;
}

QStringList MapRepresentations::namesInOrder(const MapRepresentationSet& enabled) {
    QStringList names;
    for (MapRepresentation r : inOrder(enabled))
        names.push_back(name(r));
    return names;
}

// Keeps `chosen` while it is enabled; otherwise takes the first enabled one in kAll order.
MapRepresentation MapRepresentations::resolve(const MapRepresentationSet& enabled, MapRepresentation chosen) {
    const QList<MapRepresentation> ordered = inOrder(enabled);
    // first() needs a non-empty list, so an empty set is answered with mindmap here.
    if (ordered.isEmpty())
        return MapRepresentation::mindmap;
    return ordered.contains(chosen) ? chosen : ordered.first();
}

} // namespace velkaris
