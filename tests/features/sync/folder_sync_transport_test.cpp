// The folder medium on a real temporary folder.

#include "core/debug/app_log_buffer.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_sync_transport.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/data/icloud_sync_transport.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velkaris;
using velkaris::test::syncWait;

namespace {

// Checks the folder transport against real files. The fixture's helpers write straight to the
// disk, past the transport, so a test can set up what another program might have left there; the
// transport is then called through syncWait, and its listings, contents, exceptions and log lines
// are compared. The temporary folder is new for each test, but the log buffer is one shared
// instance, so a test that counts warnings has to clear it after its set-up and before listing.
// The last test needs no folder: it checks the codes of two transports that fail when called.
class FolderSyncTransportTest : public ::testing::Test {
protected:
    // Must stay the same folder name that m_transport is built with below, or the helpers would
    // write where the transport does not look.
    QString sub() const { return QDir(m_dir.path()).filePath("velkaris-sync"); }
    // Creates the sync folder on demand, so a test that calls neither this nor sparse starts
    // without one. A failed ASSERT here returns from the helper alone, and the test carries on.
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(sub());
        QFile f(QDir(sub()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file of the given length that takes no room on the disk.
    void sparse(const QString& name, qint64 length) {
        QDir().mkpath(sub());
        QFile f(QDir(sub()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing an empty file fills it with zero bytes, which is why the digest expected for
        // such a file is that of a run of zeros.
        ASSERT_TRUE(f.resize(length));
    }
    // Keeps the lines in buffer order and drops the ones that are not about a file left out, so
    // other log output does not disturb the counts.
    static QStringList warnings() {
        QStringList out;
        for (const auto& e : AppLogBuffer::instance().entries())
            if (e.line.contains(QStringLiteral(" WRN Folder sync: left out ")))
                out << e.line;
        return out;
    }
    // The order is kept, so one comparison of names checks sorting, missing entries and surplus
    // entries together.
    QStringList names(const std::vector<SyncFileMeta>& list) {
        QStringList out;
        for (const auto& m : list)
            out << m.fileName;
        return out;
    }

    velkaris::test::TempDir m_dir;
    // The extension is given without its dot. The parent folder is no part of the transport: it
    // comes with each call.
    FolderSyncTransport m_transport{QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta")};
};

TEST_F(FolderSyncTransportTest, AMissingFolderListsNothing) {
    EXPECT_TRUE(syncWait(m_transport.listDeltas(m_dir.path())).empty());
    EXPECT_TRUE(syncWait(m_transport.listIndices(m_dir.path())).empty());
    // Passes by not throwing: deleting a file that is not there is no error, even when the folder
    // itself is missing.
    syncWait(m_transport.deleteDelta("absent.tarvodelta", m_dir.path()));
}

TEST_F(FolderSyncTransportTest, ListingsAreSortedReadWholeAndSkipOtherFiles) {
    const QString dev = QStringLiteral("0f6c2a4e-7d1b-4c3a-9e8f-1a2b3c4d5e6f");
    put(dev + "_2026-03-01T09-15-00.000Z.tarvodelta", "second");
    // Carries the earlier date but is written second, and has its extension in capitals: it must
    // still be recognised and come first.
    put(dev + "_2026-01-01T09-15-00.000Z_c1of2.TARVODELTA", "first");
    put("_odd.tarvodelta", "x");
    put("notes.txt", "y");
    put("abc.tarvoidx", "index bytes");
    put("DEF.TARVOIDX", "other index");
    // Folders with matching extensions: only the file type tells them from real sync files.
    QDir().mkpath(QDir(sub()).filePath("nested.tarvodelta"));
    QDir().mkpath(QDir(sub()).filePath("nested.tarvoidx"));

    const auto deltas = syncWait(m_transport.listDeltas(m_dir.path()));
    // Names sort by character code: 2026-01 before 2026-03, and the digit 0 before the underscore.
    ASSERT_EQ(names(deltas),
              QStringList({"0f6c2a4e-7d1b-4c3a-9e8f-1a2b3c4d5e6f_2026-01-01T09-15-00.000Z_c1of2.TARVODELTA",
                           dev + "_2026-03-01T09-15-00.000Z.tarvodelta", "_odd.tarvodelta"}));
    EXPECT_EQ(deltas[0].deviceId, dev);
    // Nothing stands before the underscore in _odd, so there is no device id to take from the
    // name.
    EXPECT_EQ(deltas[2].deviceId, "unknown");
    EXPECT_EQ(deltas[1].byteLength, 6);
    EXPECT_EQ(deltas[1].sha256,
              QString::fromLatin1(QCryptographicHash::hash("second", QCryptographicHash::Sha256).toHex()));
    EXPECT_FALSE(deltas[1].remoteFileId);
    EXPECT_TRUE(deltas[1].fingerprints.isEmpty());

    auto indices = syncWait(m_transport.listIndices(m_dir.path()));
    ASSERT_EQ(indices.size(), 2u);
    // Capitals sort before small letters, so DEF precedes abc; ignoring case would turn them
    // round. The extension is cut off whatever its case.
    EXPECT_EQ(indices[0].name, "DEF");
    EXPECT_EQ(indices[1].name, "abc");
    EXPECT_EQ(indices[1].bytes, "index bytes");
}

TEST_F(FolderSyncTransportTest, WritesReplaceInPlaceWithoutLeavingTemporaryFiles) {
    syncWait(m_transport.writeDelta("one", "a.tarvoidx", m_dir.path()));
    syncWait(m_transport.writeDelta("two", "a.tarvoidx", m_dir.path()));
    EXPECT_EQ(syncWait(m_transport.readDelta("a.tarvoidx", m_dir.path())).bytes, "two");
    // Hidden files are included, so a leftover temporary file with a leading dot would show up
    // too.
    EXPECT_EQ(QDir(sub()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.tarvoidx"});

    syncWait(m_transport.deleteDelta("a.tarvoidx", m_dir.path()));
    // Reading an absent file throws, unlike deleting one.
    EXPECT_THROW(syncWait(m_transport.readDelta("a.tarvoidx", m_dir.path())), FolderSyncException);
    // A name that would leave the sync folder is refused.
    EXPECT_THROW(syncWait(m_transport.writeDelta("x", "../escape.tarvodelta", m_dir.path())),
                 FolderSyncException);
    // The parent step would lead from the sync folder to exactly this path, so its absence shows
    // that nothing was written before the refusal.
    EXPECT_FALSE(QFile::exists(m_dir.file("escape.tarvodelta")));

    // Written with its name made durable later: readable at once, no
    // temporary file left, and settling the names of a folder that is gone
    // fails.
    syncWait(m_transport.writeDelta("three", "b.tarvodelta", m_dir.path(), true));
    EXPECT_EQ(syncWait(m_transport.readDelta("b.tarvodelta", m_dir.path())).bytes, "three");
    EXPECT_EQ(QDir(sub()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.tarvodelta"});
    syncWait(m_transport.settleNames(m_dir.path()));
    // Asserted because the next expectation means nothing while the folder still exists.
    ASSERT_TRUE(QDir(sub()).removeRecursively());
    EXPECT_THROW(syncWait(m_transport.settleNames(m_dir.path())), FolderSyncException);
}

// A file name comes from another device's listing or index: whatever it
// says, it addresses a file directly in the sync folder or nothing at all.
TEST_F(FolderSyncTransportTest, NamesNeverLeaveTheSyncFolder) {
    const QString outside = m_dir.file("outside.tarvodelta");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outside");
    }
    // Has to come before the put below, which creates the sync folder but not a folder inside it.
    QDir().mkpath(QDir(sub()).filePath("sub"));
    put("sub/x.tarvodelta", "nested");
    const QString nested = QDir(sub()).filePath("sub/x.tarvodelta");

    // A parent step, an absolute path, a file one level down, a path that goes down once and up
    // twice to reach the same outside file, and a bare parent step. Both target files exist, so a
    // refusal cannot be mistaken for a file not found.
    const QStringList names{"../outside.tarvodelta", outside, "sub/x.tarvodelta",
                            "sub/../../outside.tarvodelta", ".."};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(syncWait(m_transport.writeDelta("x", name, m_dir.path())), FolderSyncException);
        EXPECT_THROW(syncWait(m_transport.readDelta(name, m_dir.path())), FolderSyncException);
        EXPECT_THROW(syncWait(m_transport.deleteDelta(name, m_dir.path())), FolderSyncException);
    }
    // A delete that got through would make the open fail, and a write would have left x as the
    // content.
    for (const auto& [path, content] : {std::pair{outside, "outside"}, std::pair{nested, "nested"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString() << " was deleted";
        EXPECT_EQ(f.readAll(), content) << path.toStdString() << " was overwritten";
    }
}

// Whoever can write into the shared folder must not make this program read
// other files of the computer, hang on a pipe, or hold a huge file in memory.
TEST_F(FolderSyncTransportTest, OnlyRegularFilesAreListedAndRead) {
    velkaris::test::TempDir outside;
    const QString secret = QDir(outside.path()).filePath("secret.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file of this computer outside the sync folder");
    }
    put("dev_2026-01-01T00-00-00.000Z.tarvodelta", "a delta");
    put("real.tarvoidx", "an index");
    const QString linkedDelta = QStringLiteral("dev_2026-02-01T00-00-00.000Z.tarvodelta");
    // The link names fit the sync file pattern and their target is readable, so only the check for
    // a regular file can keep them out.
    ASSERT_TRUE(QFile::link(secret, QDir(sub()).filePath(linkedDelta)));
    ASSERT_TRUE(QFile::link(secret, QDir(sub()).filePath("linked.tarvoidx")));
    const QString pipe = QStringLiteral("dev_2026-03-01T00-00-00.000Z.tarvodelta");
    // Opening a pipe for reading normally waits for a writer, so the file type has to be known
    // before a blocking open, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(sub()).filePath(pipe)).constData(), 0600), 0);

    AppLogBuffer::instance().clear();
    EXPECT_EQ(names(syncWait(m_transport.listDeltas(m_dir.path()))),
              QStringList{"dev_2026-01-01T00-00-00.000Z.tarvodelta"});
    const auto indices = syncWait(m_transport.listIndices(m_dir.path()));
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].name, "real");
    // Two come from listing the deltas, the link and the pipe, and one from listing the indices.
    EXPECT_EQ(warnings().size(), 3) << warnings().join('\n').toStdString();
    EXPECT_TRUE(warnings().contains("[Sync] WRN Folder sync: left out linked.tarvoidx: not a regular file"));
    // Reading by name has to refuse these as well, since a caller can pass a name that no listing
    // returned.
    for (const QString& name : {linkedDelta, pipe})
        EXPECT_THROW(syncWait(m_transport.readDelta(name, m_dir.path())), FolderSyncException)
            << name.toStdString();
}

TEST_F(FolderSyncTransportTest, FilesAboveTheirKindsCapAreLeftOutUnread) {
    const qint64 indexCap = SyncFileLimits::maxIndexFileBytes;
    const qint64 deltaCap = SyncFileLimits::maxDeltaFileBytes;
    // The cap is inclusive: a file of exactly this size is read whole, one byte more is left out.
    sparse("at-cap.tarvoidx", indexCap);
    sparse("above-cap.tarvoidx", indexCap + 1);
    sparse("dev_2026-01-01T00-00-00.000Z.tarvodelta", 100);
    const QString huge = QStringLiteral("dev_2026-02-01T00-00-00.000Z.tarvodelta");
    sparse(huge, deltaCap + 1);

    AppLogBuffer::instance().clear();
    const auto indices = syncWait(m_transport.listIndices(m_dir.path()));
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].name, "at-cap");
    EXPECT_EQ(indices[0].bytes.size(), indexCap);
    const auto deltas = syncWait(m_transport.listDeltas(m_dir.path()));
    ASSERT_EQ(names(deltas), QStringList{"dev_2026-01-01T00-00-00.000Z.tarvodelta"});
    EXPECT_EQ(deltas[0].byteLength, 100);
    EXPECT_EQ(deltas[0].sha256, QString::fromLatin1(QCryptographicHash::hash(QByteArray(100, '\0'),
                                                                            QCryptographicHash::Sha256)
                                                        .toHex()));
    // The indices were listed first, so their warning leads. Each arg call fills the lowest marker
    // left, and the file name contains no percent sign that could be taken for one.
    EXPECT_EQ(warnings(),
              QStringList({QStringLiteral("[Sync] WRN Folder sync: left out above-cap.tarvoidx: %1 bytes, more "
                                          "than the %2 such a file can hold")
                               .arg(indexCap + 1)
                               .arg(indexCap),
                           QStringLiteral("[Sync] WRN Folder sync: left out %1: %2 bytes, more than the %3 such a "
                                          "file can hold")
                               .arg(huge)
                               .arg(deltaCap + 1)
                               .arg(deltaCap)}));
    EXPECT_THROW(syncWait(m_transport.readDelta(huge, m_dir.path())), FolderSyncException);
}

TEST(UnavailableTransportsTest, FailWithTheirCodes) {
    UnavailableGDriveSyncTransport drive;
    UnavailableICloudSyncTransport icloud;
    try {
        syncWait(drive.listIndices("folder"));
        // Reached only if the call returned normally. An exception of another type leaves the try
        // block and fails the test as well.
        FAIL();
    } catch (const GDriveAuthException& e) {
        EXPECT_EQ(e.code(), "not_signed_in");
    }
    try {
        syncWait(icloud.listDeltas());
        FAIL();
    } catch (const ICloudSyncException& e) {
        EXPECT_EQ(e.code(), "container_unavailable");
    }
}

} // namespace
