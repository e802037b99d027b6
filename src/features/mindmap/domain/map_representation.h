#pragma once

// The representations of the home screen's map tab, in their canonical
// order (every list of them is shown and stored in it), and the rules that
// read their two preferences.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>

namespace velkaris {

enum class MapRepresentation { mindmap, topics, interest, pulse, tags };

using MapRepresentationSet = std::set<MapRepresentation>;

class MapRepresentations {
public:
    static constexpr std::array<MapRepresentation, 5> kAll{
        MapRepresentation::mindmap, MapRepresentation::topics, MapRepresentation::interest,
        MapRepresentation::pulse, MapRepresentation::tags};
    static constexpr const char* kChosenKey = "map_representation";
    static constexpr const char* kEnabledKey = "map_representations_enabled";

    static QString name(MapRepresentation r);
    // "tags" and the older "tagTreemap" read as tags; anything unknown or
    // missing as the mind map.
    static MapRepresentation fromStored(const std::optional<QString>& text);
    static MapRepresentationSet all();
    // Missing, empty or without a single member name: all five.
    static MapRepresentationSet parseEnabled(const std::optional<QStringList>& stored);
    static QList<MapRepresentation> inOrder(const MapRepresentationSet& enabled);
    static QStringList namesInOrder(const MapRepresentationSet& enabled);
    static MapRepresentation resolve(const MapRepresentationSet& enabled, MapRepresentation chosen);
};

inline MapRepresentationSet parseEnabledMapRepresentations(const std::optional<QStringList>& stored) {
    return MapRepresentations::parseEnabled(stored);
}
inline QList<MapRepresentation> enabledMapRepresentationsInOrder(const MapRepresentationSet& enabled) {
    return MapRepresentations::inOrder(enabled);
}
inline MapRepresentation resolveMapRepresentation(const MapRepresentationSet& enabled,
                                                  MapRepresentation chosen) {
    return MapRepresentations::resolve(enabled, chosen);
}

} // namespace velkaris
