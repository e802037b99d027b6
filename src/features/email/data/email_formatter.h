#pragma once

// Turns one raw e-mail into a pending import: the message id, the sender,
// the subject and body cleaned by the body parser, the metadata lines and the
// source text. The MIME structure is read with GMime; a damaged message keeps
// whatever parts could be read.
//
// Beside the record, the conversion tells whether the receiving server
// vouched for the sender: From is only a claim of the message, so automatic
// import relies on the Authentication-Results that the receiving side added
// (those above the topmost Received header; anything below it came with the
// message and may have been written by the sender), and only on a result
// aligned with the From domain.

#include "features/email/domain/pending_email_import.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velkaris {

struct ConvertedEmail {
    PendingEmailImport record;
    // A receiving side's Authentication-Results shows dmarc=pass for the
    // From domain, or dkim=pass signed by the From domain or a parent of it.
    bool senderAuthenticated = false;
};

// What the header of a message tells before its body is fetched.
struct EmailHeaderSummary {
    QString messageId; // trimmed; empty when there is none
    QString sender;    // lower case; empty when there is none
    bool senderAuthenticated = false; // as ConvertedEmail has it
};

class EmailFormatter {
public:
    // Nothing when the message has no Message-ID, no sender address, or
    // neither body text nor subject. `now` stands in for a missing date.
    static std::optional<ConvertedEmail> convert(const QByteArray& rawMessage, Instant now);
    static std::optional<PendingEmailImport> toPendingImport(const QByteArray& rawMessage, Instant now);
    // Message id and sender as the conversion would read them, from the
    // header block alone.
    static EmailHeaderSummary summarizeHeader(const QByteArray& header);

    // The plain text of an HTML part: scripts and styles gone, line breaks
    // for <br>, paragraphs, divisions, list items and table rows, other tags
    // a blank, entities decoded, blank runs and blank lines tidied.
    static QString htmlToPlain(const QString& html);
    // The metadata lines: From, To, Subject, Date and Message-ID, each left
    // out when it has no value.
    static QString buildMetadata(const QString& from, const QStringList& to, const QString& rawSubject,
                                 const std::optional<Instant>& date, const QString& messageId);
    // Of the collected text parts, the one whose parsed body is longest,
    // unless every part parses into header lines only: then the longest part.
    static QString chooseBody(const QStringList& collectedTexts);
    // The verdict of one Authentication-Results header value for a sender
    // domain: dmarc=pass whose header.from is that domain, or dkim=pass whose
    // signing domain (header.d) is that domain or a parent of it.
    static bool authenticationPasses(const QString& headerValue, const QString& fromDomain);
    // The values of the Authentication-Results headers that stand above the
    // topmost Received header, in their order; none without a Received
    // header, since then nothing tells who added them.
    static QStringList receivingSideResults(const QList<std::pair<QString, QString>>& headersInOrder);
};

} // namespace velkaris
