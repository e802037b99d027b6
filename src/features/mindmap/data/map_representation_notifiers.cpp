/*
 * Turns stored preference values into notifier state and back, leaving names and parsing to
 * MapRepresentations. The constructors read their key through mapPrefsReadLenient, so a missing
 * value or one of the wrong type ends in the parser's default instead of an exception. The setters
 * change the state first and write the store second, with no suspension in between.
 */
#include "features/mindmap/data/map_representation_notifiers.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

namespace {
const QString kMapPrefsLogTag = QStringLiteral("MapTab");

// A value of another type (written by an older or damaged store) reads as
// missing, so the usual fallbacks apply; the oddity is logged once per read.
template <class Read> auto mapPrefsReadLenient(const QString& key, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const PreferenceTypeError&) {
        VelkarisLog::w(kMapPrefsLogTag,
                       QStringLiteral("Preference %1 has an unexpected type; using the default").arg(key));
        // The result type has to accept std::nullopt, so `read` must return an optional.
        return std::nullopt;
    }
}
} // namespace

MapRepresentationNotifier::MapRepresentationNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<MapRepresentation>(MapRepresentation::mindmap), m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(MapRepresentations::kChosenKey);
    m_state = MapRepresentations::fromStored(
        mapPrefsReadLenient(key, [this, &key] { return m_prefs->getString(key); }));
}

QCoro::Task<> MapRepresentationNotifier::setRepresentation(MapRepresentation representation) {
    setState(representation);
    m_prefs->setString(QString::fromLatin1(MapRepresentations::kChosenKey),
                       MapRepresentations::name(representation));
    co_return;
}

EnabledMapRepresentationsNotifier::EnabledMapRepresentationsNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<MapRepresentationSet>(MapRepresentations::all()), m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(MapRepresentations::kEnabledKey);
    m_state = MapRepresentations::parseEnabled(
        mapPrefsReadLenient(key, [this, &key] { return m_prefs->getStringList(key); }));
}

QCoro::Task<> EnabledMapRepresentationsNotifier::setEnabled(MapRepresentation representation, bool enabled) {
    // Works on a copy, so the state stays untouched until setState receives the finished set.
    MapRepresentationSet next = state();
    if (enabled) {
        if (next.count(representation))
            co_return;
        next.insert(representation);
    } else {
        // With {mindmap, tags}, switching tags off leaves {mindmap}; switching mindmap off then
        // returns here, as it is the last one. A representation that is already off also returns,
        // without a write.
        if (next.size() < 2 || !next.count(representation))
            co_return;
        next.erase(representation);
    }
    setState(next);
    m_prefs->setStringList(QString::fromLatin1(MapRepresentations::kEnabledKey),
                           MapRepresentations::namesInOrder(next));
    co_return;
}

} // namespace velkaris
