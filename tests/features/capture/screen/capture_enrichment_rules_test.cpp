/*
 * Checks the rules that turn a PDF or a shared link into suggestions, without a screen, a database
 * or a network. The PDF rules shorten text to a summary and derive a title and tags from the file
 * name and content. The link rules work in two steps: plan() decides which of title, body, source
 * and tags may change, and applyTagUpdate() then merges the planned tags into the screen's lists.
 */
#include "features/capture/domain/capture_link_enrichment.h"
#include "features/capture/domain/pdf_entry_enrichment.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// `length` characters of words, with ". " put so that the full stop sits at
// `stopAt` (none when negative).
QString textWithStopAt(int length, int stopAt) {
    // The text is built from "word ", five characters each, and cut to the exact length, so a
    // length of 600 ends on a blank.
    QString text;
    while (text.size() < length)
        text += QStringLiteral("word ");
    text = text.left(length);
    // The stop and the blank overwrite characters, so the length stays as asked. stopAt + 1 must
    // still lie inside the text.
    if (stopAt >= 0) {
        text[stopAt] = QLatin1Char('.');
        text[stopAt + 1] = QLatin1Char(' ');
    }
    return text;
}

} // namespace

TEST(PdfEntryEnrichment, SummaryKeepsShortTextsAndCutsAtALateEnoughSentenceEnd) {
    // 600 characters are the most that is kept whole. This text ends on a blank, so 599 characters
    // remain after trimming.
    const QString exact = textWithStopAt(600, -1);
    EXPECT_EQ(PdfEntryEnrichment::summarize(exact), exact.trimmed());
    // One character more forces a cut. There is no full stop to cut at, so the first 600
    // characters are kept and an ellipsis is added.
    const QString longer = textWithStopAt(601, -1);
    EXPECT_EQ(PdfEntryEnrichment::summarize(longer), longer.left(600) + QChar(0x2026));
    // A stop at index 80 is late enough: the summary ends with it, 81 characters long and without
    // an ellipsis. At index 79 the stop is ignored and the cut falls at 600.
    EXPECT_EQ(PdfEntryEnrichment::summarize(textWithStopAt(700, 80)), textWithStopAt(700, 80).left(81));
    EXPECT_EQ(PdfEntryEnrichment::summarize(textWithStopAt(700, 79)),
              textWithStopAt(700, 79).left(600) + QChar(0x2026));
    // White space of every kind collapses to one blank.
    EXPECT_EQ(PdfEntryEnrichment::summarize(QStringLiteral(" a\n\t b\u00a0\u2003c  ")),
              QStringLiteral("a b c"));
    EXPECT_EQ(PdfEntryEnrichment::summarize(QStringLiteral(" \n ")), QString());
}

TEST(PdfEntryEnrichment, FileNamesTitlesAndTags) {
    EXPECT_TRUE(PdfEntryEnrichment::isPdfFileName(QStringLiteral("Report.PDF")));
    EXPECT_TRUE(PdfEntryEnrichment::isPdfFileName(QStringLiteral("/tmp/a.b.pdf")));
    EXPECT_FALSE(PdfEntryEnrichment::isPdfFileName(QStringLiteral("a.pdf.txt")));
    // A name needs something before the ending, and the ending needs its dot.
    EXPECT_FALSE(PdfEntryEnrichment::isPdfFileName(QStringLiteral(".pdf")));
    EXPECT_FALSE(PdfEntryEnrichment::isPdfFileName(QStringLiteral("pdf")));
    EXPECT_EQ(PdfEntryEnrichment::titleFromFileName(QStringLiteral("dir/my_notes.pdf")),
              QStringLiteral("my notes"));
    const QStringList tags = PdfEntryEnrichment::suggestTags(
        QStringLiteral("kubernetes_upgrade.pdf"),
        QStringLiteral("The cluster upgrade plan for kubernetes nodes."), QString());
    ASSERT_FALSE(tags.isEmpty());
    EXPECT_EQ(tags.first(), QStringLiteral("PDF"));
    EXPECT_TRUE(tags.contains(QStringLiteral("KUBERNETES")));
}

TEST(CaptureLinkEnrichment, ABareLinkTakesDescriptionTitleSourceAndTags) {
    const QString link = QStringLiteral("https://example.org/rust-async");
    // The first field is the link, followed by the page's title and description. The last one
    // stays empty.
    UrlMetadata metadata{link, QStringLiteral("Async Rust explained"),
                         QStringLiteral("How futures work in Rust."), std::nullopt};
    const CaptureLinkEnrichmentUpdate bare =
        CaptureLinkEnrichment::plan(link, {}, metadata, QString(), false, link, link);
    EXPECT_TRUE(bare.urlOnly);
    EXPECT_EQ(bare.title, QStringLiteral("Async Rust explained")); // the link as title is replaced
    // The description goes in front and the link stays below it, so the link is not lost.
    EXPECT_EQ(bare.body, QStringLiteral("How futures work in Rust.\n\n") + link);
    EXPECT_EQ(bare.source, link);
    EXPECT_FALSE(bare.tags.isEmpty());

    // Text besides the link, a title and a source of the user's: only tags.
    const CaptureLinkEnrichmentUpdate rich =
        CaptureLinkEnrichment::plan(QStringLiteral("my thoughts ") + link, {}, metadata,
                                    QStringLiteral("Shared"), false, QStringLiteral("Mine"), link);
    EXPECT_FALSE(rich.urlOnly);
    EXPECT_EQ(rich.title, std::nullopt);
    EXPECT_EQ(rich.body, std::nullopt);
    EXPECT_EQ(rich.source, std::nullopt);

    // Tags edited by the user: no tags and nothing reset.
    const CaptureLinkEnrichmentUpdate edited =
        CaptureLinkEnrichment::plan(link, {}, metadata, QString(), true, QString(), link);
    // The flag for edited tags blocks the tags and the reset of earlier suggestions, but the body
    // of a bare link is still filled in.
    EXPECT_TRUE(edited.tags.isEmpty());
    EXPECT_FALSE(edited.urlOnly);
    EXPECT_EQ(edited.body, QStringLiteral("How futures work in Rust.\n\n") + link);
}

TEST(CaptureLinkEnrichment, ABareLinkReplacesEarlierSuggestions) {
    QStringList established{"WORK"};
    QStringList suggested{"OLD"};
    QStringList tags{"WORK", "OLD"};
    CaptureLinkEnrichmentUpdate update;
    update.urlOnly = true;
    update.tags = {"rust", "WORK", "TRASH", "Async"};
    // The three lists are changed in place. "OLD" goes because a bare link replaces earlier
    // suggestions, "WORK" is established already and is not suggested again, "TRASH" is not
    // accepted as a suggestion, and the other two are put in upper case.
    CaptureLinkEnrichment::applyTagUpdate(established, suggested, tags, update);
    EXPECT_EQ(tags, (QStringList{"WORK", "RUST", "ASYNC"}));
    EXPECT_EQ(suggested, (QStringList{"RUST", "ASYNC"}));
    EXPECT_EQ(established, (QStringList{"WORK"}));
}
