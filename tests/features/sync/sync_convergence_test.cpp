/*
 * Simulated devices exchange notes through a shared place and must end up holding the same notes,
 * whatever order chunks, edits and runs come in. A test joins devices to one place, changes notes
 * on one of them, runs the devices in turn and compares what they hold. The place is a local
 * folder or a folder of the Drive test server; the fixture's medium() decides which, and joining,
 * running and reading back the delta files all follow it. The chunk tests also decode the pushed
 * files and merge them directly, which lets them force every order. Each device has its own clock,
 * which the tests move by hand to settle which version is newer.
 */
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "fixed_gdrive_auth.h"
#include "support/drive_test_server.h"
#include "sync_note_snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace velkaris::test {
namespace {

using Session = std::shared_ptr<CloudSyncSessionController>;

// Where the devices of a test meet: a shared folder, or a folder of the local
// Drive server reached through the real Drive transport.
enum class Medium { folder, drive };

class SyncConvergenceTest : public SyncGroupTest {
protected:
    // Decides for the whole fixture which branch joined, run and chunksInFolder take; subclasses
    // override it and the helpers stay the same.
    virtual Medium medium() const { return Medium::folder; }

    // Creates a device and points it at a place, by default the fixture's folder. With Drive the
    // path is only a key: the first device to name it creates the Drive folder, and later ones
    // with the same path get the same folder id and so meet there.
    SyncTestDevice& joined(const QString& name, const QString& path = QString()) {
        const QString place = path.isEmpty() ? folder() : path;
        if (medium() == Medium::folder) {
            SyncTestDevice& d = device(name);
            syncWait(d.state->setSyncFolderPath(place));
            return d;
        }
        // Comes before device(), so that m_deviceDrive is already set when the device is built.
        startDrive();
        if (!m_driveFolders.contains(place))
            m_driveFolders.insert(place, m_server.addFolder(QStringLiteral("velkaris-sync")));
        SyncTestDevice& d = device(name);
        syncWait(d.state->setGDriveState(DriveTestServer::kEmail, m_driveFolders.value(place)));
        return d;
    }
    // Does one complete sync run and blocks until it ends, with a new session each time so that no
    // session state carries over from one run to the next. A failed run reaches the caller as an
    // exception.
    SyncRunResult run(SyncTestDevice& d) {
        auto session = std::make_shared<CloudSyncSessionController>();
        if (medium() == Medium::drive)
            return syncWait(d.sync->syncGDriveNow({}, kSyncPassword, session));
        return syncWait(d.sync->syncFolderNow({}, kSyncPassword, session));
    }
    // Only the first call has an effect, so each joined device may call it. The server is started
    // before the auth and the transport that talk to it are built.
    void startDrive() {
        if (m_deviceDrive)
            return;
        m_server.start();
        m_deviceDrive =
            std::make_shared<GDriveRestSyncTransport>(std::make_shared<FixedGDriveAuth>(m_server), m_driveStallLimit);
    }

    DriveTestServer m_server;
    // Maps the path a test uses for a place to the id of the Drive folder that stands in for it.
    QHash<QString, QString> m_driveFolders;
    // Read once, when startDrive builds the transport: a test that wants another limit must set it
    // before its first joined().
    std::chrono::milliseconds m_driveStallLimit = GDriveRestSyncTransport::kRequestStallLimit;

    // Sorted, so that the lists of two devices compare equal whatever order their indexes yield.
    static QStringList fingerprints(SyncTestDevice& d) {
        QStringList out;
        for (const QString& fp : syncWait(d.index->localFingerprintSet()))
            out << fp;
        out.sort();
        return out;
    }
    QString deltaFolder() const { return folder() + QStringLiteral("/velkaris-sync"); }
    // The delta files of the shared place, in chunk order.
    std::vector<SyncDelta> chunksInFolder() {
        // Collects the raw file contents first, from either medium, so that decoding and sorting
        // are the same for both.
        std::vector<QByteArray> files;
        if (medium() == Medium::drive) {
            for (const DriveTestFile& f : m_server.childrenOf(m_driveFolders.value(folder())))
                if (f.name.endsWith(QStringLiteral(".tarvodelta")))
                    files.push_back(f.content);
        } else {
            for (const QString& name :
                 QDir(deltaFolder()).entryList({QStringLiteral("*.tarvodelta")}, QDir::Files, QDir::Name)) {
                QFile file(deltaFolder() + QLatin1Char('/') + name);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                files.push_back(file.readAll());
            }
        }
        std::vector<SyncDelta> out;
        for (const QByteArray& bytes : files)
            out.push_back(syncWait(SyncDeltaCodec::decode(bytes, kSyncPassword)));
        // The order of a listing need not be the order of the chunks, so the index stored inside
        // each delta decides. That index counts within one push, so the result is meaningful only
        // while the place holds the files of a single push.
        std::sort(out.begin(), out.end(),
                  [](const SyncDelta& x, const SyncDelta& y) { return x.chunkIndex < y.chunkIndex; });
        return out;
    }
    // Merges decoded chunks straight into the device, without a plan or a shared place. The order
    // holds positions in the chunks vector and may be any permutation. Passing tagLinks() tells
    // the merge whether the links in a chunk are the note's full set or only part of it.
    static void mergeInOrder(SyncTestDevice& d, const std::vector<SyncDelta>& chunks,
                             const std::vector<int>& order) {
        for (const int i : order) {
            const SyncDelta& delta = chunks[std::size_t(i)];
            syncWait(d.merge->mergeBundle(delta.bundle, MergePolicy::sync, {}, {}, UiYieldPriority::interactive,
                                          SyncMergeService::Flush::atEnd, delta.tagLinks()));
        }
    }
    // Labels a failing order with chunk numbers from 1: {2, 0, 1} becomes "chunks 3 1 2".
    static std::string describe(const std::vector<int>& order) {
        std::string out = "chunks";
        for (const int i : order)
            out += " " + std::to_string(i + 1);
        return out;
    }

    // A note whose three pictures (about 100 KB each) take a chunk each, with
    // the reserved tags that lock and bin it and two of its own, next to a
    // small note. A pushes it to the folder, where B has published its index.
    struct SpreadNote {
        QString uuid;
        NotesByUuid expected;
        std::vector<SyncDelta> chunks;
    };
    // Expects a place without delta files, since all files found there at the end are taken for
    // the chunks of this one push.
    SpreadNote pushSpreadNote(SyncTestDevice& a, SyncTestDevice& b) {
        run(b);
        a.clock->advanceMillis(60'000);
        const std::int64_t id = a.add(QStringLiteral("Blood test results"),
                                      {QStringLiteral("PRIVATE"), QStringLiteral("TRASH"),
                                       QStringLiteral("HEALTH"), QStringLiteral("LAB")},
                                      QStringLiteral("Lab"));
        for (int i = 0; i < 3; ++i) {
            a.clock->advanceMillis(1000);
            // The last argument differs per picture, so the three files differ in content, and
            // noise hardly compresses, which keeps them large.
            const StoredFile stored =
                attachFile(a, id, QStringLiteral("scan%1.png").arg(i), noisePng(185, 10 + i));
            // Base64 turns 3 bytes into 4 characters, so 98,304 bytes become 131,072 characters,
            // the most a batch holds. Smaller pictures could share a batch, and the note would
            // then spread over fewer than three chunks.
            EXPECT_GT(stored.sizeBytes, 98'304) << "a picture must fill a batch of its own";
        }
        a.add(QStringLiteral("Small note beside"), {QStringLiteral("IDEAS")});
        run(a);
        SpreadNote note;
        note.uuid = *syncWait(a.entries->getEntryWithTags(id))->entry.uuid;
        // Holds all of A's notes, the small one included, so a comparison also catches a chunk
        // that damages its neighbour.
        note.expected = notesOf(a);
        note.chunks = chunksInFolder();
        return note;
    }
};

// The same runs through either medium.
class SyncConvergenceAcrossMediaTest : public SyncConvergenceTest, public ::testing::WithParamInterface<Medium> {
protected:
    Medium medium() const override { return GetParam(); }
};

TEST_P(SyncConvergenceAcrossMediaTest, aNoteSpreadOverChunksArrivesWholeAndLockedInEveryOrder) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    const SpreadNote note = pushSpreadNote(a, b);
    ASSERT_EQ(note.chunks.size(), 3u);
    // Every chunk lists the note by the fingerprint B's plan asks for.
    const QStringList asked = fingerprints(a);
    for (const SyncDelta& chunk : note.chunks) {
        ASSERT_FALSE(chunk.entryFingerprints.isEmpty());
        for (const QString& fp : chunk.entryFingerprints)
            EXPECT_TRUE(asked.contains(fp));
        // The middle chunk carries only the spread note, so its first fingerprint is the spread
        // note's, and each chunk has to list it.
        EXPECT_TRUE(chunk.entryFingerprints.contains(note.chunks[1].entryFingerprints.value(0)));
    }

    // Starts in ascending order because next_permutation stops once it wraps around to it; that
    // way the loop covers all six orders.
    std::vector<int> order{0, 1, 2};
    int n = 0;
    do {
        SCOPED_TRACE(describe(order));
        // A new device for each order: one that had already merged the chunks would hide what a
        // bad order loses. It joins no place, as the chunks are handed to it directly.
        SyncTestDevice& fresh = device(QStringLiteral("order%1").arg(++n));
        mergeInOrder(fresh, note.chunks, order);
        const NotesByUuid got = notesOf(fresh);
        EXPECT_EQ(got, note.expected);
        // Guards the at() calls below, which would throw if the note had not arrived.
        ASSERT_TRUE(got.count(note.uuid));
        // PRIVATE and TRASH lock and bin the note, so losing these links would do more than drop a
        // label: the note would turn up unlocked or out of the trash.
        EXPECT_TRUE(PrivateTag::isPrivate(got.at(note.uuid).tags));
        EXPECT_TRUE(TrashTag::isTrashed(got.at(note.uuid).tags));
    } while (std::next_permutation(order.begin(), order.end()));

    {
        SCOPED_TRACE("restore from the folder");
        // This device has never run, so the restore has to rebuild all notes from the files alone.
        SyncTestDevice& restored = joined("restored");
        syncWait(restored.sync->restoreFromSyncStorage(kSyncPassword));
        EXPECT_EQ(notesOf(restored), note.expected);
        // Again over what it now holds: nothing is stripped.
        syncWait(restored.sync->restoreFromSyncStorage(kSyncPassword));
        EXPECT_EQ(notesOf(restored), note.expected);
    }
    {
        SCOPED_TRACE("a planned pull");
        // B has not run since A's push, so this is its first look at A's files, taken through the
        // normal plan and not through a direct merge.
        run(b);
        EXPECT_EQ(notesOf(b), note.expected);
        EXPECT_EQ(fingerprints(b), fingerprints(a));
        // The pictures came through unchanged: nothing goes back, nothing more comes.
        EXPECT_EQ(run(b), SyncRunResult{});
        EXPECT_EQ(run(a), SyncRunResult{});
    }
}

TEST_F(SyncConvergenceTest, chunksOfEarlierVersionsKeepTheTagsTheyDoNotCarry) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    SpreadNote note = pushSpreadNote(a, b);
    ASSERT_EQ(note.chunks.size(), 3u);
    // As earlier versions wrote them: the note's links only in its first chunk.
    std::vector<SyncDelta> legacy = note.chunks;
    ASSERT_EQ(legacy[1].bundle.entries.size(), 1u); // the middle chunk carries the spread note alone
    // The row id that links inside the bundles use to name the note; the chunks come from one push
    // and so share it.
    const std::int64_t noteRow = legacy[1].bundle.entries.front().id;
    for (std::size_t i = 0; i < legacy.size(); ++i) {
        SyncDelta& d = legacy[i];
        d.formatVersion = 2;
        d.bundle.formatVersion = 2;
        // Makes sure the first chunk really has the links. If it had none, the loop would strip
        // them everywhere and no order could bring the tags back.
        if (i == 0) {
            EXPECT_TRUE(std::any_of(d.bundle.entryTags.begin(), d.bundle.entryTags.end(),
                                    [&](const BackupEntryTag& l) { return l.entryId == noteRow; }));
            continue;
        }
        // Links of other entries stay. Afterwards the tag rows that no remaining link names go
        // too, so the chunk again carries only tags it uses.
        std::erase_if(d.bundle.entryTags, [&](const BackupEntryTag& l) { return l.entryId == noteRow; });
        QSet<std::int64_t> named;
        for (const BackupEntryTag& l : d.bundle.entryTags)
            named.insert(l.tagId);
        std::erase_if(d.bundle.tags, [&](const BackupTag& t) { return !named.contains(t.id); });
    }
    // The merge relies on this answer: with partial links, a tag that is absent from a chunk must
    // not be read as a tag taken off the note.
    ASSERT_EQ(legacy[0].tagLinks(), MergeTagLinks::partial);

    std::vector<int> order{0, 1, 2};
    int n = 0;
    do {
        SCOPED_TRACE(describe(order));
        SyncTestDevice& fresh = device(QStringLiteral("legacy%1").arg(++n));
        mergeInOrder(fresh, legacy, order);
        EXPECT_EQ(notesOf(fresh), note.expected);
        // Over a note it already holds, in any order: no tag is stripped.
        mergeInOrder(fresh, legacy, order);
        EXPECT_EQ(notesOf(fresh), note.expected);
    } while (std::next_permutation(order.begin(), order.end()));

    // The restore takes a push's chunks in their order, whatever times the
    // folder gives the files (here the last chunk is the newest file).
    TempDir other;
    // A separate place, so that the restoring device finds just the rewritten files and not A's
    // originals. No device has run here, so the subfolder has to be made by hand.
    const QString otherDeltas = other.path() + QStringLiteral("/velkaris-sync");
    ASSERT_TRUE(QDir().mkpath(otherDeltas));
    for (std::size_t i = 0; i < legacy.size(); ++i) {
        QFile file(otherDeltas + QLatin1Char('/') + legacy[i].fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(syncWait(SyncDeltaCodec::encodeInBackground(legacy[i], kSyncPassword)));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(qint64(i) * 60), QFileDevice::FileModificationTime);
    }
    SyncTestDevice& restored = joined("restored", other.path());
    syncWait(restored.sync->restoreFromSyncStorage(kSyncPassword));
    EXPECT_EQ(notesOf(restored), note.expected);
}

TEST_P(SyncConvergenceAcrossMediaTest, anEditMadeWhileThePeerMergesThePictureIsNeverOverwritten) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    run(b);
    const std::int64_t id = a.add(QStringLiteral("Garden plan, first draft"), {QStringLiteral("GARDEN")});
    a.clock->advanceMillis(1000);
    // Attached a second after the note was written, so the picture is a later change than the
    // text.
    attachFile(a, id, QStringLiteral("bed.png"), noisePng(120, 7));
    run(a);
    // A edits at 10:03; B merges the first draft with its picture at 10:05.
    a.clock->advanceMillis(3 * 60'000);
    syncWait(a.entries->updateEntry(id, QStringLiteral("Garden plan, with tomatoes"), std::nullopt, QString(),
                                    {QStringLiteral("GARDEN")}));
    // B's clock is set two minutes past A's edit. If merging the picture stamped the note with B's
    // time, the first draft would look newer than the edit and replace it on both devices.
    b.clock->set(a.clock->now().plusMillis(2 * 60'000));
    run(b);
    // B holds the old draft and A the edit, so several rounds let each device see the other's
    // answer and give a wrong version the chance to travel back.
    for (int i = 0; i < 3; ++i) {
        run(a);
        run(b);
    }
    const NotesByUuid onA = notesOf(a);
    EXPECT_EQ(notesOf(b), onA);
    ASSERT_EQ(onA.size(), 1u);
    // Equal notes alone would not do, as both devices could agree on the first draft. The text
    // must be the edit, and the picture must still be there.
    EXPECT_EQ(onA.begin()->second.content, QStringLiteral("Garden plan, with tomatoes"));
    EXPECT_EQ(onA.begin()->second.files.size(), 1);
}

TEST_P(SyncConvergenceAcrossMediaTest, aProvenNoteEditedAfterItsProofArrivesWhole) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    run(b);
    const std::int64_t root = a.add(QStringLiteral("Contract as signed"), {QStringLiteral("WORK")},
                                    QStringLiteral("Contract"));
    attachFile(a, root, QStringLiteral("signature.png"), noisePng(90, 3));
    // The proof row is written straight into A's database, so the test needs no proof service to
    // get a confirmed proof.
    syncWait(a.worker->run([root](SqlConnection& c) {
        c.execute("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                  "created_at) VALUES (?, 'hc', 'b', '', 'confirmed', 1)",
                  {root});
    }));
    // An edit after the proof keeps the proven version and adds a revision.
    a.clock->advanceMillis(60'000);
    // The fork yields a new row id, and the edit goes to that row; the root keeps the text that
    // was proven.
    const std::int64_t revision = syncWait(a.entries->forkRevisionFromRoot(root));
    syncWait(a.entries->updateEntry(revision, QStringLiteral("Contract as signed, with the annex"),
                                    QStringLiteral("Contract"), QString(), {QStringLiteral("WORK")}));
    run(a);
    run(b);
    EXPECT_EQ(notesOf(b), notesOf(a));
    EXPECT_EQ(fingerprints(b), fingerprints(a));
    const std::int64_t proofs = syncWait(b.worker->run([](SqlConnection& c) {
        return std::get<std::int64_t>(*c.scalar(QStringLiteral("SELECT count(*) FROM entry_proofs")));
    }));
    // The proof must arrive with the proven version and be stored once, even though the note now
    // has two versions.
    EXPECT_EQ(proofs, 1);
    // An empty result on both sides shows that the exchange has settled and neither device sends
    // the pair again.
    EXPECT_EQ(run(a), SyncRunResult{});
    EXPECT_EQ(run(b), SyncRunResult{});
}

// A folder that notes which files were read.
class CountingFolderTransport : public FolderSyncTransport {
public:
    // Uses the same subfolder name and file extension that deltaFolder() and the listings in the
    // test look for.
    CountingFolderTransport() : FolderSyncTransport(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta")) {}
    // The name is noted before the base class reads the file, so a read that fails is counted as
    // well. The arguments are taken by value because the coroutine may still need them after the
    // caller's temporaries are gone.
    QCoro::Task<ReadFile> readDelta(QString fileName, QString folderPath) override {
        read << fileName;
        ReadFile file = co_await FolderSyncTransport::readDelta(fileName, folderPath);
        co_return file;
    }
    QStringList read;
};

TEST_F(SyncConvergenceTest, aPullDoesNotReadFilesItHasReadAgainWhenThePeersFilesChange) {
    auto counting = std::make_shared<CountingFolderTransport>();
    // Must be in place before the first device joins. The devices then share this one transport,
    // so its list mixes the reads of all of them.
    m_folder = counting;
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    run(b);
    a.add(QStringLiteral("First"));
    run(a);
    run(b);
    const QStringList firstFiles = QDir(deltaFolder()).entryList({QStringLiteral("*.tarvodelta")}, QDir::Files);
    ASSERT_EQ(firstFiles.size(), 1);
    // A note whose file is gone: B keeps needing it.
    SyncTestDevice& d = joined("d");
    d.add(QStringLiteral("Second"));
    run(d);
    // Removes only the file that was not there before, which is the one with "Second". D's run has
    // already announced that note, so B goes on asking for something no file can deliver.
    for (const QString& name : QDir(deltaFolder()).entryList({QStringLiteral("*.tarvodelta")}, QDir::Files)) {
        if (!firstFiles.contains(name)) {
            ASSERT_TRUE(QFile::remove(deltaFolder() + QLatin1Char('/') + name));
        }
    }
    run(b);
    // A third device publishes a file: the peers' files have changed.
    SyncTestDevice& c = joined("c");
    c.add(QStringLiteral("Third"));
    run(c);
    // If the first file were gone, B could not read it anyway and the check below would prove
    // nothing.
    ASSERT_TRUE(QFile::exists(deltaFolder() + QLatin1Char('/') + firstFiles.front()));
    // Forgets the reads of earlier runs, so that the list holds only what the next run of B reads.
    counting->read.clear();
    run(b);
    EXPECT_FALSE(counting->read.contains(firstFiles.front()))
        << "a processed file whose notes are known is not downloaded and decrypted again";
    // The one file left to read is the one with "Third".
    EXPECT_EQ(counting->read.size(), 1);
    QStringList contents;
    for (const auto& [uuid, note] : notesOf(b))
        contents << note.content;
    contents.sort();
    // "Second" stays missing, as D does not run again and its file is gone.
    EXPECT_EQ(contents, (QStringList{QStringLiteral("First"), QStringLiteral("Third")}));
}

// A note brought back to a state it had before (restored from the trash) has
// that state's fingerprint again, which the other device absorbed and this
// one published back then: it must still go out and come in.
TEST_P(SyncConvergenceAcrossMediaTest, aNoteRestoredFromTheTrashIsRestoredOnTheOtherDevice) {
    SyncTestDevice& a = joined("a");
    SyncTestDevice& b = joined("b");
    run(b);
    const std::int64_t id = a.add(QStringLiteral("Shopping"), {QStringLiteral("HOME")});
    run(a);
    run(b);
    // The trashing and the restore each come a minute after the step before, so the three states
    // of the note have clearly ordered times.
    a.clock->advanceMillis(60'000);
    syncWait(a.entries->moveToTrash(id));
    // Both devices run while the note is in the trash, so B really takes over that state before
    // the restore undoes it.
    run(a);
    run(b);
    a.clock->advanceMillis(60'000);
    syncWait(a.entries->restoreFromTrash(id));
    for (int i = 0; i < 3; ++i) {
        run(a);
        run(b);
    }
    EXPECT_EQ(notesOf(b), notesOf(a));
}

// A device that saves a note in a state it pushed before makes a newer
// version of that state, whether it saved the note unchanged or took it out
// of the trash between two runs. The file it pushed back then holds the old
// version, which loses to the other device's later move to the trash: the new
// version must go out.
TEST_P(SyncConvergenceAcrossMediaTest, aNoteSavedAgainInAStatePushedBeforeWinsOverALaterBinningElsewhere) {
    using Resave = std::function<void(SyncTestDevice&, std::int64_t)>;
    const std::vector<std::pair<const char*, Resave>> cases{
        {"saved unchanged",
         [](SyncTestDevice& a, std::int64_t id) {
             const auto row = syncWait(a.entries->getEntryWithTags(id));
             // Writes the row's own values back: nothing visible changes, yet the save counts as a
             // new version at the current time.
             syncWait(a.entries->updateEntry(id, row->entry.content, row->entry.title, row->entry.metadata,
                                             row->tags, row->entry.source));
         }},
        {"binned and restored",
         [](SyncTestDevice& a, std::int64_t id) {
             // No sync run comes between the two steps, so the other device never hears of this
             // stay in the trash.
             syncWait(a.entries->moveToTrash(id));
             a.clock->advanceMillis(60'000);
             syncWait(a.entries->restoreFromTrash(id));
         }},
    };
    int n = 0;
    for (const auto& [name, resave] : cases) {
        SCOPED_TRACE(name);
        // Each case gets its own place and device names, so files and indexes of the first case
        // cannot affect the second. With Drive the path merely keys a new folder.
        TempDir shared;
        SyncTestDevice& a = joined(QStringLiteral("a%1").arg(n), shared.path());
        SyncTestDevice& b = joined(QStringLiteral("b%1").arg(n), shared.path());
        ++n;
        run(b);
        const std::int64_t id = a.add(QStringLiteral("Shopping"), {QStringLiteral("HOME")});
        run(a);
        run(b);
        b.clock->advanceMillis(60'000);
        // The note is looked up on B because a row id belongs to one device's database; A's id
        // need not fit here.
        syncWait(b.entries->moveToTrash(syncWait(b.entries->getAllEntriesWithTags()).at(0).entry.id));
        run(b);
        // A has not run since B binned the note, so it saves without knowing of that. Its clock
        // moves on 120 seconds against B's 60, which makes A's save the later change.
        a.clock->advanceMillis(120'000);
        resave(a, id);
        // Taken before the runs, so the checks at the end also catch A's own copy being
        // overwritten, not just a difference between the devices.
        const NotesByUuid latest = notesOf(a);
        ASSERT_EQ(latest.begin()->second.tags, QStringList{QStringLiteral("HOME")});
        for (int i = 0; i < 3; ++i) {
            run(a);
            run(b);
        }
        EXPECT_EQ(notesOf(a), latest);
        EXPECT_EQ(notesOf(b), latest);
    }
}

class SyncOverDriveTest : public SyncConvergenceTest {
protected:
    Medium medium() const override { return Medium::drive; }
};

TEST_F(SyncOverDriveTest, AStalledDriveFailsTheRunInsteadOfHoldingIt) {
    // Set before joined(), which builds the transport with this value. The short limit makes each
    // stalled request fail within a fraction of a second.
    m_driveStallLimit = std::chrono::milliseconds(300);
    SyncTestDevice& a = joined("a");
    a.add(QStringLiteral("A note"));
    // Each predicate picks the requests the server leaves hanging: first the listing that searches
    // for index files, then any POST, so a run is caught once while reading and once while
    // writing.
    const std::vector<std::pair<const char*, std::function<bool(const DriveTestRequest&)>>> stalls{
        {"the index listing", [](const DriveTestRequest& r) { return r.param("q").contains(".tarvoidx'"); }},
        {"the index upload", [](const DriveTestRequest& r) { return r.method == "POST"; }},
    };
    for (const auto& [name, stall] : stalls) {
        SCOPED_TRACE(name);
        m_server.stallWhen(stall);
        try {
            // The run must throw, or the failure below is recorded. Only a SyncException is
            // caught, so an error of another type fails the test as well.
            run(a);
            ADD_FAILURE() << "the run went through";
        } catch (const SyncException& e) {
            EXPECT_EQ(e.code(), "transport_timeout");
        }
    }
    // Lifts the stall and drops the connections still held open. The same device then runs again,
    // which shows that the two failed runs left nothing behind that blocks it.
    m_server.stallWhen({});
    m_server.closeConnections();
    EXPECT_NO_THROW(run(a)) << "the next run goes through";
}

// Runs each TEST_P once per medium. The generator gives the variants the endings "folder" and
// "drive" in place of a number; such names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Media, SyncConvergenceAcrossMediaTest, ::testing::Values(Medium::folder, Medium::drive),
                         [](const ::testing::TestParamInfo<Medium>& info) {
                             return std::string(info.param == Medium::drive ? "drive" : "folder");
                         });

} // namespace
} // namespace velkaris::test
