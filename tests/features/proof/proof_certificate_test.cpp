/*
 * Builds proof certificates as PDF bytes, writes them to a temporary file and reads them back with
 * poppler's command line tools, so the checks cover what a reader of the document would see. A
 * shared record and entry supply fixed ids and times, and the time of generation is passed in,
 * which makes the printed dates predictable. One test covers a full certificate over several pages
 * with its metadata, the other the fallbacks for a proof that has no chain id or registration time
 * yet. Both are skipped where pdftotext isn't installed.
 */
#include "features/proof/data/proof_certificate_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace velkaris::test {
namespace {

// What poppler's tools read out of a PDF file.
QString popplerOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    // A tool that can't be started or takes longer than 30 seconds yields an empty string, so the
    // text checks fail and the test doesn't hang.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct CertificateFixture {
    EntryWithTags entry;
    ProofRecord record;
};

// Returned by value, so a test can change its copy without touching the other test's data.
CertificateFixture certificateFixture() {
    CertificateFixture f;
    f.entry.entry.id = 12;
    f.entry.entry.uuid = QStringLiteral("0f0e0d0c-0000-4000-8000-000000000001");
    // Title and source consist of blanks only. The certificate must treat them as missing and
    // print "(No title)" and "-".
    f.entry.entry.title = QStringLiteral("   ");
    f.entry.entry.source = QStringLiteral("  ");
    // The times lie apart so that a mixed-up field shows: 1700000000 is 22:13:20 UTC, and the
    // registration 200 seconds later is 22:16:40.
    f.entry.entry.createdAt = Instant::fromSeconds(1700000000);
    f.entry.entry.updatedAt = Instant::fromSeconds(1700000100);
    f.record.id = 7;
    f.record.contentHash = QString(64, QLatin1Char('a'));
    f.record.bindingHash = QString(64, QLatin1Char('b'));
    // Differs from the local id 7, so the file name and the printed proof id reveal which of the
    // two was used.
    f.record.chainProofId = 42;
    f.record.chainId = 11155111;
    f.record.submitterAddress = QStringLiteral("0x2222222222222222222222222222222222222222");
    f.record.registeredAt = Instant::fromSeconds(1700000200);
    f.record.status = ProofStatus::confirmed;
    return f;
}

TEST(ProofCertificate, HoldsEverySectionThePackageAndItsMetadata) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    CertificateFixture f = certificateFixture();
    // Long enough to continue over several pages; umlauts must survive.
    QString content;
    // The lines are numbered 0 to 399. Finding number 399 in the output proves that the text
    // wasn't cut off at a page break.
    for (int i = 0; i < 400; ++i) content += QStringLiteral("Zeile %1 mit Äpfeln und Übermut\n").arg(i);
    content += QStringLiteral("ENDMARKER");
    f.entry.entry.content = content;
    // The package is built with its text included, so the content appears a second time in the
    // JSON part of the certificate.
    const ProofExportPackage package =
        ProofExportPackage::fromProof(f.record, true, content, f.entry.entry.title, f.entry.tags, f.entry.entry.source);
    const QByteArray pdf = ProofCertificateService::buildPdfBytes(f.entry, QStringLiteral("de-DE"), package, f.record,
                                                                  Instant::fromSeconds(1700000300));
    TempDir dir;
    const QString path = dir.file(ProofCertificateService::fileNameFor(f.record));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    // Closing flushes the file; the tools run as separate processes and would otherwise read an
    // incomplete PDF.
    out.close();

    // The "-" sends the text to standard output, and -raw keeps the order of the content stream,
    // so a label stays next to its value.
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    for (const char* expected :
         {"Velkaris Proof Certificate", "This document certifies a provable entry snapshot",
          "Certificate Metadata", "Generated at (UTC): 2023-11-14T22:18:20.000Z", "Locale: de-DE",
          "Entry local id: 12", "Entry UUID: 0f0e0d0c-0000-4000-8000-000000000001", "Proof status: confirmed",
          "Entry Snapshot", "Title: (No title)", "Created at (UTC): 2023-11-14T22:13:20.000Z", "Tags: -",
          "Source: -", "Verification Fields", "Chain id: 11155111", "Proof id: 42",
          "Registered at (UTC): 2023-11-14T22:16:40.000Z",
          "Submitter address: 0x2222222222222222222222222222222222222222", "Verification Steps",
          "Use the exact content snapshot shown above.", "Compare the resulting proof id / registration timestamp.",
          "Machine-readable Proof Package (JSON)", "\"verificationHint\"", "Zeile 399 mit Äpfeln und Übermut"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The content twice: in its box and inside the package.
    EXPECT_EQ(text.count(QStringLiteral("ENDMARKER")), 2);

    // With -meta the tool prints the XMP metadata, in which the creator is an ordered list; hence
    // the rdf:Seq in the expected text.
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path});
    EXPECT_TRUE(info.contains(QStringLiteral("Velkaris Proof Certificate")));
    EXPECT_TRUE(info.contains(QStringLiteral("<dc:creator><rdf:Seq><rdf:li>Velkaris</rdf:li>")));
    EXPECT_TRUE(info.contains(QStringLiteral("Entry proof verification document")));
    EXPECT_TRUE(info.contains(QStringLiteral("proof, certificate, blockchain, velkaris")));
    const QString pages = popplerOutput(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(pages.contains(QStringLiteral("pts (A4)"))) << pages.toStdString();
    const QRegularExpression pageCount(QStringLiteral("Pages:\\s+(\\d+)"));
    // If the pattern doesn't match, the captured text is empty and toInt() gives 0, so a missing
    // page count fails too.
    EXPECT_GT(pageCount.match(pages).captured(1).toInt(), 2);
}

TEST(ProofCertificate, FileNameAndProofIdFallBackToTheLocalRecord) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    CertificateFixture f = certificateFixture();
    EXPECT_EQ(ProofCertificateService::fileNameFor(f.record), QStringLiteral("velkaris-proof-certificate-42.pdf"));
    // Without a chain proof id the local id 7 takes its place, in the file name and, with a
    // "pending-local-id-" prefix, in the document.
    f.record.chainProofId.reset();
    // With no registration time the certificate prints the creation time, here 22:13:20.
    f.record.registeredAt.reset();
    f.record.createdAt = Instant::fromSeconds(1700000000);
    EXPECT_EQ(ProofCertificateService::fileNameFor(f.record), QStringLiteral("velkaris-proof-certificate-7.pdf"));
    f.entry.entry.title = QStringLiteral(" Mein Titel ");
    f.entry.tags = {"WORK", "TODO"};
    f.entry.entry.content = QString();
    // The package carries no title or tags, so those found in the PDF below must come from the
    // entry itself.
    const ProofExportPackage package = ProofExportPackage::fromProof(f.record, true, {}, {}, {}, {});
    TempDir dir;
    const QString path = dir.file("c.pdf");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ProofCertificateService::buildPdfBytes(f.entry, QStringLiteral("en"), package, f.record,
                                                     Instant::fromSeconds(1700000300)));
    out.close();
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Proof id: pending-local-id-7")));
    EXPECT_TRUE(text.contains(QStringLiteral("Registered at (UTC): 2023-11-14T22:13:20.000Z")));
    EXPECT_TRUE(text.contains(QStringLiteral("Title: Mein Titel")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tags: WORK, TODO")));
    // An empty content box shows a dash.
    EXPECT_TRUE(text.contains(QStringLiteral("Content\n-\n"))) << text.toStdString();
}

} // namespace
} // namespace velkaris::test
