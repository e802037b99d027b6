/*
 * Turns an entry and its proof record into a finished PDF in memory, then saves those bytes where
 * the user chooses. The text runs through CertificateWriter, which appends blocks, frames and a
 * list to one QTextDocument through a single cursor, so the order of calls is the order on the
 * page. The document is laid out against the PDF writer as its paint device and then printed to
 * it, which makes layout and output share one set of measures. Saving begins only after the whole
 * PDF has been built.
 */
#include "features/proof/data/proof_certificate_service.h"

#include "shared/utils/iso_utc_text.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QAbstractTextDocumentLayout>

#include <stdexcept>

namespace velkaris {

namespace proof_certificate_detail {

// Lays the certificate out as one flowing document whose sizes are given in
// points and written in the PDF writer's device units.
class CertificateWriter {
public:
    // `unitsPerPoint` scales margins, padding and borders only; font sizes stay in points. The
    // document must outlive this object, since both the reference and the cursor point into it.
    CertificateWriter(QTextDocument& doc, double unitsPerPoint, const QFont& base)
        : m_doc(doc), m_u(unitsPerPoint), m_base(base), m_cursor(&doc) {}

    // `below` and `above` are points and are scaled here: with 96/72 units per point, 6 points
    // below become 8 units. `points` goes to the font unscaled.
    void paragraph(const QString& text, double points, bool bold, double below, double above = 0) {
        QTextBlockFormat block;
        block.setTopMargin(above * m_u);
        block.setBottomMargin(below * m_u);
        startBlock(block);
        m_cursor.insertText(text, charFormat(points, bold));
    }

    // The first heading gets no space above because the introductory paragraph already brings its
    // own 14 points below.
    void sectionHeading(const QString& text) {
        // 14 points below every section, written as space above the next.
        paragraph(text, 13, true, 6, m_sections++ == 0 ? 0 : 14);
    }

    // Both runs go into one block, so a long value wraps under its label as part of the same
    // paragraph.
    void keyValue(const QString& label, const QString& value) {
        QTextBlockFormat block;
        block.setBottomMargin(3 * m_u);
        startBlock(block);
        m_cursor.insertText(label + QStringLiteral(": "), charFormat(10, true));
        m_cursor.insertText(value, charFormat(10, false));
    }

    // Puts the text in a bordered frame of full width. Unlike the other methods it does not go
    // through startBlock, so it has to update the cursor and the first-block flag itself.
    void box(const QString& text, bool mono) {
        QTextFrameFormat frame;
        frame.setBorder(0.7 * m_u);
        frame.setBorderBrush(QColor(0x75, 0x75, 0x75));
        frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        frame.setPadding(8 * m_u);
        frame.setMargin(0);
        frame.setTopMargin(0);
        frame.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextCharFormat chars = charFormat(mono ? 8.5 : 10, false);
        if (mono) {
            // This font is built afresh rather than copied from m_base, so the no-shaping strategy
            // has to be set again. Without it the JSON would lose the letter-for-letter copying
            // that the base font provides.
            QFont courier(QStringLiteral("Courier"));
            courier.setStyleHint(QFont::TypeWriter);
            courier.setPointSizeF(8.5);
            courier.setStyleStrategy(QFont::PreferNoShaping);
            chars.setFont(courier, QTextCharFormat::FontPropertiesAll);
        }
        m_cursor.insertFrame(frame);
        m_cursor.setCharFormat(chars);
        // Blank text prints a dash so that the frame is never empty. Trimming serves only this
        // test: text with any visible character goes in with its leading and trailing blanks,
        // because the reader is told to hash the content shown.
        m_cursor.insertText(text.trimmed().isEmpty() ? QStringLiteral("-") : text, chars);
        // insertFrame leaves the cursor inside the new frame. Moving it to the end of the root
        // frame brings it out again; otherwise everything that follows would be written inside the
        // box.
        m_cursor = m_doc.rootFrame()->lastCursorPosition();
        m_first = false;
        m_afterFrame = true;
    }

    void bullets(const QStringList& items) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        QTextBlockFormat block;
        block.setBottomMargin(3 * m_u);
        startBlock(block);
        // createList makes the block just opened the first item, so the loop opens a block of its
        // own only from the second item on. An empty list of items would still leave one bullet
        // without text.
        QTextList* created = m_cursor.createList(list);
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0) m_cursor.insertBlock(block);
            m_cursor.insertText(items[i], charFormat(10, false));
        }
        // Set after startBlock, which clears this pointer: the list must be left by the block
        // after the items, not by the first item itself.
        m_listToLeave = created;
    }

private:
    QTextCharFormat charFormat(double points, bool bold) const {
        QTextCharFormat f;
        QFont font = m_base;
        font.setPointSizeF(points);
        font.setBold(bold);
        // FontPropertiesAll records every font property in the format, including those still at
        // their defaults, so the run does not depend on the formatting around it.
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
        return f;
    }

    // Opens the block that the next text goes into. Paragraphs, key-value lines and lists all pass
    // through here, which is what keeps the first-block and list rules in one place.
    void startBlock(const QTextBlockFormat& block) {
        // A new QTextDocument already holds one empty block. The first call formats that block
        // instead of inserting another, which would leave a blank line at the top of the page.
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_first = false;
        } else {
            m_cursor.insertBlock(block);
        }
        if (m_listToLeave) {
            // Takes the new block out of the preceding list and sets its indent back to zero, so a
            // heading after the bullets starts at the margin without a bullet. The pointer is then
            // cleared, as only one block has to do this.
            m_listToLeave->remove(m_cursor.block());
            QTextBlockFormat plain = block;
            plain.setIndent(0);
            m_cursor.setBlockFormat(plain);
            m_listToLeave = nullptr;
        }
        m_afterFrame = false;
    }

    QTextDocument& m_doc;
    double m_u;
    QFont m_base;
    QTextCursor m_cursor;
    bool m_first = true;
    bool m_afterFrame = false;
    // Headings written so far; zero only until the first one, which is how sectionHeading knows to
    // leave out the space above.
    int m_sections = 0;
    // The list that the next started block must leave, or null. The document owns the list, so it
    // is never deleted here.
    QTextList* m_listToLeave = nullptr;
};

// The packet is supplied whole, so title and creator are repeated here although the writer is
// given them as well. Values are escaped for XML, and the single arg call fills all four places in
// one pass: a percent sign inside a value is not taken for a placeholder, and %2 serves both
// creator fields.
QString xmpPacket() {
    const auto esc = [](const char* text) { return QString::fromUtf8(text).toHtmlEscaped(); };
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
               "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
               "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%3</rdf:li></rdf:Alt></dc:description>"
               "<pdf:Keywords>%4</pdf:Keywords>"
               "<xmp:CreatorTool>%2</xmp:CreatorTool>"
               "</rdf:Description></rdf:RDF></x:xmpmeta>"
               "<?xpacket end='w'?>")
        .arg(esc(ProofCertificateService::kTitle), esc(ProofCertificateService::kAuthor),
             esc(ProofCertificateService::kSubject), esc(ProofCertificateService::kKeywords));
}

} // namespace proof_certificate_detail

// A record with local id 7 and no chain proof id gives "velkaris-proof-certificate-7.pdf". The
// name does not tell which id was used; the proof id line inside the document does.
QString ProofCertificateService::fileNameFor(const ProofRecord& record) {
    return QStringLiteral("velkaris-proof-certificate-%1.pdf").arg(record.chainProofId.value_or(record.id));
}

QByteArray ProofCertificateService::buildPdfBytes(const EntryWithTags& entry, const QString& languageTag,
                                                  const ProofExportPackage& package, const ProofRecord& record,
                                                  Instant generatedAt) {
    using proof_certificate_detail::CertificateWriter;
    // The buffer writes straight into this array. The inner scope ends the document and the writer
    // before the buffer is closed and the bytes are checked.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromLatin1(kTitle));
        writer.setCreator(QString::fromLatin1(kAuthor));
        writer.setDocumentXmpMetadata(proof_certificate_detail::xmpPacket().toUtf8());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(36, 30, 36, 30), QPageLayout::Point));
        // With a paint device set, the text layout reads margins, padding and
        // borders as pixels of 96 per inch and scales them to the device
        // itself; font sizes are points already.
        const double u = 96.0 / 72.0;

        QTextDocument doc;
        // Set before any text is added, so fonts and line breaks are measured for the PDF device
        // and not for the screen. The document is declared after the writer and so is destroyed
        // before it.
        doc.documentLayout()->setPaintDevice(&writer);
        // The size is the printable area inside the page margins. With a page size set, print
        // takes the pagination as it stands; without one Qt would lay out a copy with margins and
        // page numbers of its own.
        doc.setPageSize(QSizeF(writer.width(), writer.height()));
        // The page margins belong to the writer, so the document adds none.
        doc.setDocumentMargin(0);
        QTextOption wrapping = doc.defaultTextOption();
        // Hashes, addresses and JSON lines have no blanks to break at.
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrapping);
        QFont base = doc.defaultFont();
        base.setPointSizeF(10);
        // No ligatures: text copied out of the certificate ("confirmed",
        // "verification") must read back letter for letter.
        base.setStyleStrategy(QFont::PreferNoShaping);
        doc.setDefaultFont(base);

        // Title and source are trimmed so that one made up of blanks prints its placeholder. The
        // content is passed to the box untouched.
        const QString title = entry.entry.title.value_or(QString()).trimmed();
        const QString source = entry.entry.source.trimmed();
        const QString uuid = entry.entry.uuid.value_or(QString());
        // A record with local id 7 that has no chain proof id prints "pending-local-id-7", which
        // cannot be mistaken for an id in the registry.
        const QString proofIdText = record.chainProofId ? QString::number(*record.chainProofId)
                                                        : QStringLiteral("pending-local-id-%1").arg(record.id);

        CertificateWriter w(doc, u, base);
        w.paragraph(QString::fromLatin1(kTitle), 20, true, 6);
        w.paragraph(QStringLiteral("This document certifies a provable entry snapshot and includes all verification "
                                   "fields."),
                    10, false, 14);
        w.sectionHeading(QStringLiteral("Certificate Metadata"));
        w.keyValue(QStringLiteral("Generated at (UTC)"), IsoUtcText::format(generatedAt));
        w.keyValue(QStringLiteral("Locale"), languageTag);
        w.keyValue(QStringLiteral("Entry local id"), QString::number(entry.entry.id));
        w.keyValue(QStringLiteral("Entry UUID"), uuid.isEmpty() ? QStringLiteral("-") : uuid);
        w.keyValue(QStringLiteral("Proof status"), ProofStatusCodec::toDb(record.status));
        w.sectionHeading(QStringLiteral("Entry Snapshot"));
        w.keyValue(QStringLiteral("Title"), title.isEmpty() ? QStringLiteral("(No title)") : title);
        w.keyValue(QStringLiteral("Created at (UTC)"), IsoUtcText::format(entry.entry.createdAt));
        w.keyValue(QStringLiteral("Updated at (UTC)"), IsoUtcText::format(entry.entry.updatedAt));
        w.keyValue(QStringLiteral("Tags"),
                   entry.tags.isEmpty() ? QStringLiteral("-") : entry.tags.join(QStringLiteral(", ")));
        w.keyValue(QStringLiteral("Source"), source.isEmpty() ? QStringLiteral("-") : source);
        w.paragraph(QStringLiteral("Content"), 11, true, 4, 8);
        w.box(entry.entry.content, false);
        w.sectionHeading(QStringLiteral("Verification Fields"));
        w.keyValue(QStringLiteral("Chain id"), QString::number(package.chainId));
        w.keyValue(QStringLiteral("Registry address"), package.registryAddress);
        w.keyValue(QStringLiteral("Proof id"), proofIdText);
        w.keyValue(QStringLiteral("Registered at (UTC)"),
                   IsoUtcText::format(record.registeredAt.value_or(record.createdAt)));
        w.keyValue(QStringLiteral("Submitter address"), package.submitterAddress);
        w.keyValue(QStringLiteral("Content hash (SHA-256)"), package.contentHash);
        w.keyValue(QStringLiteral("Binding hash (SHA-256)"), package.bindingHash);
        w.sectionHeading(QStringLiteral("Verification Steps"));
        w.bullets({
            QStringLiteral("Use the exact content snapshot shown above."),
            QStringLiteral("Canonicalize and hash the snapshot according to the Velkaris proof spec."),
            QStringLiteral("Call verify(contentHash, bindingHash) on the registry at the listed chain id and "
                           "contract address."),
            QStringLiteral("Compare the resulting proof id / registration timestamp."),
        });
        w.sectionHeading(QStringLiteral("Machine-readable Proof Package (JSON)"));
        w.box(package.toJsonString(), true);

        doc.print(&writer);
    }
    buffer.close();
    // Printing reports no result of its own, so an empty array is the sign of failure checked
    // here.
    if (bytes.isEmpty()) throw std::runtime_error("the certificate could not be written");
    return bytes;
}

// The arguments are taken by value because the coroutine is suspended while the dialog is open,
// when references to a caller's objects could dangle. The shared pointer keeps the dialogs alive
// for that time.
QCoro::Task<std::optional<QString>> ProofCertificateService::shareCertificate(QWidget* parent,
                                                                              std::shared_ptr<FileDialogs> dialogs,
                                                                              EntryWithTags entry,
                                                                              QString languageTag,
                                                                              ProofRecord record) {
    const ProofExportPackage package = ProofExportPackage::fromProof(
        record, true, entry.entry.content, entry.entry.title, entry.tags, entry.entry.source);
    // Built before the dialog opens, so a failure to build is thrown before the user is asked for
    // a place.
    const QByteArray pdf = buildPdfBytes(entry, languageTag, package, record, Instant::systemNow());
    auto choosing = dialogs->saveFileLocation(parent, QString::fromLatin1(kTitle), fileNameFor(record), std::nullopt,
                                              {QStringLiteral("pdf")});
    const std::optional<QString> target = co_await std::move(choosing);
    if (!target || target->isEmpty()) co_return std::nullopt;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short or
    // failed write skips the commit, so a file already at that path keeps its old contents.
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    co_return *target;
}

} // namespace velkaris
