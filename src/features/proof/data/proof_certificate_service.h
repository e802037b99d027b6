#pragma once

// The proof certificate: an English A4 PDF of several pages that shows an
// entry's snapshot, the verification fields of its proof, how to verify it
// independently and the machine-readable proof package. Desktop Linux has no
// share sheet, so the certificate is saved where the user chooses.

#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"
#include "features/proof/domain/proof_export_package.h"
#include "platform/file_dialogs.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

class ProofCertificateService {
public:
    static constexpr auto kTitle = "Velkaris Proof Certificate";
    static constexpr auto kAuthor = "Velkaris";
    static constexpr auto kSubject = "Entry proof verification document";
    static constexpr auto kKeywords = "proof, certificate, blockchain, velkaris";

    // "velkaris-proof-certificate-<on-chain id, else local id>.pdf".
    static QString fileNameFor(const ProofRecord& record);

    // The finished PDF. `languageTag` is only printed (the document is English
    // whatever the interface language); `generatedAt` is the time it names.
    static QByteArray buildPdfBytes(const EntryWithTags& entry, const QString& languageTag,
                                    const ProofExportPackage& package, const ProofRecord& record,
                                    Instant generatedAt);

    // Builds the certificate with the entry's text in its package and saves
    // it where the user chooses in the save dialog. Gives the saved path, or
    // none when the user cancelled; a failure to build or write throws.
    QCoro::Task<std::optional<QString>> shareCertificate(QWidget* parent, std::shared_ptr<FileDialogs> dialogs,
                                                         EntryWithTags entry, QString languageTag,
                                                         ProofRecord record);
};

} // namespace velkaris
