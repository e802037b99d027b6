/*
 * Tests how an entry leaves the application: its text and subject, the file names, the copies
 * handed to the share sheet and the record kept afterwards. The service turns an entry into files,
 * the sheet answers, and a success is logged with its destination and attachment count. Most
 * fixture cases put a scripted sheet into the container, which records what it was given. Two
 * others run DesktopShareSheet itself with a folder chosen by the scripted picker, and the last
 * two start the share from the screen.
 */
#include "capture_screen_fixture.h"

#include "core/debug/app_log_buffer.h"
#include "core/files/share_out_folder.h"
#include "features/capture/data/entry_share_repository.h"
#include "features/capture/data/entry_share_service.h"
#include "features/capture/domain/entry_share_text.h"
#include "core/attachments/attachment_service.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// Answers each share as told and keeps what it was given.
class ScriptedShareSheet : public ShareSheet {
public:
    QCoro::Task<> shareFile(QString, QString, QString, QString) override { co_return; }
    QCoro::Task<ShareSheetAnswer> shareFiles(QString subject, QRect,
                                             std::vector<ShareSheetFile> files) override {
        // Subjects add up over all calls, while given and contents describe only the latest one.
        subjects << subject;
        given = files;
        contents.clear();
        for (const ShareSheetFile& f : files) {
            // The files are read during the call, so contents show what the sheet could see at
            // that moment, whatever happens to the copies later.
            QFile file(f.path);
            file.open(QIODevice::ReadOnly);
            contents << file.readAll();
        }
        co_return answer;
    }
    ShareSheetAnswer answer{ShareSheetStatus::success, QStringLiteral("Mail")};
    QStringList subjects;
    std::vector<ShareSheetFile> given;
    QList<QByteArray> contents;
};

class EntryShareTest : public CaptureScreenTest {
protected:
    void SetUp() override {
        CaptureScreenTest::SetUp();
        // Must come after the base set-up and before a test first reads the share service, so that
        // the service is built with this sheet.
        m_container.overrideWithValue<ShareSheet>(shareSheetProvider, m_sheet);
    }
    EntryShareService& service() { return *m_container.read(entryShareServiceProvider); }
    std::vector<EntryShareRecord> log(std::int64_t id) {
        return syncWait(m_container.read(entryShareRepositoryProvider)->listForEntry(id));
    }
    QStringList givenNames() const {
        QStringList names;
        for (const ShareSheetFile& f : m_sheet->given)
            names << QFileInfo(f.path).fileName();
        return names;
    }
    std::shared_ptr<ScriptedShareSheet> m_sheet = std::make_shared<ScriptedShareSheet>();
};

} // namespace

TEST(EntryShareText, LayoutAndSubject) {
    // Each part is trimmed, and the parts are joined by blank lines in the order title, text,
    // tags, source.
    EXPECT_EQ(EntryShareText::build(QStringLiteral("  body\n"), QStringLiteral(" https://x.org "),
                                    QStringLiteral("Source"), {"A", "B"}, QStringLiteral(" Title ")),
              QStringLiteral("Title\n\nbody\n\nTags: A, B\n\nSource: https://x.org"));
    // An empty part drops out together with its label and leaves no gap: without a link there is
    // no "Quelle:" line.
    EXPECT_EQ(
        EntryShareText::build(QString(), QString(), QStringLiteral("Quelle"), {"ONLY"}, QStringLiteral("  ")),
        QStringLiteral("Tags: ONLY"));
    EXPECT_EQ(EntryShareText::build(QStringLiteral("text\n\n"), QString(), QStringLiteral("Source"), {},
                                    std::nullopt),
              QStringLiteral("text"));

    // What leaves the application is the text, not the store's escapes.
    EXPECT_EQ(EntryShareText::build(QStringLiteral("Meeting at 10\\.30 \\- bring notes\\!"), QString(),
                                    QStringLiteral("Source"), {}, std::nullopt),
              QStringLiteral("Meeting at 10.30 - bring notes!"));
    // Only the first line becomes the subject, so "more" is left out.
    EXPECT_EQ(EntryShareText::subject(QStringLiteral("Plan\\: 2024\\-05\\.\nmore"), std::nullopt),
              QStringLiteral("Plan: 2024-05."));

    const QString eighty(80, QLatin1Char('a'));
    // Exactly 80 characters still fit, and the line end does not count. With 81, the first 77 are
    // kept and three dots bring the length back to 80.
    EXPECT_EQ(EntryShareText::subject(eighty + QStringLiteral("\r\nsecond"), std::nullopt), eighty);
    EXPECT_EQ(EntryShareText::subject(eighty + QStringLiteral("b"), std::nullopt),
              QString(77, QLatin1Char('a')) + QStringLiteral("..."));
    // Blank lines and a blank title give no subject at all, not an empty one.
    EXPECT_EQ(EntryShareText::subject(QStringLiteral("\n  \n"), QStringLiteral("   ")), std::nullopt);
    const QString longTitle(150, QLatin1Char('t'));
    // The limit of 80 applies to a subject taken from the text; a title of 150 characters is kept
    // whole.
    EXPECT_EQ(EntryShareText::subject(QStringLiteral("x"), longTitle), longTitle);
}

TEST(EntryShareText, FileNamesFromTheSubject) {
    // The colon and the slash each become an underscore, while spaces stay.
    EXPECT_EQ(EntryShareService::textFileName(QStringLiteral("Notes: 2024/05")),
              QStringLiteral("Notes_ 2024_05.txt"));
    // The two letters outside ASCII are replaced one for one.
    EXPECT_EQ(EntryShareService::textFileName(QStringLiteral("Größe")), QStringLiteral("Gr__e.txt"));
    // A missing or blank subject falls back to a fixed name, so the file never ends up as a bare
    // ".txt".
    EXPECT_EQ(EntryShareService::textFileName(std::nullopt), QStringLiteral("velkaris-entry.txt"));
    EXPECT_EQ(EntryShareService::textFileName(QStringLiteral("  ")), QStringLiteral("velkaris-entry.txt"));
    // A long title stays whole as subject, but the name is cut.
    EXPECT_EQ(EntryShareService::textFileName(QString(300, QLatin1Char('t'))),
              QString(120, QLatin1Char('t')) + ".txt");
}

TEST_F(EntryShareTest, AnEntryGoesOutAsTextFileAndAttachmentCopiesAndIsLogged) {
    const std::int64_t id = add(QStringLiteral("body text"), {"IDEA"}, QStringLiteral("Notes: 2024/05"));
    syncWait(
        m_container.read(attachmentServiceProvider)
            ->importAndAttach(id, QStringLiteral("a.txt"), makeFile(QStringLiteral("a.txt"), "attached")));
    const EntryShareOutcome outcome =
        syncWait(service().shareEntry(entry(id), QRect(0, 0, 1, 1), QStringLiteral("Source")));
    EXPECT_EQ(outcome.text, QStringLiteral("Notes: 2024/05\n\nbody text\n\nTags: IDEA"));
    EXPECT_TRUE(outcome.logged);
    EXPECT_EQ(m_sheet->subjects, (QStringList{"Notes: 2024/05"}));
    // The text file comes first and the attachment second. This is an ASSERT because the lines
    // below index into the list.
    ASSERT_EQ(m_sheet->given.size(), 2u);
    EXPECT_EQ(givenNames().first(), QStringLiteral("Notes_ 2024_05.txt"));
    EXPECT_EQ(m_sheet->given[0].mimeType, QStringLiteral("text/plain"));
    EXPECT_EQ(m_sheet->contents[0], QByteArray("Notes: 2024/05\n\nbody text\n\nTags: IDEA"));
    EXPECT_EQ(m_sheet->contents[1], QByteArray("attached"));
    // The copies sit in the private share folder.
    const QString folder = ShareOutFolder::pathFor(m_dirs);
    for (const ShareSheetFile& f : m_sheet->given)
        EXPECT_EQ(QFileInfo(f.path).absolutePath(), folder);
    // Masks out the read bits of group and others; none may be set, so other accounts cannot read
    // the copies.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    const std::vector<EntryShareRecord> records = log(id);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].destination, QStringLiteral("Mail"));
    // The text file is not counted: two files went out, one of them an attachment.
    EXPECT_EQ(records[0].attachmentCount, 1);
}

TEST_F(EntryShareTest, NothingToShareAndAttachmentOnlyShares) {
    // Two spaces, no title, no tags and no attachment leave nothing once the text is trimmed.
    const std::int64_t empty = add(QStringLiteral("  "));
    // Emptied here so that the size check below sees only what the refused share writes.
    AppLogBuffer::instance().clear();
    EXPECT_THROW(syncWait(service().shareEntry(entry(empty), QRect(), QStringLiteral("Source"))),
                 NothingToShareError);
    EXPECT_TRUE(m_sheet->subjects.isEmpty());
    EXPECT_TRUE(log(empty).empty());
    // Having nothing to share is an ordinary outcome and must leave no line in the application
    // log.
    EXPECT_EQ(AppLogBuffer::instance().size(), 0);

    syncWait(m_container.read(attachmentServiceProvider)
                 ->importAndAttach(empty, QStringLiteral("p.txt"),
                                   makeFile(QStringLiteral("p.txt"), "file only")));
    // A blank destination is recorded as "unknown".
    m_sheet->answer = ShareSheetAnswer{ShareSheetStatus::success, QStringLiteral("  ")};
    const EntryShareOutcome outcome =
        syncWait(service().shareEntry(entry(empty), QRect(), QStringLiteral("Source")));
    // Without any text no text file is made, so the attachment is the only file given.
    EXPECT_EQ(outcome.text, std::nullopt);
    ASSERT_EQ(m_sheet->given.size(), 1u);
    EXPECT_EQ(m_sheet->contents[0], QByteArray("file only"));
    ASSERT_EQ(log(empty).size(), 1u);
    EXPECT_EQ(log(empty)[0].destination, QStringLiteral("unknown"));
    EXPECT_EQ(log(empty)[0].attachmentCount, 1);
}

TEST_F(EntryShareTest, DismissedOrUnavailableLogsNothingButGivesTheText) {
    const std::int64_t id = add(QStringLiteral("first line\nmore"));
    // Both answers count as not shared, so no record is written, but the text still comes back for
    // the caller to use.
    for (const ShareSheetStatus status : {ShareSheetStatus::dismissed, ShareSheetStatus::unavailable}) {
        m_sheet->answer = ShareSheetAnswer{status, QString()};
        const EntryShareOutcome outcome =
            syncWait(service().shareEntry(entry(id), QRect(), QStringLiteral("Source")));
        EXPECT_EQ(outcome.text, QStringLiteral("first line\nmore"));
        EXPECT_FALSE(outcome.logged);
        // With no title, the name comes from the first line. The second pass expects the same
        // name, so whatever the first share left behind must not lead to a numbered one.
        EXPECT_EQ(givenNames(), (QStringList{"first line.txt"}));
    }
    EXPECT_TRUE(log(id).empty());
}

TEST_F(EntryShareTest, TheDesktopSheetCopiesIntoTheChosenFolderOrIsDismissed) {
    const QString target = m_dir.file(QStringLiteral("chosen"));
    QDir().mkpath(target);
    // A file of the same name already sits in the target, to show that the copy does not overwrite
    // it.
    QFile existing(target + QStringLiteral("/note.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    DesktopShareSheet sheet(m_picker);
    const QString file = makeFile(QStringLiteral("note.txt"), "shared");
    // The picker has no folder yet, which the sheet must take as a cancelled dialog.
    EXPECT_EQ(syncWait(sheet.shareFiles(QStringLiteral("S"), QRect(), {{file, QStringLiteral("text/plain")}}))
                  .status,
              ShareSheetStatus::dismissed);
    m_picker->folder = target;
    const ShareSheetAnswer answer =
        syncWait(sheet.shareFiles(QStringLiteral("S"), QRect(), {{file, std::nullopt}}));
    // The destination reported is the folder's own name, not its full path.
    EXPECT_EQ(answer, (ShareSheetAnswer{ShareSheetStatus::success, QStringLiteral("chosen")}));
    QFile kept(target + QStringLiteral("/note.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    // A name clash is solved by a number before the extension, starting at 2.
    QFile copy(target + QStringLiteral("/note (2).txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("shared"));
}

// The copies are written on a worker: while a file is slow to come (here a
// pipe whose bytes arrive only once the window has shown the copy's
// progress) the window keeps working.
TEST_F(EntryShareTest, TheDesktopSheetCopiesOnAWorkerWithProgress) {
    const QString target = m_dir.file(QStringLiteral("out"));
    QDir().mkpath(target);
    m_picker->folder = target;
    const QString pipe = m_dir.file(QStringLiteral("slow.bin"));
    // Opening a pipe for reading normally blocks until a writer opens it, so the copy stalls until
    // the thread below is ready to send.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);

    // Atomic because the timer on the window's thread sets this flag while the writer thread polls
    // it.
    std::atomic<bool> progressShown{false};
    std::atomic<bool> sawProgress{false};
    std::thread writer([&] {
        // A reader that stops early must not end the whole test run.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // The mask applies to this thread only; a write without a reader then fails with an error
        // instead of ending the process.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Gives up waiting after a few seconds, so that a copy that blocks
        // the window fails the test instead of hanging it.
        for (int i = 0; i < 300 && !progressShown.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Read after at most 300 waits of 10 ms, about three seconds, and before any byte is sent,
        // so progress that appears only once data flows does not count.
        sawProgress = progressShown.load();
        QFile out(pipe);
        if (out.open(QIODevice::WriteOnly)) {
            // Three MiB is far more than a pipe usually buffers, so the write advances only as the
            // copy reads.
            out.write(QByteArray(3 * 1024 * 1024, 'z'));
            out.close();
        }
    });
    // The timer fires only while the window's event loop runs, so a copy made on this thread would
    // keep progressShown false.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->labelText() == QStringLiteral("Copying files…"))
                progressShown = true;
        }
    });
    look.start();

    DesktopShareSheet sheet(m_picker);
    const ShareSheetAnswer answer = syncWait(sheet.shareFiles(QStringLiteral("S"), QRect(), {{pipe, std::nullopt}}));
    // Joined ahead of the checks, since destroying a thread that is still joinable would terminate
    // the process.
    writer.join();
    EXPECT_TRUE(sawProgress.load());
    EXPECT_EQ(answer, (ShareSheetAnswer{ShareSheetStatus::success, QStringLiteral("out")}));
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/slow.bin")).size(), 3 * 1024 * 1024);
    // Gives a progress window whose closing is still queued the chance to go before leftovers are
    // looked for.
    test::pumpEvents(20);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}

TEST_F(EntryShareTest, ANewCaptureSharesOnlyOnceItsDraftExistsAndWritesTheLatestTypingFirst) {
    CaptureScreen* screen = open();
    // isVisibleTo() asks whether the action would show along with the screen, so the result does
    // not depend on the window being on display.
    EXPECT_FALSE(screen->shareAction()->isVisibleTo(screen));
    typeBody(QStringLiteral("first"));
    // The draft is written on a worker once typing pauses; on a busy machine that can take a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shareAction()->isVisibleTo(screen); }, 10000));
    // No wait follows, so the share itself has to store this text before it reads the entry.
    typeBody(QStringLiteral(" and more"));
    run(screen->shareEntry());
    ASSERT_EQ(all().size(), 1u);
    EXPECT_EQ(all()[0].entry.content.trimmed(), QStringLiteral("first and more"));
    // value(0) gives an empty array if nothing was shared, so the check fails instead of indexing
    // past the end. DRAFT goes out like any other tag.
    EXPECT_EQ(m_sheet->contents.value(0), QByteArray("first and more\n\nTags: DRAFT"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first and more\n\nTags: DRAFT"));
    EXPECT_EQ(notice(), QStringLiteral(
                            "Text copied — paste in Slack or Mail with ⌘V if the share target stays empty."));
    EXPECT_EQ(log(all()[0].entry.id).size(), 1u);
    EXPECT_TRUE(screen->isDraftMode()); // sharing never saves
}

TEST_F(EntryShareTest, AFailedShareSaysTheSheetCouldNotOpen) {
    const std::int64_t id = add(QStringLiteral("x"));
    syncWait(m_container.read(attachmentServiceProvider)
                 ->importAndAttach(id, QStringLiteral("gone.txt"), makeFile(QStringLiteral("gone.txt"))));
    // The attachment's record stays while its stored file goes, so the share fails while the
    // copies are prepared, before the sheet is asked.
    for (const QString& name : storedFiles())
        QFile::remove(m_dirs.documents() + QStringLiteral("/attachments/") + name);
    CaptureScreen* screen = open(id);
    run(screen->shareEntry());
    EXPECT_EQ(notice(), QStringLiteral("Could not open the share sheet."));
    EXPECT_TRUE(m_sheet->subjects.isEmpty());
    // The flag must be cleared after a failure too, or the screen would go on reporting a share in
    // progress.
    EXPECT_FALSE(screen->isSharing());
}
