/*
 * Runs the enrichment of a capture from end to end, with pages from a local HTTPS server and PDFs
 * written on the spot. Content reaches the screen as shared arguments or through the fixture's
 * file picker; the screen then reads it in the background and fills title, body, source and
 * suggested tags. Because that work ends later than the call that starts it, the tests wait for a
 * visible result before they check the rest. Text reading is also tested without a screen,
 * including the log lines it leaves on failure.
 */
#include "capture_screen_fixture.h"

#include "core/debug/app_log_buffer.h"
#include "features/capture/data/pdf_document_text_reader.h"
#include "support/https_test_server.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// A PDF of `pages` pages of `paragraph` as QPdfWriter writes it.
void writePdf(const QString& path, const QString& paragraph, int pages = 1) {
    // The painter is declared after the writer and so is destroyed first. This ends the painting
    // before the writer goes, and the file is complete when the function returns.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer starts with a page of its own, so a new page is needed only from the second
        // one on.
        if (page > 0)
            writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::TextWordWrap, paragraph);
    }
}

// Thirty sentences of 71 characters make 2130, far above the 600 at which a summary is cut.
QString longText() {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Kubernetes clusters need careful upgrade planning for every node pool. ");
    return text;
}

bool loggedUnder(const QString& tag, const QString& start) {
    for (const AppLogEntry& e : AppLogBuffer::instance().entries()) {
        // The searched text may stand anywhere in the line, not only at its beginning.
        if (e.tag == tag && e.line.contains(start))
            return true;
    }
    return false;
}

} // namespace

TEST_F(CaptureScreenTest, ABareSharedLinkBecomesTitleBodySourceAndSuggestions) {
    HttpsTestServer server;
    server.start();
    server.route("/rust", TestRoute::page(
                              "<html><head><title>Async Rust explained</title>"
                              "<meta property=\"og:description\" content=\"How futures and executors work in "
                              "Rust programming.\"></head><body></body></html>"));
    const QString link = server.urlFor(QStringLiteral("/rust"));
    CaptureArgs args;
    args.content = link;
    CaptureScreen* screen = open(std::nullopt, args);
    // The title shows that the page has arrived. The progress line is waited for as well, so that
    // the checks below see the finished state.
    ASSERT_TRUE(
        waitUntil([&] { return screen->titleField()->text() == QStringLiteral("Async Rust explained"); }));
    ASSERT_TRUE(waitUntil([&] { return !screen->progressLine()->isVisibleTo(screen); }));
    EXPECT_EQ(screen->sourceField()->text(), link);
    // The blank line between description and link in the markdown is a paragraph break in the
    // editor, which toPlainText() gives as a single line break.
    EXPECT_EQ(screen->contentEditor()->richEditor()->writingArea()->toPlainText(),
              QStringLiteral("How futures and executors work in Rust programming.\n") + link);
    EXPECT_FALSE(screen->suggestedTags().isEmpty());
}

TEST_F(CaptureScreenTest, LinkEnrichmentLeavesTagsAloneOnceTheUserEditedThem) {
    HttpsTestServer server;
    server.start();
    server.route("/p", TestRoute::page("<html><head><title>Gardening tomatoes</title></head></html>"));
    CaptureArgs args;
    // With words of the user's around it, the link is not a bare one, so the body must stay as it
    // is.
    args.content = QStringLiteral("my own note about ") + server.urlFor(QStringLiteral("/p"));
    args.skipLinkEnrichment = true; // started by hand below, after a tag edit
    CaptureScreen* screen = open(std::nullopt, args);
    screen->tagInput()->setText(QStringLiteral("mine"));
    // Turning the input into a chip is what marks the tags as edited by the user.
    screen->addTagsFromInput();
    run(screen->enrichFromUrlIfNeeded());
    EXPECT_EQ(chipTags(), (QStringList{"MINE"}));
    EXPECT_TRUE(screen->suggestedTags().isEmpty());
    // The title was empty and may still be filled. Only the tags are protected by the edit.
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("Gardening tomatoes"));
    EXPECT_TRUE(screen->contentController()->text().startsWith(QStringLiteral("my own note about")));
}

TEST_F(CaptureScreenTest, APickedPdfAddsOneSummaryTagsAndATitle) {
    const QString first = m_dir.file(QStringLiteral("my_notes.pdf"));
    writePdf(first, longText(), 2);
    const QString second = m_dir.file(QStringLiteral("other_file.pdf"));
    writePdf(second, QStringLiteral("Another document about gardening and tomatoes in summer."));
    CaptureScreen* screen = open();
    // Queues what the picker will return. It has to be in place before pickFiles() asks for it.
    m_picker->answers.push_back({PickedFile{first, QStringLiteral("my_notes.pdf"), {}}});
    run(screen->pickFiles());
    // The suggestions can appear after pickFiles() has ended, because the PDF is read separately.
    ASSERT_TRUE(waitUntil([&] { return !screen->suggestedTags().isEmpty(); }));
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("my notes"));
    EXPECT_EQ(screen->suggestedTags().first(), QStringLiteral("PDF"));
    EXPECT_LE(screen->suggestedTags().size(), 10);
    EXPECT_EQ(notice(), QStringLiteral("PDF summary and tag suggestions added."));
    const QString plain = screen->contentEditor()->richEditor()->writingArea()->toPlainText();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("PDF summary (my_notes.pdf)\n")));
    EXPECT_EQ(plain.count(QStringLiteral("PDF summary (")), 1);

    // A second PDF: no second block (the heading's "_" is escaped in the
    // editor's markdown), maybe more tags, the title stays.
    AppSnackBar::hideCurrent();
    m_picker->answers.push_back({PickedFile{second, QStringLiteral("other_file.pdf"), {}}});
    run(screen->pickFiles());
    // Nothing new is expected to appear, so there is no condition to wait for and a fixed time has
    // to do.
    pumpEvents(300);
    EXPECT_EQ(screen->contentEditor()->richEditor()->writingArea()->toPlainText().count(
                  QStringLiteral("PDF summary (")),
              1);
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("my notes"));
    // The first message was hidden before the second pick, so an empty notice shows that no new
    // one came up.
    EXPECT_TRUE(notice().isEmpty());
}

TEST_F(CaptureScreenTest, BrokenOrMissingPdfsAreSkippedAndLogged) {
    const QString broken = makeFile(QStringLiteral("broken.pdf"), "%PDF-1.4 this is not really a pdf");
    // Emptied before each attempt, so that the line found belongs to this attempt and not to an
    // earlier one.
    AppLogBuffer::instance().clear();
    EXPECT_TRUE(syncWait(PdfDocumentTextReader::extractFromPath(broken)).isEmpty());
    // The file can be read but not parsed, so the failure is logged for the bytes. The missing
    // file below already fails at the path and is logged under the other name.
    EXPECT_TRUE(loggedUnder(QStringLiteral("PdfText"), QStringLiteral("extractFromBytes failed: ")));
    AppLogBuffer::instance().clear();
    EXPECT_TRUE(syncWait(PdfDocumentTextReader::extractFromPath(m_dir.file(QStringLiteral("missing.pdf"))))
                    .isEmpty());
    EXPECT_TRUE(loggedUnder(QStringLiteral("PdfText"), QStringLiteral("extractFromPath failed: ")));

    CaptureArgs args;
    args.sharedFiles = std::vector<SharedAttachment>{{broken, QStringLiteral("broken.pdf")}};
    CaptureScreen* screen = open(std::nullopt, args);
    // Waits for the enrichment itself, so the empty fields below are its outcome and not a state
    // from before it ran.
    run(screen->enrichFromPendingPdfs());
    EXPECT_TRUE(screen->contentController()->text().trimmed().isEmpty());
    EXPECT_TRUE(screen->titleField()->text().isEmpty());
    EXPECT_TRUE(notice().isEmpty());
}

TEST(PdfDocumentTextReader, ReadsEveryPageInOrderWithUmlauts) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.pdf"));
    {
        // The inner block ends the painter and the writer, so the PDF is complete on disk before
        // it is read below.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QPoint(100, 300), QStringLiteral("Erste Seite mit Größe"));
        writer.newPage();
        painter.drawText(QPoint(100, 300), QStringLiteral("Zweite Seite"));
    }
    const QString text = syncWait(PdfDocumentTextReader::extractFromPath(path));
    EXPECT_TRUE(text.contains(QStringLiteral("Größe"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("Erste")), text.indexOf(QStringLiteral("Zweite")));
}
