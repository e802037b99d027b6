/*
 * Turns a raw e-mail into a record for import and judges whether the receiving side authenticated
 * its sender. GMime parses the bytes; the helpers then collect the text parts, the sender, the
 * date and the authentication results. Of several texts, the one whose parsed body is longest
 * becomes the body, with HTML reduced to plain text beforehand. summarizeHeader() answers from the
 * header block alone, while convert() needs the full message; both use the same sender and
 * authentication helpers.
 */
#include "features/email/data/email_formatter.h"

#include "features/email/domain/email_body_parser.h"
#include "shared/utils/unicode_trim.h"

#include <QRegularExpression>

// GLib names a structure member "signals"; Qt's keyword macro of that name
// (where a build has Qt keywords on) must not rewrite it.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <mutex>

namespace velkaris {

namespace email_formatter_detail {

// Nested messages and multiparts below this depth are not visited.
constexpr int kMaxPartDepth = 8;

// GMime must be initialised before any other call to it. Both functions that parse call this
// first, and call_once makes it happen once even when they start on different threads.
void ensureGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference and drops it at the end of the scope, so early returns leak nothing. Copying
// is off because two owners would release the same reference twice. It is meant for objects the
// code creates; parts and address lists belong to their message and are not wrapped.
template <class T>
struct GObjectRef {
    T* ptr = nullptr;
    explicit GObjectRef(T* p) : ptr(p) {}
    ~GObjectRef() {
        if (ptr) g_object_unref(ptr);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

QString fromGChars(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// GMime undoes the transfer encoding and the character set and returns a string the caller must
// free. A null part fails the type test and gives an empty text, which extractBody() relies on
// when firstPartOf() finds nothing.
QString partText(GMimeObject* part) {
    if (!GMIME_IS_TEXT_PART(part)) return QString();
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    const QString out = fromGChars(text);
    g_free(text);
    return out;
}

bool isType(GMimeObject* part, const char* type, const char* subtype) {
    GMimeContentType* ct = g_mime_object_get_content_type(part);
    return ct && g_mime_content_type_is_type(ct, type, subtype);
}

// Walks the tree depth first and appends texts in message order, entering attached messages as
// well. An alternative part gives both its plain and its HTML version; chooseBody() picks between
// them later. The root has depth 0, so parts at depth 8 are still read and those at 9 are not.
void collectTextParts(GMimeObject* part, int depth, QStringList& out) {
    if (!part || depth > kMaxPartDepth) return;
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (inner) collectTextParts(g_mime_message_get_mime_part(inner), depth + 1, out);
        return;
    }
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multi = GMIME_MULTIPART(part);
        const int n = g_mime_multipart_get_count(multi);
        for (int i = 0; i < n; ++i)
            collectTextParts(g_mime_multipart_get_part(multi, i), depth + 1, out);
        return;
    }
    if (isType(part, "text", "plain")) {
        const QString text = partText(part);
        if (!UnicodeTrim::trimmed(text).isEmpty()) out.append(text);
    } else if (isType(part, "text", "html")) {
        const QString text = partText(part);
        // HTML made of tags alone passes the test above and adds an empty string, which
        // chooseBody() skips.
        if (!UnicodeTrim::trimmed(text).isEmpty()) out.append(EmailFormatter::htmlToPlain(text));
    }
}

// The message's own first part of a type, not looking into attached messages.
GMimeObject* firstPartOf(GMimeObject* part, const char* type, const char* subtype, int depth = 0) {
    // The limit is far wider than kMaxPartDepth, so this search can reach texts that
    // collectTextParts() gave up on.
    if (!part || depth > 64 || GMIME_IS_MESSAGE_PART(part)) return nullptr;
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multi = GMIME_MULTIPART(part);
        const int n = g_mime_multipart_get_count(multi);
        for (int i = 0; i < n; ++i) {
            if (GMimeObject* found = firstPartOf(g_mime_multipart_get_part(multi, i), type, subtype, depth + 1))
                return found;
        }
        return nullptr;
    }
    return isType(part, type, subtype) ? part : nullptr;
}

QString extractBody(GMimeMessage* message) {
    GMimeObject* root = g_mime_message_get_mime_part(message);
    QStringList collected;
    collectTextParts(root, 0, collected);
    // Nothing collected can mean that the text lies too deep: a plain part at depth 9 is missed
    // above and found here. Plain text is preferred, HTML is the second choice, and an empty
    // string means no text at all.
    if (collected.isEmpty()) {
        const QString plain = UnicodeTrim::trimmed(partText(firstPartOf(root, "text", "plain")));
        if (!plain.isEmpty()) return plain;
        const QString html = partText(firstPartOf(root, "text", "html"));
        if (!UnicodeTrim::trimmed(html).isEmpty()) return UnicodeTrim::trimmed(EmailFormatter::htmlToPlain(html));
        return QString();
    }
    return EmailFormatter::chooseBody(collected);
}

// E-mail addresses of a list, groups opened; addresses without an address part left out.
void addressesOf(InternetAddressList* list, QStringList& out, int depth = 0) {
    // Groups can hold groups; the depth limit bounds the recursion.
    if (!list || depth > 8) return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const QString addr = UnicodeTrim::trimmed(
                fromGChars(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
            if (!addr.isEmpty()) out.append(addr);
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            addressesOf(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
        }
    }
}

QString senderOf(GMimeMessage* message) {
    QStringList from;
    addressesOf(g_mime_message_get_from(message), from);
    // The first address counts when there are several, and it is lowercased so that later
    // comparisons do not depend on case.
    if (!from.isEmpty() && from.front().contains(QLatin1Char('@'))) return from.front().toLower();
    // A From header that does not decode into addresses: the address in its text.
    static const QRegularExpression kAddress(QStringLiteral("[^\\s<>\"(),;:]+@[^\\s<>\"(),;:]+"));
    const QString raw = fromGChars(g_mime_object_get_header(GMIME_OBJECT(message), "From"));
    const QRegularExpressionMatch m = kAddress.match(raw);
    if (m.hasMatch()) return m.captured(0).toLower();
    // What is left is an address without an "@", or nothing. domainOf() gives an empty domain for
    // either, and authenticationPasses() refuses that.
    return from.isEmpty() ? QString() : from.front().toLower();
}

// Whole seconds since the epoch, so the sender's time zone no longer matters. None without a
// usable Date header; convert() then takes the current time.
std::optional<Instant> dateOf(GMimeMessage* message) {
    GDateTime* date = g_mime_message_get_date(message);
    if (!date) return std::nullopt;
    return Instant::fromSeconds(g_date_time_to_unix(date));
}

QString domainOf(const QString& address) {
    // The last "@" is the separator, since a quoted local part may contain one itself.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : address.mid(at + 1).toLower();
}

// Comments "( ... )" of a header value left out.
QString withoutComments(const QString& value) {
    QString out;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : value) {
        // Quotes count only outside comments, and parentheses inside quotes are ordinary text. For
        // example, "mx; dkim=pass (good; key) header.d=a.org" loses its comment, so the semicolon
        // in it cannot split the result in two.
        if (c == QLatin1Char('"') && depth == 0) quoted = !quoted;
        if (!quoted && c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        // A closing parenthesis without an opening one stays in the text, which keeps depth from
        // going below zero.
        if (!quoted && c == QLatin1Char(')') && depth > 0) {
            --depth;
            continue;
        }
        if (depth == 0) out.append(c);
    }
    return out;
}

// Passes the headers on in message order, because receivingSideResults() depends on their
// position. One passing value is enough.
bool senderAuthenticated(GMimeMessage* message, const QString& fromDomain) {
    GMimeHeaderList* list = g_mime_object_get_header_list(GMIME_OBJECT(message));
    if (!list) return false;
    QList<std::pair<QString, QString>> headers;
    const int n = g_mime_header_list_get_count(list);
    for (int i = 0; i < n; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
        if (h) headers.append({fromGChars(g_mime_header_get_name(h)), fromGChars(g_mime_header_get_value(h))});
    }
    for (const QString& value : EmailFormatter::receivingSideResults(headers)) {
        if (EmailFormatter::authenticationPasses(value, fromDomain)) return true;
    }
    return false;
}

} // namespace email_formatter_detail

// The order of the steps matters. Scripts and styles go first, with their content, since removing
// only tags would leave their code as text. Tags that end a line become line feeds before the
// other tags are dropped. Entities are decoded after that, so an escaped "&lt;b&gt;" stays as
// visible text. "<p>A</p><p>B &lt; C</p>" ends as "A", an empty line and "B < C".
QString EmailFormatter::htmlToPlain(const QString& html) {
    using Re = QRegularExpression;
    // The shortest match up to the same tag's end keeps the text between two scripts.
    static const Re kScriptStyle(QStringLiteral("<(script|style)[^>]*>[\\s\\S]*?</\\1>"), Re::CaseInsensitiveOption);
    static const Re kBreak(QStringLiteral("<br\\s*/?>"), Re::CaseInsensitiveOption);
    static const Re kParagraphEnd(QStringLiteral("</p>"), Re::CaseInsensitiveOption);
    static const Re kDivEnd(QStringLiteral("</div>"), Re::CaseInsensitiveOption);
    static const Re kItemEnd(QStringLiteral("</li>"), Re::CaseInsensitiveOption);
    static const Re kRowEnd(QStringLiteral("</tr>"), Re::CaseInsensitiveOption);
    static const Re kTag(QStringLiteral("<[^>]+>"));
    static const Re kTrailingBlanks(QStringLiteral("[ \\t]+\\n"));
    static const Re kLeadingBlanks(QStringLiteral("\\n[ \\t]+"));
    static const Re kManyLines(QStringLiteral("\\n{3,}"));
    static const Re kManyBlanks(QStringLiteral("[ \\t]{2,}"));
    QString text = html;
    text.replace(kScriptStyle, QStringLiteral(" "));
    text.replace(kBreak, QStringLiteral("\n"));
    text.replace(kParagraphEnd, QStringLiteral("\n\n"));
    text.replace(kDivEnd, QStringLiteral("\n"));
    text.replace(kItemEnd, QStringLiteral("\n"));
    text.replace(kRowEnd, QStringLiteral("\n"));
    // A space instead of nothing keeps the words of neighbouring table cells apart.
    text.replace(kTag, QStringLiteral(" "));
    text = EmailBodyParser::decodeHtmlEntities(text);
    // Pairs go first; replacing lone carriage returns before them would turn one line end into
    // two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Blanks around line feeds must go before the lines are counted: "a\n \n \nb" has no three
    // line feeds in a row until they do, and then shrinks to "a\n\nb".
    text.replace(kTrailingBlanks, QStringLiteral("\n"));
    text.replace(kLeadingBlanks, QStringLiteral("\n"));
    text.replace(kManyLines, QStringLiteral("\n\n"));
    text.replace(kManyBlanks, QStringLiteral(" "));
    return UnicodeTrim::trimmed(text);
}

// Scores each text by the length of the body the parser finds in it, but returns the whole text,
// which convert() parses again together with the subject. Equal scores keep the earlier text. A
// text of 900 characters whose body is botched scores 0 and loses to one of 300 with a body of
// 250. If no text scores above 0, the longest is returned, and an empty list gives an empty
// string.
QString EmailFormatter::chooseBody(const QStringList& collectedTexts) {
    QString longest;
    QString best;
    qsizetype bestScore = -1;
    for (const QString& raw : collectedTexts) {
        const QString text = UnicodeTrim::trimmed(raw);
        if (text.isEmpty()) continue;
        if (text.size() > longest.size()) longest = text;
        const QString body = UnicodeTrim::trimmed(EmailBodyParser::parse(text, QString()).body);
        const qsizetype score = EmailBodyParser::isBotchedHeaderOutput(body) ? 0 : body.size();
        if (score > bestScore) {
            bestScore = score;
            best = text;
        }
    }
    return bestScore > 0 ? best : longest;
}

// One "key: value" line for each value that is not blank, in a fixed order; a blank one leaves no
// line behind.
QString EmailFormatter::buildMetadata(const QString& from, const QStringList& to, const QString& rawSubject,
                                      const std::optional<Instant>& date, const QString& messageId) {
    QStringList lines;
    auto add = [&lines](const char* key, const QString& value) {
        const QString v = UnicodeTrim::trimmed(value);
        if (!v.isEmpty()) lines.append(QLatin1String(key) + QStringLiteral(": ") + v);
    };
    add("From", from);
    add("To", to.join(QStringLiteral(", ")));
    add("Subject", rawSubject);
    if (date) add("Date", date->toIsoUtc());
    add("Message-ID", messageId);
    return lines.join(QLatin1Char('\n'));
}

bool EmailFormatter::authenticationPasses(const QString& headerValue, const QString& fromDomain) {
    const QString domain = fromDomain.toLower();
    // Needed because a missing property also reads as empty: a "dmarc=pass" without header.from
    // would otherwise equal an empty domain and pass.
    if (domain.isEmpty()) return false;
    // Comments are removed before the split, since they may contain semicolons.
    const QStringList results = email_formatter_detail::withoutComments(headerValue).split(QLatin1Char(';'));
    // A property's value, quotes removed.
    auto property = [](const QStringList& words, const QString& name) {
        for (const QString& w : words) {
            if (!w.startsWith(name)) continue;
            QString v = w.mid(name.size());
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            return v;
        }
        return QString();
    };
    // The first element names the server that checked; the results follow.
    for (qsizetype i = 1; i < results.size(); ++i) {
        // Folded lines and repeated blanks shrink to single spaces, and lower case matches that of
        // the domain.
        const QStringList words = results[i].simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        // A pass for some other domain says nothing about this From line.
        if (words.front() == QStringLiteral("dmarc=pass")) {
            // DMARC needs the exact domain: a pass for a.org does not cover mail.a.org. After a
            // mismatch the loop goes on, so a later DKIM result can still pass.
            if (property(words, QStringLiteral("header.from=")) == domain) return true;
            continue;
        }
        if (words.front() != QStringLiteral("dkim=pass")) continue;
        const QString d = property(words, QStringLiteral("header.d="));
        // A signing domain vouches for itself and its subdomains, never a bare top-level name.
        if (!d.contains(QLatin1Char('.'))) continue;
        // The added dot makes the suffix end at a label: shop.org vouches for shop.org and
        // mail.shop.org but not for myshop.org.
        if (domain == d || domain.endsWith(QLatin1Char('.') + d)) return true;
    }
    return false;
}

// Mail servers put their Received line on top of the header, so results above the first one were
// added by the last server or behind it. Results further down may have arrived with the message
// and are left out.
QStringList EmailFormatter::receivingSideResults(const QList<std::pair<QString, QString>>& headersInOrder) {
    QStringList above;
    for (const auto& [name, value] : headersInOrder) {
        if (name.compare(QLatin1String("Received"), Qt::CaseInsensitive) == 0) return above;
        if (name.compare(QLatin1String("Authentication-Results"), Qt::CaseInsensitive) == 0) above.append(value);
    }
    // Without any Received line nothing marks the receiving side's part, so results that were
    // found are dropped as well.
    return {};
}

EmailHeaderSummary EmailFormatter::summarizeHeader(const QByteArray& header) {
    using namespace email_formatter_detail;
    ensureGMime();
    // The header block alone parses as a message without a body.
    QByteArray raw = header;
    // The parser takes the header to end at an empty line, so one is added when the block was cut
    // off before it.
    if (!raw.endsWith("\r\n\r\n") && !raw.endsWith("\n\n")) raw += "\r\n\r\n";
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.ptr));
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.ptr, nullptr));
    EmailHeaderSummary out;
    // A block that cannot be parsed gives the summary as it was built, with nothing filled in.
    if (!message.ptr) return out;
    out.messageId = UnicodeTrim::trimmed(fromGChars(g_mime_object_get_header(GMIME_OBJECT(message.ptr), "Message-ID")));
    out.sender = UnicodeTrim::trimmed(senderOf(message.ptr));
    out.senderAuthenticated = senderAuthenticated(message.ptr, domainOf(out.sender));
    return out;
}

std::optional<ConvertedEmail> EmailFormatter::convert(const QByteArray& rawMessage, Instant now) {
    using namespace email_formatter_detail;
    ensureGMime();
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(rawMessage.constData(), size_t(rawMessage.size())));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.ptr));
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.ptr, nullptr));
    if (!message.ptr) return std::nullopt;

    const QString messageId =
        UnicodeTrim::trimmed(fromGChars(g_mime_object_get_header(GMIME_OBJECT(message.ptr), "Message-ID")));
    const QString sender = UnicodeTrim::trimmed(senderOf(message.ptr));
    // The record needs both: the id and the sender go into its fields, and the sender also into
    // its source.
    if (messageId.isEmpty() || sender.isEmpty()) return std::nullopt;
    const QString rawSubject = UnicodeTrim::trimmed(fromGChars(g_mime_message_get_subject(message.ptr)));
    const QString body = extractBody(message.ptr);
    // An empty body is accepted as long as there is a subject, and the other way round.
    if (body.isEmpty() && rawSubject.isEmpty()) return std::nullopt;

    const ParsedEmailContent parsed = EmailBodyParser::parse(body, rawSubject);
    const std::optional<Instant> date = dateOf(message.ptr);
    QStringList to;
    addressesOf(g_mime_message_get_to(message.ptr), to);

    ConvertedEmail out;
    PendingEmailImport& r = out.record;
    r.messageId = messageId;
    r.fromAddress = sender;
    r.subject = parsed.subject;
    r.content = EmailBodyParser::resolveEntryContent(parsed.body, body, parsed.subject);
    // The metadata keeps the subject as it was sent, while the record's own subject is the one the
    // parser returned.
    r.metadata = buildMetadata(sender, to, rawSubject, date, messageId);
    r.source = QStringLiteral("email: ") + sender;
    r.receivedAt = date.value_or(now);
    // The chosen text before parsing, kept beside the content derived from it.
    r.rawBody = body;
    out.senderAuthenticated = senderAuthenticated(message.ptr, domainOf(sender));
    return out;
}

// Drops the authentication verdict, so a caller that has to know it must use convert(). Moving the
// record out is fine because the converted value is local.
std::optional<PendingEmailImport> EmailFormatter::toPendingImport(const QByteArray& rawMessage, Instant now) {
    auto converted = convert(rawMessage, now);
    if (!converted) return std::nullopt;
    return std::move(converted->record);
}

} // namespace velkaris
