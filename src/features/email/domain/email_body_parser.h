#pragma once

// Turns the plain-text body of an imported e-mail and its subject into a
// note: reply and forward prefixes go from the subject; entities, ragged white
// space, header blocks, signatures, contact blocks, legal and list footers go
// from the body; every message of a forwarded or quoted chain becomes one
// Markdown section. Pure functions over texts; every input, also an empty
// one, gives a result. Lengths and cuts are in UTF-16 code units.
//
// The steps below the public interface are exposed for their own tests; the
// parse strings them together.

#include "features/email/domain/email_message_segment.h"
#include "features/email/domain/parsed_email_content.h"
#include "shared/utils/ecma_regex.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velkaris {

class EmailBodyParser {
public:
    static ParsedEmailContent parse(const QString& body, const QString& subject);
    // The content of the entry: the Markdown body, else the readable raw body,
    // else a summary of the forwarded header, else the subject.
    static QString resolveEntryContent(const QString& markdownBody, const QString& rawBody,
                                       const QString& cleanedSubject);
    static QString cleanSubject(const QString& subject);
    static QString extractReadableBody(const QString& rawBody);
    // Up to three lines "From: …", "Date: …", "Subject: …".
    static QString extractForwardHeader(const QString& rawBody);
    // Whether the text is, in effect, header lines without a message.
    static bool isBotchedHeaderOutput(const QString& text);
    static QString stripEmbeddedHeaderBlock(const QString& text);
    // Shared with the message conversion.
    static QString decodeHtmlEntities(const QString& text);

    // --- steps ---
    // Trimmed, line ends normalised, entities decoded, white space normalised.
    static QString prepare(const QString& text);
    static QString normalizeNewlines(const QString& text);
    static QString normalizeWhitespace(const QString& text);
    static QString collapseBlankLines(const QString& text);
    static bool isOnlyHeaderLines(const QString& text);
    static bool hasHeaderBlock(const QString& text);
    static bool looksLikeSignatureBlock(const QString& paragraph);
    static bool isContactLine(const QString& paragraph);
    static bool isHeaderLineGroup(const QString& paragraph);
    static QString stripForwarderNoise(const QString& text);
    static QString stripInlineSignatureBlocks(const QString& text);
    static QString stripTrailingSignature(const QString& text);
    static QString stripListFooter(const QString& text);
    static QString stripCorporateFooter(const QString& text);
    static QString stripLeadingPreamble(const QString& text);
    static bool looksLikeUserComment(const QString& text);
    static bool rawSubjectHintsForward(const QString& rawSubject);
    static QStringList splitChain(const QString& text);
    static QStringList splitOnPattern(const QString& text, const EcmaRegex& pattern);
    static QStringList splitOnEmbeddedHeaders(const QString& text);
    static EmailMessageSegment parseSegment(const QString& text, bool inChain);
    static QString toMarkdown(const std::vector<EmailMessageSegment>& segments);
    static QString segmentTitle(const EmailMessageSegment& segment);

    // --- the named patterns, each compiled once ---
    static const EcmaRegex& chainDelimiter();
    static const EcmaRegex& headerLine();
    static const EcmaRegex& bracketedNoise();
    static const EcmaRegex& emailAddress();
    static const EcmaRegex& signatureMarker();
    static const EcmaRegex& listFooterLine();
    static const EcmaRegex& corporateFooterStart();
    static const EcmaRegex& headerBlockStart();
    static const std::vector<const EcmaRegex*>& signatureCutPatterns();
    // Every pattern the parser holds, for checks of the engine's state.
    static std::vector<const EcmaRegex*> allPatterns();
};

} // namespace velkaris
