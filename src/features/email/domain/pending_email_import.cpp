/*
 * Turns a pending e-mail into its stored JSON object and back, and derives its subject and content
 * anew on reading. fromJson fills a record and hands it through withFreshContent, so the stored
 * subject and content only matter as input or fallback. There a raw body with visible text goes
 * through EmailBodyParser; without one, copyWith may replace a header-only content. toJson gives
 * the bytes of the same object that writeJson adds to a larger document.
 */
#include "features/email/domain/pending_email_import.h"

#include "features/email/domain/email_body_parser.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

void PendingEmailImport::writeJson(CanonicalJsonWriter& out) const {
    out.beginObject();
    out.member(u"messageId", messageId);
    out.member(u"fromAddress", fromAddress);
    out.member(u"subject", subject);
    out.member(u"content", content);
    out.member(u"metadata", metadata);
    out.member(u"source", source);
    out.member(u"receivedAt", IsoUtcText::format(receivedAt));
    if (rawBody && !rawBody->isEmpty())
        out.member(u"rawBody", *rawBody);
    out.endObject();
}

QByteArray PendingEmailImport::toJson() const {
    // Content of 1000 and a raw body of 3000 code units give 256 + 4000 * 2 = 8256; the other
    // fields are not counted.
    CanonicalJsonWriter out(256 + (content.size() + (rawBody ? rawBody->size() : 0)) * 2);
    writeJson(out);
    return out.take();
}

PendingEmailImport PendingEmailImport::fromJson(const nlohmann::ordered_json& object) {
    PendingEmailImport record;
    record.messageId = JsonFields::requireText(object, "messageId");
    record.fromAddress = JsonFields::requireText(object, "fromAddress");
    // Subject, content, metadata and source fall back to empty text when absent, while identifier,
    // sender and date are required.
    record.subject = JsonFields::optionalText(object, "subject").value_or(QString());
    record.content = JsonFields::optionalText(object, "content").value_or(QString());
    record.metadata = JsonFields::optionalText(object, "metadata").value_or(QString());
    record.source = JsonFields::optionalText(object, "source").value_or(QString());
    record.receivedAt = JsonFields::requireInstant(object, "receivedAt");
    record.rawBody = JsonFields::optionalText(object, "rawBody");
    return record.withFreshContent();
}

PendingEmailImport PendingEmailImport::withFreshContent() const {
    // A raw body of nothing but white space counts as none.
    const QString raw = rawBody ? UnicodeTrim::trimmed(*rawBody) : QString();
    if (!raw.isEmpty()) {
        const ParsedEmailContent parsed = EmailBodyParser::parse(raw, subject);
        PendingEmailImport fresh = *this;
        fresh.subject = parsed.subject;
        fresh.content = EmailBodyParser::resolveEntryContent(parsed.body, raw, parsed.subject);
        return fresh;
    }
    // The subject becomes the content here, and the subject itself stays unchanged.
    if (EmailBodyParser::isBotchedHeaderOutput(content))
        return copyWith(subject);
    return *this;
}

// An unset newSubject keeps the old one; a set but empty one overwrites it.
PendingEmailImport PendingEmailImport::copyWith(const QString& newContent,
                                                const std::optional<QString>& newSubject) const {
    PendingEmailImport copy = *this;
    copy.content = newContent;
    if (newSubject)
        copy.subject = *newSubject;
    return copy;
}

} // namespace velkaris
