/*
 * Turns PDF bytes or a PDF file into plain text with poppler. One routine does the parsing and
 * returns either text or a reason for failure, without logging, so it can run on a worker thread.
 * The two outer entry points log that reason and hand back an empty string. The path version reads
 * and parses on a worker and then picks the result up in the coroutine.
 */
#include "features/capture/data/pdf_document_text_reader.h"

#include "core/debug/velkaris_log.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QtConcurrent>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace velkaris {

namespace pdf_document_text_reader_detail {

// The library reports damaged files on the standard error stream; the reader
// reports them itself.
void quietPopplerErrors() {
    static std::once_flag once;
    std::call_once(once,
                   [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// Keeps a file that could not be opened apart from a document that could not be parsed, since the
// two are logged with different prefixes.
struct PdfPathExtraction {
    PdfDocumentTextReader::Extraction extraction;
    QString readFailure;
};

} // namespace pdf_document_text_reader_detail

namespace pdtr = pdf_document_text_reader_detail;

PdfDocumentTextReader::Extraction PdfDocumentTextReader::extract(const QByteArray& bytes) {
    pdtr::quietPopplerErrors();
    if (bytes.isEmpty())
        return {QString(), QStringLiteral("empty document")};
    try {
        // Poppler works on the caller's buffer without copying it, so the bytes must outlive the
        // document. Here the document dies inside this call, before the reference can go.
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
        if (!document)
            return {QString(), QStringLiteral("not a PDF document")};
        if (document->is_locked())
            return {QString(), QStringLiteral("the document is encrypted")};
        QString text;
        const int pages = document->pages();
        for (int i = 0; i < pages; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page)
                continue;
            const poppler::byte_array utf8 = page->text().to_utf8();
            // The separator depends on the text so far, not on the page number: pages "", "A", "B"
            // give "A\nB", with no leading break for the empty first page. A page that cannot be
            // created is skipped and the rest still count.
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return {text.trimmed(), QString()};
    } catch (const std::exception& error) {
        return {QString(), QString::fromUtf8(error.what())};
    } catch (...) {
        return {QString(), QStringLiteral("unknown error")};
    }
}

QString PdfDocumentTextReader::extractFromBytes(const QByteArray& bytes) {
    const Extraction result = extract(bytes);
    if (!result.failure.isEmpty())
        VelkarisLog::w(QStringLiteral("PdfText"),
                       QStringLiteral("extractFromBytes failed: ") + result.failure);
    return result.text;
}

QCoro::Task<QString> PdfDocumentTextReader::extractFromPath(QString path) {
    // The path is captured by value because the worker runs apart from this coroutine's frame.
    QFuture<pdtr::PdfPathExtraction> future = QtConcurrent::run([path] {
        pdtr::PdfPathExtraction out;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            out.readFailure = file.errorString();
            return out;
        }
        out.extraction = extract(file.readAll());
        return out;
    });
    const pdtr::PdfPathExtraction result = co_await future;
    // Logged here, on the interface thread.
    if (!result.readFailure.isEmpty()) {
        // This check comes first: after a failed open the extraction still has both strings empty,
        // which would otherwise pass for a PDF without text.
        VelkarisLog::w(QStringLiteral("PdfText"),
                       QStringLiteral("extractFromPath failed: ") + result.readFailure);
        co_return QString();
    }
    if (!result.extraction.failure.isEmpty()) {
        VelkarisLog::w(QStringLiteral("PdfText"),
                       QStringLiteral("extractFromBytes failed: ") + result.extraction.failure);
        co_return QString();
    }
    co_return result.extraction.text;
}

} // namespace velkaris
