/*
 * Builds the surroundings a capture screen needs and gives tests short synchronous calls for
 * driving it. SetUp registers the fakes and the database worker in a provider container, open()
 * creates a screen over that container, and the helpers type into it and read back rows, files,
 * chips and notices. Tasks are driven to their end with syncWait, while work the screen starts on
 * its own is awaited by pumping events. The fixture shares ownership of the fakes with the
 * container, so a test can change their answers or read their records at any point.
 */
#pragma once

// The capture screen over a real database and attachments folder in a
// temporary directory, a fixed clock, a router with the home route under the
// screen, a PIN store in memory and a recording e-mail import.

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "core/private_session/private_pin_storage.h"
#include "features/capture/presentation/capture_leave_dialog.h"
#include "features/capture/presentation/capture_screen.h"
#include "features/capture/presentation/capture_tag_chip.h"
#include "features/email/data/email_import_service.h"
#include "platform/file_dialogs.h"
#include "shared/utils/clock.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/entry_content_editor.h"
#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace velkaris::test {

class MemoryPinStorage : public PrivatePinStorage {
public:
    // A PIN is set from the start, so hasPin() answers true until a test clears it.
    std::optional<QString> pin = QStringLiteral("4821");
    QCoro::Task<bool> hasPin() override { co_return pin.has_value(); }
    QCoro::Task<> setPin(QString value) override {
        pin = value;
        co_return;
    }
    // With no PIN stored, no value matches; the first test also guards the dereference.
    QCoro::Task<bool> verifyPin(QString value) override { co_return pin&&* pin == value; }
    QCoro::Task<> clearPin() override {
        pin.reset();
        co_return;
    }
};

// Only dismissPending is replaced, so a test can read from dismissed which message ids were
// dropped, in call order.
class RecordingEmailImport : public EmailImportService {
public:
    QCoro::Task<> dismissPending(QString messageId) override {
        dismissed << messageId;
        co_return;
    }
    QStringList dismissed;
};

// The open dialog answers with the files queued for it, in order.
class ScriptedPicker : public FileDialogs {
public:
    std::vector<std::vector<PickedFile>> answers;
    // Answers as if the user had picked nothing, as does saveFileLocation below.
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget*, QString, QStringList) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget*, QString, QString, std::optional<QString>,
                                                         QStringList) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString, std::optional<QString>) override {
        co_return folder;
    }
    QCoro::Task<std::vector<PickedFile>> openFiles(QWidget*, QString) override {
        std::vector<PickedFile> next;
        // Once the queue is used up, the answer is an empty list, so an extra dialog yields no
        // files instead of failing.
        if (!answers.empty()) {
            next = answers.front();
            answers.erase(answers.begin());
        }
        co_return next;
    }
    // Unset means the folder dialog was cancelled; a test assigns a path to have it chosen.
    std::optional<QString> folder;
};

class CaptureScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dirs = AppDirectories::under(m_dir.path());
        // The folder is made first because the database file is opened inside it.
        QDir().mkpath(m_dirs.documents());
        const QString path = m_dirs.documents() + QStringLiteral("/velkaris.db");
        // The lambda holds its own copy of the path, so it does not matter when or on which thread
        // the worker opens the connection.
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        // Set before the worker is handed out, so that no query can run ahead of the hook.
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(databaseProvider, m_worker);
        // The interface is named as template argument here and below because the member points to
        // the fake's type.
        m_container.overrideWithValue<Clock>(clockProvider, m_clock);
        m_container.overrideWithValue<PrivatePinStorage>(privatePinStorageProvider, m_pins);
        m_container.overrideWithValue<EmailImportService>(emailImportServiceProvider, m_email);
        m_container.overrideWithValue<FileDialogs>(fileDialogsProvider, m_picker);
        m_window.resize(900, 800);
        m_window.show();
        // The notice bar is static state shared by the whole test run, so each test attaches its
        // own window and TearDown hides what is still showing.
        AppSnackBar::navigatorKey.attach(&m_window);
    }
    void TearDown() override {
        AppSnackBar::hideCurrent();
        // The screen goes before the container and window it was built with, and the events left
        // over run while both still exist. If the screen is already gone, data() is null and the
        // delete does nothing.
        delete m_screen.data();
        pumpEvents(5);
    }

    EntriesRepository& repo() { return *m_container.read(entriesRepositoryProvider); }
    AppRouter& router() { return *m_container.read(appRouterProvider); }

    std::int64_t add(const QString& content, const QStringList& tags = {}, std::optional<QString> title = {},
                     AddEntryOptions options = {}) {
        // The clock moves on by one second first, so entries added in a row do not share one clock
        // reading.
        m_clock->advanceMillis(1000);
        return syncWait(repo().addEntry(content, tags, std::move(title), options));
    }
    EntryWithTags entry(std::int64_t id) {
        auto found = syncWait(repo().getEntryWithTags(id));
        // A missing entry marks the test as failed but does not stop it; the caller goes on with
        // an empty entry.
        EXPECT_TRUE(found.has_value());
        return found.value_or(EntryWithTags{});
    }
    EntryList all() { return syncWait(repo().getAllEntriesWithTags()); }
    std::int64_t count(const QString& sql) {
        // The statement must yield one integer, such as a COUNT(*): the result is dereferenced and
        // read as std::int64_t, and std::get throws on another type.
        return std::get<std::int64_t>(
            *syncWait(m_worker->run([sql](SqlConnection& c) { return c.scalar(sql); })));
    }

    // Opens the screen as the router would, pushed over the home route.
    CaptureScreen* open(std::optional<std::int64_t> id = std::nullopt, CaptureArgs args = {}) {
        // Gives the router the matching location, for example /capture?id=7 for entry 7. The
        // screen the test works with is the one built below with the same id.
        router().push(id ? QStringLiteral("/capture?id=%1").arg(*id) : QStringLiteral("/capture"));
        if (!args.sharedFiles)
            args.sharedFiles.emplace();
        // m_screen only watches the screen: it turns null when the screen is destroyed, and a
        // second open() repoints it without deleting the first.
        m_screen = new CaptureScreen(m_container, id, args, &m_window);
        m_screen->resize(900, 800);
        m_screen->show();
        if (id) {
            // The wait also ends when the screen goes away during loading, so the pointer returned
            // can be null.
            EXPECT_TRUE(waitUntil([this] { return !m_screen || !m_screen->isLoading(); }));
        }
        return m_screen;
    }

    // Types into the body as a user does.
    void typeBody(const QString& text) {
        QTextEdit* area = m_screen->contentEditor()->richEditor()->writingArea();
        area->setFocus();
        // The cursor goes to the end first, so repeated calls append: "first" and then " and more"
        // give "first and more".
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(area, text);
    }

    // Events are pumped between checks so that timers and worker results can arrive. The condition
    // is asked once more at the end, so the answer is its state on return and not merely whether
    // time ran out.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            pumpEvents(5);
        return done();
    }
    // Runs a task of the screen to its end.
    template <class T> T run(QCoro::Task<T> task) { return syncWait(std::move(task)); }
    void run(QCoro::Task<> task) { syncWait(std::move(task)); }

    // The leave dialog the screen has just opened, if any.
    CaptureLeaveDialog* leaveDialog() {
        // The result is not needed: if no dialog comes within two seconds, the cast below gives
        // null.
        waitUntil(
            [] { return qobject_cast<CaptureLeaveDialog*>(QApplication::activeModalWidget()) != nullptr; },
            2000);
        return qobject_cast<CaptureLeaveDialog*>(QApplication::activeModalWidget());
    }
    QString notice() const {
        TopNoticeBanner* banner = AppSnackBar::currentBanner();
        return banner ? banner->message() : QString();
    }
    // A file in the test folder; a PNG picture when the name ends so.
    QString makeFile(const QString& name, const QByteArray& bytes = "some words") {
        const QString path = m_dir.file(name);
        if (name.endsWith(QStringLiteral(".png"))) {
            // The bytes argument is ignored for pictures; a real 40 by 30 image is written so that
            // it can be decoded.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(path);
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        return path;
    }
    QStringList storedFiles() const {
        // Sorted by name, and empty as long as the attachments folder does not exist.
        return QDir(m_dirs.documents() + QStringLiteral("/attachments")).entryList(QDir::Files);
    }
    QStringList chipTags() const {
        QStringList out;
        for (CaptureTagChip* chip : m_screen->chips())
            out << chip->tag();
        return out;
    }

    // Members are destroyed in reverse order, so the window goes first, then the container and the
    // worker, and the temporary folder with the database file goes last.
    TempDir m_dir;
    AppDirectories m_dirs = AppDirectories::under(QString());
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(Instant::systemNow());
    std::shared_ptr<MemoryPinStorage> m_pins = std::make_shared<MemoryPinStorage>();
    std::shared_ptr<RecordingEmailImport> m_email = std::make_shared<RecordingEmailImport>();
    std::shared_ptr<ScriptedPicker> m_picker = std::make_shared<ScriptedPicker>();
    std::shared_ptr<DbWorker> m_worker;
    ProviderContainer m_container;
    QWidget m_window;
    QPointer<CaptureScreen> m_screen;
};

} // namespace velkaris::test
