// Link and PDF enrichment of the capture screen: a new capture that holds a
// link takes the page's title, description and tags; a PDF adds a summary,
// tags and, for an untitled entry, its file name as title.

// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_screen.h"

#include "core/share/url_metadata_service.h"
#include "core/tags/tag_suggestion_aligner.h"
#include "core/tags/tag_utils.h"
#include "core/url/url_utils.h"
#include "features/capture/data/pdf_document_text_reader.h"
#include "features/capture/domain/capture_link_enrichment.h"
#include "features/capture/domain/pdf_entry_enrichment.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/entry_content_editor_controller.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace velkaris {

std::optional<QString> CaptureScreen::findShareUrl() const {
    // The body as the user sees it: the editor's markdown escapes characters
    // of a link ("_", "*") that are not part of the address.
    return UrlUtils::findUrlInTexts({m_source->text(), bodyDocument()->toPlainText(), m_title->text()});
}

QCoro::Task<> CaptureScreen::enrichFromUrlIfNeeded() {
    if (isEditMode())
        co_return;
    const std::optional<QString> link = findShareUrl();
    if (!link)
        co_return;
    QPointer<CaptureScreen> self(this);
    m_analyzingLink = true;
    refreshUi();
    co_await ensureExistingTagCatalog();
    if (!self)
        co_return;
    auto fetching = UrlMetadataService::fetch(*link);
    const std::optional<UrlMetadata> metadata = co_await std::move(fetching);
    if (!self)
        co_return;
    if (metadata) {
        const CaptureLinkEnrichmentUpdate update =
            CaptureLinkEnrichment::plan(bodyDocument()->toPlainText(), m_tagCatalog, *metadata,
                                        m_source->text(), m_tagsEditedByUser, m_title->text(), *link);
        if (update.title)
            m_title->setText(*update.title);
        if (update.body)
            m_contentEditor->setText(*update.body);
        if (update.source)
            m_source->setText(*update.source);
        if (update.hasChanges() && !m_tagsEditedByUser) {
            m_tagSet.applyLinkUpdate(update);
            rebuildChips();
            scheduleDraftAutosave();
        }
    }
    QTimer::singleShot(0, this, [this] {
        m_analyzingLink = false;
        refreshUi();
    });
}

bool CaptureScreen::bodyHasPdfSummary(const QString& markdown) const {
    if (markdown.trimmed().contains(QStringLiteral("## ") + PdfEntryEnrichment::kSummaryHeading))
        return true;
    // The editor writes a heading's text with its own escapes (a "_" in the
    // file name, a bracket), so the headings themselves are looked at.
    for (QTextBlock block = bodyDocument()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 &&
            block.text().startsWith(PdfEntryEnrichment::kSummaryHeading))
            return true;
    }
    return false;
}

QCoro::Task<> CaptureScreen::enrichFromPendingPdfs(std::optional<std::vector<SharedAttachment>> only) {
    std::vector<SharedAttachment> pdfs;
    for (const SharedAttachment& file : only.value_or(m_work->pendingFiles)) {
        if (PdfEntryEnrichment::isPdfFileName(file.displayName))
            pdfs.push_back(file);
    }
    if (pdfs.empty())
        co_return;
    QPointer<CaptureScreen> self(this);
    co_await ensureExistingTagCatalog();
    if (!self)
        co_return;
    QStringList collected;
    bool bodyChanged = false;
    for (const SharedAttachment& file : pdfs) {
        auto reading = PdfDocumentTextReader::extractFromPath(file.path);
        const QString text = co_await std::move(reading);
        if (!self)
            co_return;
        if (text.isEmpty())
            continue;
        const QString summary = PdfEntryEnrichment::summarize(text);
        if (summary.isEmpty())
            continue;
        const QString block = PdfEntryEnrichment::summaryBlock(file.displayName, summary);
        const QString body = bodyText();
        const QString trimmed = body.trimmed();
        if (!trimmed.contains(block) && !bodyHasPdfSummary(body)) {
            const QString next = trimmed.isEmpty() ? block : trimmed + QStringLiteral("\n\n") + block;
            if (next != body) {
                m_contentEditor->setText(next);
                bodyChanged = true;
            }
        }
        if (!m_tagsEditedByUser)
            collected += PdfEntryEnrichment::suggestTags(file.displayName, summary, m_title->text());
        if (m_title->text().trimmed().isEmpty()) {
            const QString name = PdfEntryEnrichment::titleFromFileName(file.displayName);
            if (!name.isEmpty())
                m_title->setText(name);
        }
    }
    if (!collected.isEmpty()) {
        const QStringList aligned =
            TagSuggestionAligner::alignWithCatalog(m_tagCatalog, TagUtils::normalizeAll(collected))
                .mid(0, 10);
        mergeSuggestedTags(aligned);
    }
    if (bodyChanged)
        AppSnackBar::show(this, tr("PDF summary and tag suggestions added."));
}

} // namespace velkaris
