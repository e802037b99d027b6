/*
 * Tests how the sync service connects and disconnects its media: a chosen folder, Google Drive and
 * iCloud. A test scripts the answers of the folder dialog, the sign-in and the transports, calls
 * the service and reads back the stored sync state. The fakes belong to the fixture, so an answer
 * can be changed between two calls of one test. The recurring rule is that a cancelled or failed
 * step leaves the stored columns as they were.
 */
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_sync_exception.h"
#include "features/sync/domain/sync_exception.h"
#include "sync_device_fixture.h"

#include <stdexcept>

namespace velkaris::test {
namespace {

class AnsweringFolderDialog : public FileDialogs {
public:
    std::optional<QString> answer;
    std::optional<QString> startedIn;
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget*, QString, QStringList) override { co_return {}; }
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget*, QString, QString, std::optional<QString>,
                                                         QStringList) override {
        co_return {};
    }
    // Keeps the folder the dialog was asked to start in, then returns the scripted answer; an
    // empty optional plays a user who cancelled.
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString,
                                                   std::optional<QString> initial) override {
        startedIn = initial;
        std::optional<QString> chosen = answer;
        co_return chosen;
    }
};

class ScriptedGDriveAuth : public GDriveAuthService {
public:
    std::optional<QString> signInFailure;
    std::optional<QString> signOutFailure;
    bool signedIn = false;
    QCoro::Task<QString> signIn() override {
        // The throw happens inside a coroutine, so the caller meets it when awaiting the task.
        // signedIn is set after it and keeps its old value on failure.
        if (signInFailure)
            throw GDriveAuthException(*signInFailure);
        signedIn = true;
        co_return QStringLiteral("me@example.org");
    }
    QCoro::Task<> signOut() override {
        if (signOutFailure)
            throw GDriveAuthException(*signOutFailure);
        signedIn = false;
        co_return;
    }
    QCoro::Task<bool> hasUsableSession() override { co_return signedIn; }
};

// Drive folders that exist; a stored id of any other is found again by name
// or made anew.
class FolderKeepingDrive : public InMemoryGDriveSyncTransport {
public:
    QSet<QString> existing{QStringLiteral("kept-folder")};
    bool createFails = false;
    // The stored id is looked at first, so createFails has no effect on a folder that still
    // exists. With "deleted-folder" stored, the lookup falls through to creation and gives
    // "made-folder", which from then on counts as existing.
    QCoro::Task<QString> ensureSyncFolderId(std::optional<QString> stored) override {
        if (stored && existing.contains(*stored))
            co_return *stored;
        if (createFails)
            throw GDriveSyncException(QStringLiteral("folder_create_failed"));
        existing.insert(QStringLiteral("made-folder"));
        co_return QStringLiteral("made-folder");
    }
};

class ICloudSetup : public InMemoryICloudSyncTransport {
public:
    // Runs inside the directory step. A test lets it throw to play a failed setup; left empty, the
    // directory counts as ready.
    std::function<void()> onEnsure;
    QCoro::Task<> ensureSyncDirectory() override {
        if (onEnsure)
            onEnsure();
        co_return;
    }
};

class SyncMediaTest : public SyncGroupTest {
protected:
    void SetUp() override {
        me = &device("me");
        // The service gets the same fake objects the tests hold, and asks for iCloud through a
        // callback that reads the fixture, so answers changed after SetUp still take effect. The
        // LAN transport is null.
        service = std::make_shared<SyncService>(
            me->merge, me->state, m_folder, drive, icloud, me->index, me->plans, me->clock, dialogs,
            m_timers.sleeper(), [this]() -> QCoro::Task<bool> { return icloudAnswer(); },
            std::shared_ptr<LanSyncTransport>{}, auth);
    }
    QCoro::Task<bool> icloudAnswer() { co_return icloudAvailable; }
    SyncState state() { return syncWait(me->state->getOrCreateState()); }
    // Waits for the task and turns its exception into a text whose prefix tells the type. An empty
    // result means that nothing was thrown; an exception of another type leaves this function and
    // fails the test.
    template <class T> QString failureOf(QCoro::Task<T> task) {
        try {
            syncWait(std::move(task));
        } catch (const SyncException& e) {
            return QStringLiteral("sync:") + e.code();
        } catch (const GDriveAuthException& e) {
            return QStringLiteral("auth:") + e.code();
        } catch (const GDriveSyncException& e) {
            return QStringLiteral("drive:") + e.code();
        }
        return {};
    }

    SyncTestDevice* me = nullptr;
    std::shared_ptr<AnsweringFolderDialog> dialogs = std::make_shared<AnsweringFolderDialog>();
    std::shared_ptr<ScriptedGDriveAuth> auth = std::make_shared<ScriptedGDriveAuth>();
    std::shared_ptr<FolderKeepingDrive> drive = std::make_shared<FolderKeepingDrive>();
    std::shared_ptr<ICloudSetup> icloud = std::make_shared<ICloudSetup>();
    bool icloudAvailable = true;
    std::shared_ptr<SyncService> service;
};

TEST_F(SyncMediaTest, aChosenFolderIsStoredAndACancelledChoiceKeepsThePreviousOne) {
    // A path must be stored beforehand: otherwise a service that wrote the cancelled answer into
    // the state would go unnoticed.
    syncWait(me->state->setSyncFolderPath(QStringLiteral("/data/old")));
    dialogs->answer.reset();
    EXPECT_EQ(syncWait(service->pickSyncFolder(nullptr, QStringLiteral("Choose"))), std::nullopt);
    EXPECT_EQ(state().syncFolderPath, QStringLiteral("/data/old"));
    EXPECT_EQ(dialogs->startedIn, QStringLiteral("/data/old"));

    dialogs->answer = QStringLiteral("/data/new");
    EXPECT_EQ(syncWait(service->pickSyncFolder(nullptr, QStringLiteral("Choose"))),
              QStringLiteral("/data/new"));
    EXPECT_EQ(state().syncFolderPath, QStringLiteral("/data/new"));
}

// storedFolder is what the state holds before connecting, folderAfter what it must hold
// afterwards. An empty failure marks a case that must succeed; otherwise it is the text expected
// from failureOf.
struct DriveCase {
    const char* name;
    std::optional<QString> storedFolder;
    std::optional<QString> signInFailure;
    bool createFails;
    QString failure;
    std::optional<QString> folderAfter;
    bool signedInAfter;
};

class ConnectDriveTest : public SyncMediaTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(ConnectDriveTest, storesAccountAndFolderOnlyWhenEveryStepSucceeded) {
    const DriveCase& c = GetParam();
    // Seeds a folder id without an account, so an email found afterwards must come from
    // connectGDrive.
    if (c.storedFolder)
        syncWait(me->state->setGDriveState(std::nullopt, c.storedFolder));
    auth->signInFailure = c.signInFailure;
    drive->createFails = c.createFails;
    if (c.failure.isEmpty()) {
        EXPECT_EQ(syncWait(service->connectGDrive()), QStringLiteral("me@example.org"));
        EXPECT_EQ(state().gdriveAccountEmail, QStringLiteral("me@example.org"));
    } else {
        EXPECT_EQ(failureOf(service->connectGDrive()), c.failure);
        EXPECT_EQ(state().gdriveAccountEmail, std::nullopt);
    }
    EXPECT_EQ(state().gdriveFolderId, c.folderAfter);
    EXPECT_EQ(auth->signedIn, c.signedInAfter);
}

// In signInNotConfigured the sign-in throws before the folder step is reached, so no folder is
// stored and signedInAfter is false.
const DriveCase kDriveCases[] = {
    {"keepsAnExistingFolder",
     QStringLiteral("kept-folder"),
     {},
     false,
     {},
     QStringLiteral("kept-folder"),
     true},
    {"replacesADeletedFolder",
     QStringLiteral("deleted-folder"),
     {},
     false,
     {},
     QStringLiteral("made-folder"),
     true},
    {"firstConnection", std::nullopt, {}, false, {}, QStringLiteral("made-folder"), true},
    {"signInNotConfigured", std::nullopt, QStringLiteral("not_configured"), false, "auth:not_configured",
     std::nullopt, false},
    // The sign-in stays; nothing is stored.
    {"folderCannotBeMade", std::nullopt, {}, true, "drive:folder_create_failed", std::nullopt, true},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectDriveTest, ::testing::ValuesIn(kDriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncMediaTest, disconnectingDriveSignsOutFirstAndKeepsTheColumnsWhenThatFails) {
    // No folder was stored before, so this connection stores "made-folder", the id that has to
    // outlive the failed sign-out.
    syncWait(service->connectGDrive());
    auth->signOutFailure = QStringLiteral("not_signed_in");
    EXPECT_EQ(failureOf(service->disconnectGDrive()), "auth:not_signed_in");
    EXPECT_EQ(state().gdriveFolderId, QStringLiteral("made-folder"));

    // The same service is asked again, which shows that the failed attempt did not block a later
    // one.
    auth->signOutFailure.reset();
    syncWait(service->disconnectGDrive());
    EXPECT_FALSE(auth->signedIn);
    EXPECT_EQ(state().gdriveFolderId, std::nullopt);
    EXPECT_EQ(state().gdriveAccountEmail, std::nullopt);
}

// This build has no Google configuration: the sign-in says so and no
// session is ever usable.
TEST_F(SyncMediaTest, theStandInSignInIsNotConfigured) {
    UnconfiguredGDriveAuthService standIn;
    EXPECT_FALSE(syncWait(standIn.hasUsableSession()));
    // Leaves out the dialog, sleeper, iCloud, LAN and sign-in arguments, so the constructor's
    // default sign-in is the one being tested.
    auto plain = std::make_shared<SyncService>(me->merge, me->state, m_folder, drive, icloud, me->index,
                                               me->plans, me->clock);
    EXPECT_EQ(failureOf(plain->connectGDrive()), "auth:not_configured");
    EXPECT_EQ(state().gdriveFolderId, std::nullopt);
}

// available answers the account question, ensure runs in the directory step and may throw, and
// failure is the text expected from failureOf, empty for success.
struct ICloudCase {
    const char* name;
    bool available;
    std::function<void()> ensure;
    QString failure;
};

class ConnectICloudTest : public SyncMediaTest, public ::testing::WithParamInterface<ICloudCase> {};

TEST_P(ConnectICloudTest, setsTheFlagOnlyWhenTheContainerIsReady) {
    const ICloudCase& c = GetParam();
    icloudAvailable = c.available;
    icloud->onEnsure = c.ensure;
    // A success goes on to disconnect, so the flag is seen both set and cleared.
    if (c.failure.isEmpty()) {
        syncWait(service->connectICloud());
        EXPECT_TRUE(state().icloudSyncEnabled);
        syncWait(service->disconnectICloud());
        EXPECT_FALSE(state().icloudSyncEnabled);
    } else {
        EXPECT_EQ(failureOf(service->connectICloud()), c.failure);
        EXPECT_FALSE(state().icloudSyncEnabled);
    }
}

// An ICloudSyncException reaches the caller under its own code, while std::invalid_argument, which
// carries no code, becomes icloud_setup_failed. In signedOut the ensure hook is empty, so the
// failure can only come from the account answer.
const ICloudCase kICloudCases[] = {
    {"ready", true, {}, {}},
    {"signedOut", false, {}, "sync:icloud_unavailable"},
    {"containerMissing", true, [] { throw ICloudSyncException(QStringLiteral("container_unavailable")); },
     "sync:container_unavailable"},
    {"argumentRefused", true, [] { throw std::invalid_argument("bad path"); }, "sync:icloud_setup_failed"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConnectICloudTest, ::testing::ValuesIn(kICloudCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris::test
