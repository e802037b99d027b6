// The file transports' shared contract, run alike on a real folder, the Drive
// transport against the local Drive server and the iCloud transport over a
// folder-backed document storage.

#include "features/sync/data/document_storage_icloud_sync_transport.h"
#include "features/sync/data/folder_sync_transport.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "fixed_gdrive_auth.h"
#include "folder_icloud_document_storage.h"
#include "support/drive_test_server.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velkaris::test {
namespace {

// One medium under the contract, with ways to put files there as another
// device or another program would.
class ContractMedium {
public:
    // Virtual because the fixture owns each medium through a pointer to this base class.
    virtual ~ContractMedium() = default;
    virtual std::vector<SyncFileMeta> listDeltas() = 0;
    virtual std::vector<SyncIndexFile> listIndices() = 0;
    virtual QByteArray readDelta(const QString& name) = 0;
    // The name travels inside meta. A medium may ignore the other fields, as the folder one does.
    virtual void writeDelta(const QByteArray& bytes, const SyncFileMeta& meta) = 0;
    virtual void writeIndex(const QByteArray& bytes, const QString& name) = 0;
    virtual void deleteDelta(const QString& name) = 0;
    virtual void wipe() = 0;
    // A file in the sync folder, placed directly.
    virtual void plant(const QString& name, const QByteArray& bytes) = 0;
    // A file in a folder inside the sync folder.
    virtual void plantNested(const QString& folder, const QString& name, const QByteArray& bytes) = 0;
    // A file beside the sync folder; true while it is still there.
    virtual void plantOutside(const QString& name) = 0;
    // Takes the name given to plantOutside() earlier; the Drive medium finds the file through the
    // id it stored then.
    virtual bool outsideStillThere(const QString& name) = 0;
    // Points the medium at a sync folder that does not exist.
    virtual void forgetFolder() = 0;
};

// Derives the writer from the file name, so "dev_1.tarvodelta" belongs to "dev". Time and hash are
// fixed and not computed from the content, so these tests can speak only about names, writers and
// bytes.
SyncFileMeta metaNamed(const QString& name) {
    SyncFileMeta m;
    m.fileName = name;
    m.deviceId = ICloudSyncTransport::deviceIdFromFileName(name);
    m.exportedAt = Instant::fromSeconds(1709632800);
    m.sha256 = QStringLiteral("ab");
    return m;
}

class FolderMedium : public ContractMedium {
public:
    std::vector<SyncFileMeta> listDeltas() override { return syncWait(t.listDeltas(path)); }
    std::vector<SyncIndexFile> listIndices() override { return syncWait(t.listIndices(path)); }
    QByteArray readDelta(const QString& name) override { return syncWait(t.readDelta(name, path)).bytes; }
    void writeDelta(const QByteArray& bytes, const SyncFileMeta& meta) override {
        syncWait(t.writeDelta(bytes, meta.fileName, path));
    }
    // Goes through writeDelta because in a folder the extension alone separates an index from a
    // delta.
    void writeIndex(const QByteArray& bytes, const QString& name) override { syncWait(t.writeDelta(bytes, name, path)); }
    void deleteDelta(const QString& name) override { syncWait(t.deleteDelta(name, path)); }
    void wipe() override { syncWait(t.deleteSyncDirectory(path)); }
    // Writes straight to disk, past the transport, so names the transport might not produce itself
    // can be tested.
    void plant(const QString& name, const QByteArray& bytes) override { put(path + "/velkaris-sync/" + name, bytes); }
    void plantNested(const QString& folder, const QString& name, const QByteArray& bytes) override {
        put(path + "/velkaris-sync/" + folder + "/" + name, bytes);
    }
    void plantOutside(const QString& name) override { put(path + "/" + name, "keep"); }
    bool outsideStillThere(const QString& name) override { return QFile::exists(path + "/" + name); }
    // Only the path changes; the first folder and its files stay on disk until the TempDir goes.
    void forgetFolder() override { path = dir.path() + "/elsewhere"; }

    // Creates missing parent folders first, since QFile does not. The ASSERT needs a void function
    // and leaves only this helper, so a failed open is reported while the calling test runs on.
    // The file is flushed and closed when f goes out of scope.
    static void put(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TempDir dir;
    // Initialised from dir, so it has to be declared after it.
    QString path = dir.path();
    FolderSyncTransport t{QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta")};
};

class DriveMedium : public ContractMedium {
public:
    // The server must be running before ensureSyncFolderId(), which already talks to it. The
    // returned id is kept and passed to each later transport call.
    DriveMedium() {
        server.start();
        auth = std::make_shared<FixedGDriveAuth>(server);
        t = std::make_shared<GDriveRestSyncTransport>(auth);
        folderId = syncWait(t->ensureSyncFolderId(std::nullopt));
    }
    std::vector<SyncFileMeta> listDeltas() override { return syncWait(t->listDeltas(folderId)); }
    std::vector<SyncIndexFile> listIndices() override { return syncWait(t->listIndices(folderId)); }
    // No value is given for the first argument, so the file has to be found by its name within the
    // folder.
    QByteArray readDelta(const QString& name) override { return syncWait(t->readDelta(std::nullopt, name, folderId)); }
    void writeDelta(const QByteArray& bytes, const SyncFileMeta& meta) override {
        syncWait(t->writeDelta(bytes, folderId, meta));
    }
    void writeIndex(const QByteArray& bytes, const QString& name) override {
        syncWait(t->writeIndex(bytes, name, folderId));
    }
    void deleteDelta(const QString& name) override { syncWait(t->deleteDelta(name, folderId)); }
    void wipe() override { syncWait(t->deleteAllSyncFiles(folderId)); }
    void plant(const QString& name, const QByteArray& bytes) override { server.addFile(name, folderId, bytes); }
    void plantNested(const QString& folder, const QString& name, const QByteArray& bytes) override {
        const QString nested = server.addFolder(folder);
        server.addFile(name, nested, bytes);
    }
    // Keeps the id the server gave the file, because Drive allows several files with one name and
    // a name alone would not identify this one.
    void plantOutside(const QString& name) override { outside[name] = server.addFile(name, server.addFolder("other"), "keep"); }
    bool outsideStillThere(const QString& name) override {
        for (const DriveTestFile& f : server.files())
            if (f.id == outside[name])
                return true;
        return false;
    }
    // An id the server has not handed out, so listings ask for a folder that is not there.
    void forgetFolder() override { folderId = QStringLiteral("1NoSuchFolder"); }

    // Declared before auth and t, so it is destroyed after them and outlives the objects that use
    // it.
    DriveTestServer server;
    std::shared_ptr<FixedGDriveAuth> auth;
    std::shared_ptr<GDriveRestSyncTransport> t;
    QString folderId;
    std::map<QString, QString> outside;
};

class ICloudMedium : public ContractMedium {
public:
    ICloudMedium() {
        storage = std::make_shared<FolderICloudDocumentStorage>(container.path());
        t = std::make_shared<DocumentStorageICloudSyncTransport>(storage, temp.path());
        // Creates the sync directory up front, so tests start from an existing, empty folder as
        // with the other media.
        syncWait(t->ensureSyncDirectory());
    }
    std::vector<SyncFileMeta> listDeltas() override { return syncWait(t->listDeltas()); }
    std::vector<SyncIndexFile> listIndices() override { return syncWait(t->listIndices()); }
    QByteArray readDelta(const QString& name) override { return syncWait(t->readDelta(name)); }
    void writeDelta(const QByteArray& bytes, const SyncFileMeta& meta) override { syncWait(t->writeDelta(bytes, meta)); }
    void writeIndex(const QByteArray& bytes, const QString& name) override { syncWait(t->writeIndex(bytes, name)); }
    void deleteDelta(const QString& name) override { syncWait(t->deleteDelta(name)); }
    void wipe() override { syncWait(t->deleteAllSyncFiles()); }
    void plant(const QString& name, const QByteArray& bytes) override {
        FolderMedium::put(container.path() + "/Documents/velkaris-sync/" + name, bytes);
    }
    void plantNested(const QString& folder, const QString& name, const QByteArray& bytes) override {
        FolderMedium::put(container.path() + "/Documents/velkaris-sync/" + folder + "/" + name, bytes);
    }
    // One level above velkaris-sync but still within Documents, so a wipe that removed too much of
    // the container would be caught.
    void plantOutside(const QString& name) override { FolderMedium::put(container.path() + "/Documents/" + name, "keep"); }
    bool outsideStillThere(const QString& name) override {
        return QFile::exists(container.path() + "/Documents/" + name);
    }
    // Deletes the whole Documents tree instead of pointing elsewhere, because this transport takes
    // no path per call. Anything planted before is gone too.
    void forgetFolder() override { QDir(container.path() + "/Documents").removeRecursively(); }

    // Both directories come before the objects built on their paths, so they exist first and are
    // removed last.
    TempDir container, temp;
    std::shared_ptr<FolderICloudDocumentStorage> storage;
    std::shared_ptr<DocumentStorageICloudSyncTransport> t;
};

struct MediumCase {
    const char* name;
    // A factory and not an instance, so nothing such as the Drive server is started when the suite
    // is registered, and no test inherits files from another.
    std::function<std::unique_ptr<ContractMedium>()> make;
};

class SyncTransportContractTest : public ::testing::TestWithParam<MediumCase> {
protected:
    // Runs when the fixture is constructed, which gtest does once per test, so each test gets an
    // empty medium of the kind its parameter names.
    std::unique_ptr<ContractMedium> medium = GetParam().make();

    // Keeps the order of the listing, so comparing the result also checks the sorting.
    static QStringList names(const std::vector<SyncFileMeta>& list) {
        QStringList out;
        for (const SyncFileMeta& m : list)
            out << m.fileName;
        return out;
    }
};

TEST_P(SyncTransportContractTest, DeltasAreListedInCodeUnitOrderWithTheirWritersAndRead) {
    // Written in an order that differs from the expected one, so a listing in order of creation
    // would fail. Each file's content is its own name, which lets the read below prove that the
    // right file came back.
    for (const QString& name : {QStringLiteral("b1_2024-05-01.tarvodelta"), QStringLiteral("_lead.tarvodelta"),
                                QStringLiteral("B2_2024-05-01.tarvodelta"), QStringLiteral("a3_2024-05-01.tarvodelta")})
        medium->writeDelta(name.toUtf8(), metaNamed(name));
    const std::vector<SyncFileMeta> listed = medium->listDeltas();
    // By code unit B is 0x42, _ is 0x5F, a is 0x61 and b is 0x62. An order that ignores case would
    // put a3 before B2.
    EXPECT_EQ(names(listed), (QStringList{"B2_2024-05-01.tarvodelta", "_lead.tarvodelta", "a3_2024-05-01.tarvodelta",
                                          "b1_2024-05-01.tarvodelta"}));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].deviceId, "B2");
    // Nothing stands before the first underscore in "_lead", so no writer can be read from the
    // name.
    EXPECT_EQ(listed[1].deviceId, "unknown");
    EXPECT_EQ(medium->readDelta("a3_2024-05-01.tarvodelta"), "a3_2024-05-01.tarvodelta");
    EXPECT_TRUE(medium->listIndices().empty()) << "deltas are never listed as indices";
}

TEST_P(SyncTransportContractTest, CapitalExtensionsCountAndNestedFilesAndOtherFilesDoNot) {
    medium->plant("dev_X.TARVODELTA", "upper");
    medium->plant("dev_notes.txt", "other");
    // Contains the delta extension but does not end with it, as a half-written file might; only
    // the end of the name counts.
    medium->plant("dev_mid.tarvodelta.partial", "other");
    medium->plant("PEER.TARVOIDX", "index");
    medium->plantNested("nested", "dev_deep.tarvodelta", "deep");
    medium->plantNested("nested", "deep.tarvoidx", "deep");
    EXPECT_EQ(names(medium->listDeltas()), QStringList{"dev_X.TARVODELTA"});
    const std::vector<SyncIndexFile> indices = medium->listIndices();
    ASSERT_EQ(indices.size(), 1u);
    // The extension is cut off whatever its case, and the rest keeps its capitals: "PEER.TARVOIDX"
    // gives "PEER".
    EXPECT_EQ(indices[0].name, "PEER");
    EXPECT_EQ(indices[0].bytes, "index");
}

TEST_P(SyncTransportContractTest, IndexWritesReplaceAndDeletesOfMissingFilesSucceed) {
    medium->writeIndex("first", "key1.tarvoidx");
    // The second write under the same name must leave one file with the new bytes. On Drive this
    // does not follow by itself, since two files there may share a name.
    medium->writeIndex("second", "key1.tarvoidx");
    const std::vector<SyncIndexFile> indices = medium->listIndices();
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].name, "key1");
    EXPECT_EQ(indices[0].bytes, "second");

    medium->writeDelta("x", metaNamed("dev_1.tarvodelta"));
    // Deleting is repeatable: a name that never existed and one already deleted both succeed, so a
    // caller can retry without checking first.
    EXPECT_NO_THROW(medium->deleteDelta("dev_never.tarvodelta"));
    medium->deleteDelta("dev_1.tarvodelta");
    EXPECT_TRUE(medium->listDeltas().empty());
    EXPECT_NO_THROW(medium->deleteDelta("dev_1.tarvodelta"));
}

// A folder that does not exist counts as empty. Listing must return no files and must not throw,
// whichever way the medium lost its folder.
TEST_P(SyncTransportContractTest, AMissingFolderListsNothing) {
    medium->forgetFolder();
    EXPECT_TRUE(medium->listDeltas().empty());
    EXPECT_TRUE(medium->listIndices().empty());
}

TEST_P(SyncTransportContractTest, WipeRemovesTheSyncFilesAndNothingBeside) {
    medium->writeDelta("d", metaNamed("dev_1.tarvodelta"));
    medium->writeIndex("i", "key.tarvoidx");
    medium->plant("stray.bin", "s");
    // Carries a proper delta name, so only its place outside the sync folder can save it from the
    // wipe.
    medium->plantOutside("dev_outside.tarvodelta");
    medium->wipe();
    EXPECT_TRUE(medium->listDeltas().empty());
    EXPECT_TRUE(medium->listIndices().empty());
    EXPECT_TRUE(medium->outsideStillThere("dev_outside.tarvodelta"));
    EXPECT_NO_THROW(medium->wipe()) << "wiping again finds nothing to do";
}

// The last argument turns each case name into the end of the test name, such as
// ".../AMissingFolderListsNothing/drive". gtest needs these names to be unique and made of
// letters, digits or underscores, which also holds for any medium added here.
INSTANTIATE_TEST_SUITE_P(
    Media, SyncTransportContractTest,
    ::testing::Values(MediumCase{"folder", [] { return std::make_unique<FolderMedium>(); }},
                      MediumCase{"drive", [] { return std::make_unique<DriveMedium>(); }},
                      MediumCase{"icloud", [] { return std::make_unique<ICloudMedium>(); }}),
    [](const ::testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris::test
