/*
 * Recognises PDF file names and makes from a name and the extracted text what a capture takes
 * over: summary, title, tags and a markdown block. Nothing is stored between calls. A title comes
 * from the bare file name, and the same name feeds the tag suggestions along with the summary.
 */
#include "features/capture/domain/pdf_entry_enrichment.h"

#include "core/share/url_metadata_service.h"
#include "core/tags/tag_utils.h"

#include <QRegularExpression>

#include <algorithm>

namespace velkaris {

namespace pdf_entry_enrichment_detail {

// White space as scripting languages' "\s" knows it, spelled out: Qt's "\s"
// misses some of these characters.
const QRegularExpression& pdfWhiteSpaceRun() {
    static const QRegularExpression pattern(
        QStringLiteral("[\\x{0009}-\\x{000D}\\x{0020}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                       "\\x{202F}\\x{205F}"
                       "\\x{3000}\\x{FEFF}]+"));
    return pattern;
}

QString pdfFileBaseName(const QString& fileName) {
    QString name = fileName;
    // The later of the two slashes ends the folder part, so both path styles work; with neither,
    // the result is −1 and the name stays whole. "docs/report.v2.pdf" gives "report.v2".
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot > 0)
        name = name.left(dot);
    return name;
}

} // namespace pdf_entry_enrichment_detail

namespace ped = pdf_entry_enrichment_detail;

bool PdfEntryEnrichment::isPdfFileName(const QString& name) {
    const QString base =
        name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A name that is only ".pdf" has its dot at 0 and is no PDF, and neither is a name without a
    // dot.
    if (dot <= 0)
        return false;
    return base.mid(dot).toLower() == QStringLiteral(".pdf");
}

QString PdfEntryEnrichment::summarize(const QString& text) {
    QString collapsed = text;
    collapsed.replace(ped::pdfWhiteSpaceRun(), QStringLiteral(" "));
    collapsed = collapsed.trimmed();
    if (collapsed.isEmpty() || collapsed.size() <= kSummaryLength)
        return collapsed;
    const QString head = collapsed.left(kSummaryLength);
    // Looks for the last sentence end within the first 600 characters. The Latin marks need a
    // blank after them, so the dot in "3.5" does not count; the ideographic full stop stands
    // alone.
    const qsizetype cut =
        std::max({head.lastIndexOf(QStringLiteral(". ")), head.lastIndexOf(QStringLiteral("! ")),
                  head.lastIndexOf(QStringLiteral("? ")), head.lastIndexOf(QChar(0x3002))});
    // No sentence end (−1) or one before index 80 would leave too little, so the full 600
    // characters are kept with an ellipsis. An end at 412 keeps 413 characters, its mark included.
    if (cut < kMinimumSentenceEnd)
        return head + QChar(0x2026);
    return head.left(cut + 1).trimmed();
}

QString PdfEntryEnrichment::titleFromFileName(const QString& fileName) {
    QString base = ped::pdfFileBaseName(fileName);
    base.replace(QLatin1Char('_'), QLatin1Char(' '));
    return base;
}

QStringList PdfEntryEnrichment::suggestTags(const QString& fileName, const QString& summary,
                                            const QString& title) {
    const QString base = titleFromFileName(fileName);
    QStringList parts;
    if (!base.isEmpty())
        parts << base;
    parts << summary;
    // A blank title is replaced by the one made from the file name, so the suggestions do not work
    // from an empty title.
    const QStringList tags = UrlMetadataService::suggestTagsForEntry(
        parts.join(QLatin1Char('\n')), title.trimmed().isEmpty() ? base : title);
    return TagUtils::normalizeAll(QStringList{QStringLiteral("PDF")} + tags);
}

QString PdfEntryEnrichment::summaryBlock(const QString& fileName, const QString& summary) {
    return QStringLiteral("## ") + kSummaryHeading + fileName + QStringLiteral(")\n\n") + summary;
}

} // namespace velkaris
