// Three installations and one shared folder. Each round one installation does
// a random thing a person does with notes (create, edit, tag or untag, attach
// pictures or files, trash, restore, lock as private) or syncs. At the end all
// sync until nothing moves; then they must hold the same notes, and each note
// must be what its latest version made it (a later edit replaces an earlier
// one as a whole), with every file ever attached and none missing.
//
// CI runs a few short seeds. VELKARIS_SYNC_RANDOM_ROUNDS sets the rounds per
// seed and VELKARIS_SYNC_RANDOM_SEED one seed of its own, for long runs:
//   VELKARIS_SYNC_RANDOM_ROUNDS=1000 VELKARIS_SYNC_RANDOM_SEED=7
//   build/tests/test_features --gtest_filter='*SyncRandomized*/0'

#include "sync_note_snapshot.h"

#include <QDir>
#include <QProcessEnvironment>

#include <map>
#include <random>

namespace velkaris::test {
namespace {

constexpr int kDefaultRounds = 20;
// The loop checks this before each pass, so passes 0 to 7 may run and the test fails if the eighth
// still moved something.
constexpr int kMaxSettlePasses = 8;

// What one user action left a note as: the oracle's record.
struct Version {
    // The name of the installation that acted. The time below is the one read back from the stored
    // row, which can be some seconds after the clock of the round.
    QString by;
    Instant at;
    std::optional<QString> title;
    QString content;
    QString metadata;
    QStringList tags;
    // Leaves out who and when, so a note that came back to an earlier state can be recognized in
    // the history.
    bool sameState(const Version& o) const {
        return title == o.title && content == o.content && metadata == o.metadata && tags == o.tags;
    }
};

class SyncRandomizedTest : public SyncGroupTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    // An unset variable, text that is no number, zero and negative values all give the fallback.
    // Seed 0 can therefore not be chosen.
    static int envInt(const char* name, int fallback) {
        bool ok = false;
        const int v = QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name)).toInt(&ok);
        return ok && v > 0 ? v : fallback;
    }
    // A seed from the environment replaces the parameter in all instances, so they would repeat
    // the same run; the filter for instance 0 shown at the top avoids that.
    std::uint32_t seed() const {
        return std::uint32_t(envInt("VELKARIS_SYNC_RANDOM_SEED", int(GetParam())));
    }

    // The folder is stored in each device's state because the syncs below are started without
    // naming one. m_names is filled in the order the devices are made, so one index serves both
    // lists.
    void SetUp() override {
        for (const char* name : {"one", "two", "three"}) {
            SyncTestDevice& d = device(QString::fromLatin1(name));
            syncWait(d.state->setSyncFolderPath(folder()));
            m_names.push_back(QString::fromLatin1(name));
        }
    }

    SyncTestDevice& at(std::size_t i) { return *m_devices[i]; }

    // One clock for all: every action happens ten seconds after the last, so
    // no two versions share a change time. The database keeps seconds, and a
    // write in the second of the last one moves a second on: attaching four
    // files makes a version three seconds after the action began.
    void tick() {
        // Ten seconds leave room for the longest action: four attachments end three seconds after
        // it began, still before the next round. All clocks move together, since an installation
        // lagging behind could write a later edit with an earlier time.
        m_now = m_now.plusMillis(10'000);
        for (auto& d : m_devices)
            d->clock->set(m_now);
    }

    // Takes the outcome of an action from the acting device's own database and files it as the
    // expected version. It has to run after the action and before the next tick(), because it
    // compares the row's time with m_now. Its assertions leave only this method, which is why the
    // test asks for fatal failures after every round.
    void record(SyncTestDevice& d, std::int64_t id) {
        const auto row = syncWait(d.entries->getEntryWithTags(id));
        ASSERT_TRUE(row && row->entry.uuid);
        QStringList tags = TagUtils::normalizeAll(row->tags);
        tags.sort();
        // An action that changed nothing (restoring a note not in the trash)
        // made no version.
        if (row->entry.updatedAt < m_now)
            return;
        // The versions of all installations go into one list per uuid. Time only moves forward, so
        // back() is the newest one and thereby the state all must end up with, even if its author
        // had not yet seen the version before it.
        auto& versions = m_versions[*row->entry.uuid];
        ASSERT_TRUE(versions.empty() || versions.back().at < row->entry.updatedAt) << "two versions share a time";
        versions.push_back(Version{m_current, row->entry.updatedAt, row->entry.title, row->entry.content,
                                   row->entry.metadata, tags});
    }

    // Leaves out system entries, so that no random action picks one of them.
    std::vector<EntryWithTags> notesOn(SyncTestDevice& d) {
        std::vector<EntryWithTags> out;
        for (EntryWithTags& row : syncWait(d.entries->getAllEntriesWithTags()))
            if (!SystemTags::isSystemEntry(row.tags))
                out.push_back(std::move(row));
        return out;
    }

    // The list must not be empty, as size() - 1 would wrap around. The result refers into the
    // list: a caller passing a temporary has to copy it within the same statement, as the tag
    // action does.
    template <class T> const T& pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(m_rng)];
    }
    // Both ends are included, so between(0, 3) == 0 is true one time in four.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // updateEntry() takes the whole entry, so the unchanged fields are passed back as they were
    // read and tags replaces the full list.
    void saveTags(SyncTestDevice& d, const EntryWithTags& row, const QStringList& tags) {
        syncWait(d.entries->updateEntry(row.entry.id, row.entry.content, row.entry.title, row.entry.metadata, tags,
                                        row.entry.source));
        record(d, row.entry.id);
    }

    // One round; returns what was done, for the trace.
    QString step(std::size_t who) {
        SyncTestDevice& d = at(who);
        m_current = m_names[who];
        static const QStringList kPool{"HOME", "WORK", "IDEAS", "HEALTH", "TRAVEL"};
        // Comes before any change, since record() treats a row older than m_now as not changed in
        // this round.
        tick();
        const std::vector<EntryWithTags> notes = notesOn(d);
        // Shares out of 100: create 15, edit 15, tag 10, untag 8, attach 10, trash 7, restore 5,
        // lock 5, sync 25. On an installation without notes the 60 in the middle also become
        // create, which keeps pick() away from an empty list.
        int action = between(0, 99);
        if (notes.empty() && action >= 15 && action < 75)
            action = 0; // nothing to change yet: create
        if (action < 15) {
            QStringList tags;
            for (const QString& tag : kPool)
                if (between(0, 3) == 0)
                    tags << tag;
            // Counted across all installations, so no two notes start with the same text.
            const int n = ++m_created;
            std::optional<QString> title;
            if (between(0, 1))
                title = QStringLiteral("Note %1").arg(n);
            const std::int64_t id = d.add(QStringLiteral("note %1 written on %2").arg(n).arg(m_names[who]), tags,
                                          title);
            record(d, id);
            return QStringLiteral("create %1").arg(n);
        }
        // A sync is not recorded: what it brings in are versions already noted where they were
        // made.
        if (action >= 75) {
            syncWait(d.sync->syncFolderNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>()));
            return QStringLiteral("sync");
        }
        // Refers into notes, which therefore has to live until the end of the round.
        const EntryWithTags& row = pick(notes);
        const QString which = row.entry.uuid.value_or(QString()).left(6);
        // Appends a line with a running number. Each edit thus leaves its own text, and a lost one
        // can be told from the content.
        if (action < 30) {
            const QString content = row.entry.content + QStringLiteral("\nedit %1 on %2").arg(++m_edits).arg(m_names[who]);
            syncWait(d.entries->updateEntry(row.entry.id, content, row.entry.title, row.entry.metadata, row.tags,
                                            row.entry.source));
            record(d, row.entry.id);
            return QStringLiteral("edit ") + which;
        }
        if (action < 40) {
            QStringList tags = row.tags;
            // The drawn tag may already be on the note. That does no harm to the expectation,
            // because record() normalizes the tags it reads back.
            tags << pick(std::vector<QString>(kPool.begin(), kPool.end()));
            saveTags(d, row, tags);
            return QStringLiteral("tag ") + which;
        }
        if (action < 48) {
            QStringList tags = row.tags;
            // A note without tags is saved with its empty list. Otherwise any tag can go,
            // including the PRIVATE one that a lock has added.
            if (!tags.isEmpty())
                tags.removeAt(between(0, int(tags.size()) - 1));
            saveTags(d, row, tags);
            return QStringLiteral("untag ") + which;
        }
        if (action < 58) {
            // All files of a round make one version: record() runs once after the loop and takes
            // the time of the last attachment.
            const int files = between(1, 4);
            for (int i = 0; i < files; ++i) {
                // The number goes into the file name, so names are unique over all installations
                // and the final count can be compared with m_files.
                const int n = ++m_files;
                if (between(0, 1)) {
                    // Noise stays about side * side * 3 bytes as WebP: 40 to 120 KB.
                    attachFile(d, row.entry.id, QStringLiteral("picture%1.png").arg(n),
                               noisePng(between(116, 200), std::uint32_t(m_rng())));
                } else {
                    // The buffer starts with undefined content, and the loop below sets every byte
                    // from the seeded generator, so a repeated seed attaches the same bytes.
                    QByteArray bytes(between(40'000, 120'000), Qt::Uninitialized);
                    for (char& c : bytes)
                        c = char(m_rng());
                    attachFile(d, row.entry.id, QStringLiteral("file%1.bin").arg(n), bytes);
                }
            }
            record(d, row.entry.id);
            return QStringLiteral("attach %1 to ").arg(files) + which;
        }
        if (action < 65) {
            syncWait(d.entries->moveToTrash(row.entry.id));
            record(d, row.entry.id);
            return QStringLiteral("trash ") + which;
        }
        if (action < 70) {
            syncWait(d.entries->restoreFromTrash(row.entry.id));
            record(d, row.entry.id);
            return QStringLiteral("restore ") + which;
        }
        // The tag is appended even if the note is already locked; record() again takes whatever
        // was stored.
        saveTags(d, row, row.tags + QStringList{QStringLiteral("PRIVATE")});
        return QStringLiteral("lock ") + which;
    }

    // Where the installations disagree on a note: each one's row and the
    // versions the note went through.
    QString differences() {
        std::vector<NotesByUuid> held;
        for (std::size_t i = 0; i < m_devices.size(); ++i)
            held.push_back(notesOf(at(i)));
        QStringList out;
        for (const auto& [uuid, versions] : m_versions) {
            const auto same = [&](std::size_t i) {
                // The counts are compared first because at() throws for a missing uuid. A note
                // absent on both sides counts as the same.
                return held[i].count(uuid) == held[0].count(uuid) &&
                       (!held[0].count(uuid) || held[i].at(uuid) == held[0].at(uuid));
            };
            if (same(1) && same(2))
                continue;
            out << history(uuid);
        }
        return out.join(QLatin1Char('\n'));
    }

    // Lists the rows as they are stored on each installation, then the recorded versions. Two rows
    // with one uuid give two lines, which shows a doubled note. Callers pass uuids from
    // m_versions; an unknown one would be added there with an empty list.
    QString history(const QString& uuid) {
        QStringList out;
        const std::vector<Version>& versions = m_versions[uuid];
        {
            out << QStringLiteral("note %1:").arg(uuid.left(8));
            for (std::size_t i = 0; i < m_devices.size(); ++i) {
                for (const EntryWithTags& row : syncWait(at(i).entries->getAllRawEntriesWithTags())) {
                    if (row.entry.uuid != uuid)
                        continue;
                    out << QStringLiteral("  %1 id=%2 at=%3 tags=%4 meta=%5")
                               .arg(m_names[i])
                               .arg(row.entry.id)
                               .arg(row.entry.updatedAt.toIsoUtc())
                               .arg(row.tags.join(QLatin1Char(',')))
                               .arg(QString(row.entry.metadata).replace(QLatin1Char('\n'), QLatin1Char('/')));
                }
            }
            // The addresses are compared so that the latest version is not marked as equal to
            // itself. A mark on an older version shows that the note returned to a former state,
            // whose content can look like a lost edit.
            for (const Version& v : versions)
                out << QStringLiteral("  version by %1 at %2 tags=%3%4")
                           .arg(v.by, v.at.toIsoUtc(), v.tags.join(QLatin1Char(',')),
                                &v != &versions.back() && v.sameState(versions.back())
                                    ? QStringLiteral(" (the same state as the latest)")
                                    : QString());
            // Only on request, as it reads catalogs for each pair of installations and decodes
            // every delta file in the folder.
            if (qEnvironmentVariableIsSet("VELKARIS_SYNC_RANDOM_DEBUG")) {
                for (std::size_t i = 0; i < m_devices.size(); ++i) {
                    const EntryCatalog catalog = syncWait(at(i).index->localEntryCatalog());
                    const QString fp = catalog.entriesByUuid.value(uuid).value_or(QString());
                    const QSet<QString> absorbed = syncWait(at(i).state->absorbedFingerprints());
                    const QSet<QString> published = syncWait(at(i).state->publishedFingerprints());
                    out << QStringLiteral("  %1 fp=%2").arg(m_names[i], fp.left(10));
                    for (std::size_t j = 0; j < m_devices.size(); ++j) {
                        // For each pair, tells whether installation i has absorbed or published
                        // the version that j holds now. With i equal to j this is its own version.
                        const QString other = syncWait(at(j).index->localEntryCatalog()).entriesByUuid.value(uuid).value_or(QString());
                        out << QStringLiteral("    holds %1's fp: absorbed=%2 published=%3")
                                   .arg(m_names[j])
                                   .arg(absorbed.contains(other))
                                   .arg(published.contains(other));
                    }
                }
                const QString deltas = folder() + QStringLiteral("/velkaris-sync");
                for (const QString& name : QDir(deltas).entryList({QStringLiteral("*.tarvodelta")}, QDir::Files,
                                                                  QDir::Name)) {
                    QFile file(deltas + QLatin1Char('/') + name);
                    if (!file.open(QIODevice::ReadOnly))
                        continue;
                    // Each delta that can be opened is decoded in full to find the rows of this
                    // one note, which shows the versions that are still in the folder.
                    const SyncDelta delta = syncWait(SyncDeltaCodec::decode(file.readAll(), kSyncPassword));
                    for (const BackupEntry& e : delta.bundle.entries) {
                        if (e.uuid != uuid)
                            continue;
                        out << QStringLiteral("  file %1 row at %2 lists %3")
                                   .arg(name.right(40), e.updatedAt.toIsoUtc(),
                                        delta.entryFingerprints.join(QLatin1Char(',')).left(60));
                    }
                }
            }
        }
        return out.join(QLatin1Char('\n'));
    }

    // Set by step() before anything is recorded, and stored by record() as the author of the
    // version.
    QString m_current;
    std::vector<QString> m_names;
    std::mt19937 m_rng;
    // A fixed start instead of the real time, so the times in a trace are the same each time a
    // seed is run.
    Instant m_now = Instant::fromSeconds(1709632800);
    // Per uuid, oldest version first; record() enforces strictly rising times.
    std::map<QString, std::vector<Version>> m_versions;
    int m_created = 0, m_edits = 0, m_files = 0;
};

TEST_P(SyncRandomizedTest, threeInstallationsConvergeWithoutLosingAnEditATagOrAFile) {
    // Has to come before the first draw. Who acts, what happens and the file contents all come
    // from this one generator, so the same seed and number of rounds repeat the run on the same
    // standard library.
    m_rng.seed(seed());
    const int rounds = envInt("VELKARIS_SYNC_RANDOM_ROUNDS", kDefaultRounds);
    QStringList done;
    for (int round = 0; round < rounds; ++round) {
        const std::size_t who = std::size_t(between(0, 2));
        done << m_names[who] + QLatin1Char(' ') + step(who);
        // An assertion that failed inside record() has only ended that method; without this check
        // the rounds would go on with an incomplete list of versions.
        if (HasFatalFailure())
            return;
    }
    // Failures from here on print the seed and every action in order, which is what a repeat of
    // the run needs.
    SCOPED_TRACE(QStringLiteral("seed %1: %2").arg(seed()).arg(done.join(QStringLiteral("; "))).toStdString());

    // Everyone syncs until a whole pass moves nothing.
    int passes = 0;
    // One pass is seldom enough. A note made on "three" is sent when its turn comes last, "one"
    // can fetch it only in the second pass, and a further pass has to confirm that all is quiet.
    for (bool moved = true; moved; ++passes) {
        ASSERT_LT(passes, kMaxSettlePasses) << "still moving";
        moved = false;
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            tick();
            const SyncRunResult r = syncWait(
                at(i).sync->syncFolderNow({}, kSyncPassword, std::make_shared<CloudSyncSessionController>()));
            // A result equal to a default one means that the run moved nothing. One installation
            // that moved something is enough for another pass.
            moved = moved || !(r == SyncRunResult{});
        }
    }

    const NotesByUuid first = notesOf(at(0));
    // Once all three agree, checking the first against the recorded versions checks the others
    // too.
    const bool agree = notesOf(at(1)) == first && notesOf(at(2)) == first;
    EXPECT_TRUE(agree) << differences().toStdString();
    // Together with the lookup of every recorded uuid below, equal sizes rule out notes that no
    // action created.
    EXPECT_EQ(first.size(), m_versions.size()) << "a note is missing or doubled";
    for (const auto& [uuid, versions] : m_versions) {
        SCOPED_TRACE(uuid.left(8).toStdString());
        const auto got = first.find(uuid);
        ASSERT_NE(got, first.end()) << "note missing";
        const Version& latest = versions.back();
        EXPECT_EQ(got->second.title, latest.title);
        EXPECT_EQ(got->second.content, latest.content) << "an edit no later edit replaced is lost";
        EXPECT_EQ(got->second.tags, latest.tags) << "a tag is lost or comes back";
        // The history is added once per note, even when content and tags are both wrong. The
        // checks above do not end the loop, so all wrong notes are reported.
        if (got->second.content != latest.content || got->second.tags != latest.tags)
            ADD_FAILURE() << history(uuid).toStdString();
    }
    // Every file attached anywhere is on every installation, bytes and all.
    QSet<QString> files;
    // Collects the union over all installations, so a file that only one of them holds is noticed.
    // Each item joins the uuid with name, kind, size and hash: a file on the wrong note or with
    // damaged bytes counts as a different one.
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        for (const auto& [uuid, note] : notesOf(at(i)))
            for (const QString& f : note.files)
                files.insert(uuid + QLatin1Char(' ') + f);
    QSet<QString> onFirst;
    for (const auto& [uuid, note] : first)
        for (const QString& f : note.files)
            onFirst.insert(uuid + QLatin1Char(' ') + f);
    EXPECT_EQ(onFirst, files);
    // If the rounds attached seven files, seven must be here, also those whose note was later
    // edited, trashed or locked elsewhere. Comparing the sets alone would not notice a file lost
    // on all installations.
    EXPECT_EQ(onFirst.size(), m_files) << "a file is missing or doubled";
    // Goes into the test report, where a growing number of passes can be seen before the limit is
    // reached.
    RecordProperty("settle_passes", passes);
}

// The number at the end of a test's name is the position in this list and not the seed: instance 0
// runs seed 1.
INSTANTIATE_TEST_SUITE_P(Seeds, SyncRandomizedTest, ::testing::Values(1u, 2u, 3u));

} // namespace
} // namespace velkaris::test
