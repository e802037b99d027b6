/*
 * Checks how the choice of map representation and the set of enabled ones are read from
 * preferences, resolved against each other and written back. Plain functions turn stored text into
 * values and fall back to a default for what they do not know; the two notifiers hold the result
 * and store each accepted change. Several tests write to the store directly and then act through a
 * notifier, which separates what it keeps in memory from what is stored.
 */
#include "features/mindmap/data/map_representation_notifiers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {
using test::syncWait;

using MR = MapRepresentation;

// Matching is exact: "Topics" with a capital is unknown and falls back to mindmap. "tagTreemap" is
// a second accepted spelling for tags.
TEST(MapRepresentations, ReadingTheStoredChoice) {
    const std::vector<std::pair<std::optional<QString>, MR>> cases{{std::nullopt, MR::mindmap},
                                                                   {QStringLiteral("mindmap"), MR::mindmap},
                                                                   {QStringLiteral("topics"), MR::topics},
                                                                   {QStringLiteral("interest"), MR::interest},
                                                                   {QStringLiteral("pulse"), MR::pulse},
                                                                   {QStringLiteral("tags"), MR::tags},
                                                                   {QStringLiteral("tagTreemap"), MR::tags},
                                                                   {QStringLiteral("Topics"), MR::mindmap}};
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(MapRepresentations::fromStored(stored), expected);
}

// A list with no known name counts as no list and enables everything. One known name is enough to
// be taken as it is, with duplicates and unknown names dropped.
TEST(MapRepresentations, ReadingTheEnabledList) {
    EXPECT_EQ(parseEnabledMapRepresentations(std::nullopt), MapRepresentations::all());
    EXPECT_EQ(parseEnabledMapRepresentations(QStringList{}), MapRepresentations::all());
    EXPECT_EQ(parseEnabledMapRepresentations(QStringList{"nope", "Pulse"}), MapRepresentations::all());
    EXPECT_EQ(parseEnabledMapRepresentations(QStringList{"pulse", "pulse", "x"}),
              (MapRepresentationSet{MR::pulse}));
    EXPECT_EQ(enabledMapRepresentationsInOrder({MR::tags, MR::mindmap, MR::interest}),
              (QList<MR>{MR::mindmap, MR::interest, MR::tags}));
    // A choice that is not enabled gives way to the first enabled one in the fixed order, here
    // interest. An empty set gives mindmap.
    EXPECT_EQ(resolveMapRepresentation({MR::interest, MR::pulse}, MR::topics), MR::interest);
    EXPECT_EQ(resolveMapRepresentation({MR::interest, MR::pulse}, MR::pulse), MR::pulse);
    EXPECT_EQ(resolveMapRepresentation({}, MR::pulse), MR::mindmap);
}

TEST(MapRepresentationNotifiers, EnablingStoresCanonicalOrderAndKeepsTheLastMember) {
    auto prefs = std::make_shared<PreferenceStore>();
    prefs->setStringList(QStringLiteral("map_representations_enabled"), {QStringLiteral("tags")});
    EnabledMapRepresentationsNotifier enabled(prefs);
    syncWait(enabled.setEnabled(MR::tags, false));
    // Switching off the only enabled member is refused, so the set never becomes empty this way.
    EXPECT_EQ(enabled.state(), (MapRepresentationSet{MR::tags}));
    syncWait(enabled.setEnabled(MR::pulse, true));
    syncWait(enabled.setEnabled(MR::mindmap, true));
    // Pulse was enabled before mindmap, yet the stored list follows the fixed order and not the
    // order of the calls.
    EXPECT_EQ(prefs->getStringList(QStringLiteral("map_representations_enabled")),
              (QStringList{"mindmap", "pulse", "tags"}));
    prefs->setStringList(QStringLiteral("map_representations_enabled"), {QStringLiteral("marker")});
    syncWait(enabled.setEnabled(MR::topics, false)); // not enabled: nothing stored
    // The marker was written past the notifier, so it survives only if the call stored nothing.
    EXPECT_EQ(prefs->getStringList(QStringLiteral("map_representations_enabled")), (QStringList{"marker"}));
    syncWait(enabled.setEnabled(MR::pulse, false));
    // The new list comes from the set in memory, {mindmap, pulse, tags} without pulse; the marker
    // in the store is not read back.
    EXPECT_EQ(prefs->getStringList(QStringLiteral("map_representations_enabled")),
              (QStringList{"mindmap", "tags"}));
}

// An int under a text key and a text under a list key give the defaults and no error.
TEST(MapRepresentationNotifiers, ValuesOfAnotherTypeReadAsMissing) {
    auto prefs = std::make_shared<PreferenceStore>();
    prefs->setInt(QStringLiteral("map_representation"), 3);
    prefs->setString(QStringLiteral("map_representations_enabled"), QStringLiteral("pulse"));
    MapRepresentationNotifier chosen(prefs);
    EnabledMapRepresentationsNotifier enabled(prefs);
    EXPECT_EQ(chosen.state(), MR::mindmap);
    EXPECT_EQ(enabled.state(), MapRepresentations::all());
    syncWait(chosen.setRepresentation(MR::tags));
    // Setting a choice replaces the int with text under the same key.
    EXPECT_EQ(prefs->getString(QStringLiteral("map_representation")), QStringLiteral("tags"));
}

} // namespace
} // namespace velkaris
