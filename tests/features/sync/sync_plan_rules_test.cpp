// The comparison rules of a plan and the choice of superseded own deltas.

#include "features/sync/domain/own_delta_pruning.h"
#include "features/sync/domain/sync_plan_rules.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

EntryCatalog catalog(std::initializer_list<std::pair<const char*, const char*>> uuidToFp,
                     std::initializer_list<const char*> loose = {}) {
    EntryCatalog c;
    for (const auto& [uuid, fp] : uuidToFp) {
        c.fingerprints.insert(fp);
        c.entriesByUuid.insert(uuid, fp);
    }
    for (const char* fp : loose)
        c.fingerprints.insert(fp);
    return c;
}

PeerSyncCatalog peersOf(std::initializer_list<EntryCatalog> peers) {
    PeerSyncCatalog p;
    for (const EntryCatalog& c : peers)
        p.add(c);
    return p;
}

struct DiffCase {
    const char* name;
    EntryCatalog local;
    PeerSyncCatalog peers;
    QStringList pull;
    QStringList push;
};

TEST(SyncPlanRulesTest, PullAndPushDiffs) {
    const std::vector<DiffCase> cases{
        {"no peer", catalog({{"u1", "a"}}), PeerSyncCatalog{}, {}, {"a"}},
        {"same", catalog({{"u1", "a"}}), peersOf({catalog({{"u1", "a"}})}), {}, {}},
        // The local side already holds the peer's version under another uuid:
        // nothing is pulled for u1, but the local version is pushed.
        {"peer version held elsewhere",
         catalog({{"u1", "a"}, {"u2", "b"}}),
         peersOf({catalog({{"u1", "b"}, {"u2", "b"}})}),
         {},
         {"a"}},
        {"peer version missing", catalog({{"u1", "a"}}), peersOf({catalog({{"u1", "b"}})}), {"b"}, {"a"}},
        {"version-1 peer index", catalog({{"u1", "a"}}), peersOf({catalog({}, {"a", "z"})}), {"z"}, {}},
        {"uuid-less local entry", catalog({}, {"loose"}), peersOf({catalog({})}), {}, {"loose"}},
        {"one of two peers lacks it",
         catalog({{"u1", "a"}}),
         peersOf({catalog({{"u1", "a"}}), catalog({{"u9", "q"}})}),
         {"q"},
         {"a"}},
        // The union keeps the later peer's "c" for u1, pulled by the first
        // rule; "b" is then no value of the union and comes from the second.
        {"two peers disagree",
         catalog({}),
         peersOf({catalog({{"u1", "b"}}), catalog({{"u1", "c"}})}),
         {"c", "b"},
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncPlanRules::diffPullFingerprints(c.local, c.peers).toList(), c.pull) << c.name;
        EXPECT_EQ(SyncPlanRules::diffPushFingerprints(c.local, c.peers).toList(), c.push) << c.name;
    }
}

TEST(SyncPlanRulesTest, ExcludingAndRepublishing) {
    const OrderedStringSet abc{"a", "b", "c"};
    EXPECT_EQ(SyncPlanRules::excludeAbsorbedPullFingerprints(abc, {"b"}).toList(), QStringList({"a", "c"}));
    EXPECT_EQ(SyncPlanRules::excludeAbsorbedPullFingerprints(abc, {}).toList(), abc.toList());

    // An absorbed fingerprint stays left out unless a peer holds it as its
    // version of a note held here in another version (it may be a newer
    // version back in an earlier state).
    const PeerSyncCatalog peers = peersOf({catalog({{"u1", "old"}, {"u2", "theirs"}})});
    EXPECT_EQ(SyncPlanRules::absorbedStillLeftOut({"old", "theirs", "other"}, catalog({{"u1", "new"}}), peers),
              (QSet<QString>{"theirs", "other"}));
    EXPECT_EQ(SyncPlanRules::absorbedStillLeftOut({"old"}, catalog({{"u1", "old"}}), peers), QSet<QString>{"old"});

    const OrderedStringSet push{"a"};
    SyncFileMeta listsB;
    listsB.fingerprints = {"b"};
    SyncFileMeta noManifest;
    EXPECT_EQ(SyncPlanRules::includeUncoveredPublishedPushes(push, {listsB}, {}).toList(), QStringList{"a"});
    EXPECT_EQ(SyncPlanRules::includeUncoveredPublishedPushes(push, {}, abc).toList(), abc.toList());
    EXPECT_EQ(SyncPlanRules::includeUncoveredPublishedPushes(push, {noManifest}, abc).toList(),
              QStringList{"a"});
    EXPECT_EQ(SyncPlanRules::includeUncoveredPublishedPushes(push, {noManifest, listsB}, abc).toList(),
              QStringList({"a", "c"}));
}

const QString kDev = QStringLiteral("dev1");

SyncFileMeta delta(const QString& name, int secondsAt, QStringList fps, const QString& device = kDev) {
    SyncFileMeta m;
    m.fileName = name + ".tarvodelta";
    m.deviceId = device;
    m.exportedAt = Instant::fromSeconds(secondsAt);
    m.fingerprints = std::move(fps);
    return m;
}

QStringList names(const std::vector<SyncFileMeta>& list) {
    QStringList out;
    for (const auto& m : list)
        out << m.fileName.chopped(11);
    return out;
}

TEST(OwnDeltaPruningTest, SupersededPushes) {
    const QSet<QString> live{"a", "b", "c"};
    const auto older = delta("dev1_A", 100, {"a", "x"});
    const auto newer1 = delta("dev1_B_c1of2", 200, {"a"});
    const auto newer2 = delta("dev1_B_c2of2", 200, {"b"});

    // Everything alive in A is in the newer complete push B.
    EXPECT_EQ(names(OwnDeltaPruning::selectObsoleteOwnDeltas(live, {older, newer1, newer2}, kDev, {})),
              QStringList{"dev1_A"});
    // B lacks a chunk: it covers nothing, A stays.
    EXPECT_TRUE(OwnDeltaPruning::selectObsoleteOwnDeltas(live, {older, newer2}, kDev, {}).empty());
    // The current run's files are never superseded.
    EXPECT_TRUE(
        OwnDeltaPruning::selectObsoleteOwnDeltas(live, {older, newer1, newer2}, kDev, {"dev1_A.tarvodelta"})
            .empty());
    // The newest push is superseded when nothing it carries is alive, unless kept.
    const auto dead = delta("dev1_C", 300, {"gone"});
    EXPECT_EQ(names(OwnDeltaPruning::selectObsoleteOwnDeltas(live, {dead}, kDev, {})), QStringList{"dev1_C"});
    EXPECT_TRUE(OwnDeltaPruning::selectObsoleteOwnDeltas(live, {dead}, kDev, {"dev1_C.tarvodelta"}).empty());
    // Other devices' files, files without fingerprints and an empty live set are left alone.
    EXPECT_TRUE(
        OwnDeltaPruning::selectObsoleteOwnDeltas(live, {delta("dev2_C", 300, {"gone"}, "dev2")}, kDev, {})
            .empty());
    EXPECT_TRUE(OwnDeltaPruning::selectObsoleteOwnDeltas(live, {delta("dev1_D", 300, {})}, kDev, {}).empty());
    EXPECT_TRUE(OwnDeltaPruning::selectObsoleteOwnDeltas({}, {dead}, kDev, {}).empty());
}

TEST(OwnDeltaPruningTest, ManifestCapAndOrder) {
    QStringList full;
    for (int i = 0; i < 27; ++i)
        full << QStringLiteral("g%1").arg(i);
    const QSet<QString> live{"a"};
    // A Drive manifest of 27 may be cut short: never superseded.
    EXPECT_TRUE(
        OwnDeltaPruning::selectObsoleteOwnDeltas(live, {delta("dev1_M", 100, full)}, kDev, {}, 27).empty());
    EXPECT_EQ(
        OwnDeltaPruning::selectObsoleteOwnDeltas(live, {delta("dev1_M", 100, full)}, kDev, {}, 0).size(), 1u);

    // Oldest first among the obsolete.
    const auto list = OwnDeltaPruning::selectObsoleteOwnDeltas(
        live, {delta("dev1_2", 200, {"a"}), delta("dev1_1", 100, {"a"}), delta("dev1_3", 300, {"a"})}, kDev,
        {});
    EXPECT_EQ(names(list), QStringList({"dev1_1", "dev1_2"}));
    EXPECT_EQ(OwnDeltaPruning::exportBase("dev1_T_c3of12.tarvodelta"), "dev1_T");
    EXPECT_EQ(OwnDeltaPruning::exportBase(".hidden"), ".hidden");
}

TEST(OwnDeltaPruningTest, PeersCoverAllFingerprints) {
    const auto p1 = catalog({{"u1", "a"}}, {"b"});
    const auto p2 = catalog({{"u1", "a"}});
    EXPECT_TRUE(OwnDeltaPruning::peersCoverAllFingerprints({}, {}));
    EXPECT_FALSE(OwnDeltaPruning::peersCoverAllFingerprints({}, {"a"}));
    EXPECT_TRUE(OwnDeltaPruning::peersCoverAllFingerprints({p1, p2}, {"a"}));
    EXPECT_FALSE(OwnDeltaPruning::peersCoverAllFingerprints({p1, p2}, {"a", "b"}));
}

} // namespace
