#pragma once

// What a PDF adds to a capture: a short summary of its text, suggested tags
// ("PDF" first) and, for an untitled entry, a title from the file name.

#include <QString>
#include <QStringList>

namespace velkaris {

class PdfEntryEnrichment {
public:
    // A summary keeps at most this many characters of the text.
    static constexpr int kSummaryLength = 600;
    // A sentence end this far in or further is where the summary stops.
    static constexpr int kMinimumSentenceEnd = 80;
    static inline const QString kSummaryHeading = QStringLiteral("PDF summary (");

    static bool isPdfFileName(const QString& name);
    static QString summarize(const QString& text);
    static QStringList suggestTags(const QString& fileName, const QString& summary, const QString& title);
    // The file name without folder and extension, "_" read as blanks.
    static QString titleFromFileName(const QString& fileName);
    // The block a summary adds to the body: a level-two heading, a blank line
    // and the summary.
    static QString summaryBlock(const QString& fileName, const QString& summary);
};

} // namespace velkaris
