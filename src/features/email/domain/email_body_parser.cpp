/*
 * Turns the raw text and subject of a mail into a cleaned subject and a Markdown body. parse runs
 * the text through prepare, cuts it into fragments at forward and reply marks and at embedded
 * header blocks, reads each fragment into a segment and joins the segments again as sections. The
 * strippers work on paragraphs parted by empty lines and on bare line feeds, so they count on text
 * that prepare has already normalised. resolveEntryContent later picks what to show, going from
 * finished Markdown down to the bare subject. The patterns are built on first use and shared from
 * then on; no other state is kept between calls.
 */
#include "features/email/domain/email_body_parser.h"

#include "shared/utils/unicode_trim.h"

#include <array>
#include <cmath>

namespace velkaris {

namespace email_body_parser_detail {

QString trim(QStringView text) {
    return UnicodeTrim::trimmedView(text).toString();
}

// Leaves white space at the front alone, so the cutting strippers only tidy the edge where they
// cut.
QString trimEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && UnicodeTrim::isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.first(end).toString();
}

bool isBlank(QStringView text) {
    return UnicodeTrim::trimmedView(text).isEmpty();
}

// An empty text still gives one empty line, so the list has at least one entry and `all.size() -
// 1` in stripListFooter is a valid index.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

// The stretches between runs of two or more line feeds.
QStringList paragraphs(const QString& text) {
    // "\n\nA\n\n\nB" gives "", "A" and "B": a run at the very start or end leaves an empty
    // stretch, which the callers skip. A single line feed stays inside its paragraph.
    QStringList out;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == QLatin1Char('\n') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            out << text.mid(start, i - start);
            while (i < n && text[i] == QLatin1Char('\n'))
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    out << text.mid(start);
    return out;
}

// The non-empty lines, each trimmed.
QStringList filledLines(const QString& text) {
    QStringList out;
    for (const QString& line : lines(text)) {
        QString t = trim(line);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Runs of three or more line feeds become two.
QString collapseNewlineRuns(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    // Any other character, a blank included, resets the count. Lines that hold only blanks must
    // therefore be emptied first, as normalizeWhitespace does, or they break up the run.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            if (++run <= 2)
                out += c;
        } else {
            run = 0;
            out += c;
        }
    }
    return out;
}

bool isBlankOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Catches "Von:" with nothing behind it, which headerLine() misses because that one demands a
// value. isHeaderLineGroup needs it for mails that put the address on the line below.
const EcmaRegex& headerValueOnNextLine() {
    static const EcmaRegex p(QStringLiteral("^(?:Von|From):\\s*$"), EcmaRegex::ignoreCase);
    return p;
}
// Looks at the start of every line of a paragraph and asks for no value. looksLikeSignatureBlock
// uses it to tell a quoted header with an address from a signature with one.
const EcmaRegex& headerKeyLine() {
    static const EcmaRegex p(QStringLiteral("^(From|Von|Sent|Date|Datum|To|An|Subject|Betreff):"),
                             EcmaRegex::ignoreCase | EcmaRegex::multiline);
    return p;
}
// Needs two words of pure letters, each followed by a dot or white space. On a trimmed line "Head
// of Sales" fits through "Head " and "of ", while "Best regards" does not, since nothing follows
// its second word. Ordinary sentences fit as well, so a match alone proves no signature.
const EcmaRegex& letterRunsLine() {
    static const EcmaRegex p(QStringLiteral("^(?:\\p{L}+[\\.\\s]){2,}"), EcmaRegex::unicode);
    return p;
}
const EcmaRegex& webAddressStart() {
    static const EcmaRegex p(QStringLiteral("^https?://"), EcmaRegex::ignoreCase);
    return p;
}
const EcmaRegex& phoneLabel() {
    static const EcmaRegex p(QStringLiteral("^(?:tel|fon|phone|mobil|mobile|fax)\\b"), EcmaRegex::ignoreCase);
    return p;
}
// The whole line must be the number: a digit after an optional plus, then at least six more
// digits, blanks, slashes, brackets or hyphens. "030 1234" passes with seven after the first; a
// line with any letter fails.
const EcmaRegex& phoneNumber() {
    static const EcmaRegex p(QStringLiteral("^\\+?\\d[\\d /()-]{6,}$"));
    return p;
}
// Not tied to the line start, so "10115 Berlin" counts behind a street too. The place needs a
// capital and at least one more letter.
const EcmaRegex& postalPlace() {
    static const EcmaRegex p(QStringLiteral("\\b\\d{4,5}\\s+\\p{Lu}\\p{L}+"), EcmaRegex::unicode);
    return p;
}
// The group repeats possessively: a word always starts with white space and
// a letter and never holds white space, so giving a word back can never let
// the house number match, and the engine keeps no stack for long lines.
const EcmaRegex& streetLine() {
    // Case counts here: "Lange Straße 12a" and "Lange Straße 12 a" fit, "Lange Straße 12 A" does
    // not. The line must end with the house number, so a sentence that merely mentions an address
    // is left alone.
    static const EcmaRegex p(
        QStringLiteral("^\\p{Lu}[\\p{L}.\\-]+(?:\\s+\\p{L}[\\p{L}.\\-]*)*+\\s+\\d+\\s*[a-z]?$"),
        EcmaRegex::unicode);
    return p;
}
// Case-sensitive on purpose of the match: "AG" in capitals counts, "ag" in running text does not.
const EcmaRegex& companyForm() {
    static const EcmaRegex p(QStringLiteral("\\b(?:GmbH|AG|UG|e\\.V\\.|Inc\\.?|Ltd\\.?|LLC)\\b"));
    return p;
}
// Found anywhere in a line, whereas listFooterLine() only looks at its start. stripListFooter
// accepts either, but only for lines at the end of the text.
const EcmaRegex& listFooterWords() {
    static const EcmaRegex p(QStringLiteral("unsubscribe|email preferences|abmelden|e-mail-einstellungen"),
                             EcmaRegex::ignoreCase);
    return p;
}
// Most entries are bare beginnings, so "folgend" also takes "folgende" and "folgendes". "see " and
// "hier " carry a blank so that longer words do not match.
const EcmaRegex& userCommentStart() {
    static const EcmaRegex p(
        QStringLiteral("^(please|bitte|see |hier |attached|anbei|folgend|fyi|ps:|p\\.s\\.)"),
        EcmaRegex::ignoreCase);
    return p;
}
// Only the two line feeds belong to the match; the From line and the date line below it are merely
// looked at, so they stay with the fragment that follows. The date line must come directly after
// the From line, otherwise no cut is made.
const EcmaRegex& embeddedHeaderCut() {
    static const EcmaRegex p(QStringLiteral("\\n\\n(?=(?:Von|From): .+\\n(?:Datum|Date|Sent|Gesendet|Am): )"),
                             EcmaRegex::ignoreCase);
    return p;
}
const EcmaRegex& startsWithFromLine() {
    static const EcmaRegex p(QStringLiteral("^(?:Von|From):"), EcmaRegex::ignoreCase);
    return p;
}
// The counterpart of headerLine() for extractForwardHeader: the key fills the line and the value
// is looked for further down.
const EcmaRegex& headerKeyAlone() {
    static const EcmaRegex p(QStringLiteral("^(Von|From|Datum|Date|Sent|Gesendet|Betreff|Subject):\\s*$"),
                             EcmaRegex::ignoreCase);
    return p;
}

// Reply and forward prefixes in the order they are tried. A prefix goes only
// together with its closing mark, so that "Report" keeps its "Re" and
// "Treffen" its "Tr".
const std::vector<std::unique_ptr<EcmaRegex>>& subjectPrefixes() {
    // Since the closing mark has to follow, "forward" cannot match "Forwarded:", and at most one
    // prefix fits a given subject. A new word can thus be added without minding the longer ones.
    static const std::vector<std::unique_ptr<EcmaRegex>> patterns = [] {
        std::vector<std::unique_ptr<EcmaRegex>> out;
        for (const char* prefix : {"weitergeleitet", "weiterleitung", "forwarded", "forward", "antwort",
                                   "antw", "fwd", "fw", "wg", "aw", "sv", "vs", "enc", "tr", "re"}) {
            out.push_back(std::make_unique<EcmaRegex>(
                QStringLiteral("^(%1)\\s*[:\\]\\)]\\s*").arg(QLatin1String(prefix)), EcmaRegex::ignoreCase));
        }
        return out;
    }();
    return patterns;
}

// Must be in lower case, because they are compared with a lower-cased subject. The entries without
// a colon also match longer words such as "forwarded".
const std::array<const char*, 6> kForwardHints{
    "fw:", "fwd:", "wg:", "forward", "weitergeleitet", "weiterleitung"};

// Holds a single UTF-16 unit, so a character above U+FFFF cannot be listed here.
struct NamedEntity {
    const char16_t* name; // without "&" and ";"
    char16_t character;
};
// Names are compared with their case. A named entity missing from this table stays in the text as
// written, for instance "&uuml;".
const std::array<NamedEntity, 16> kEntities{{{u"nbsp", u' '},
                                             {u"amp", u'&'},
                                             {u"lt", u'<'},
                                             {u"gt", u'>'},
                                             {u"quot", u'"'},
                                             {u"apos", u'\''},
                                             {u"#39", u'\''},
                                             {u"hellip", u'\u2026'},
                                             {u"mdash", u'\u2014'},
                                             {u"ndash", u'\u2013'},
                                             {u"euro", u'\u20AC'},
                                             {u"bull", u'\u2022'},
                                             {u"rsquo", u'\u2019'},
                                             {u"lsquo", u'\u2018'},
                                             {u"ldquo", u'\u201C'},
                                             {u"rdquo", u'\u201D'}}};

// QChar::isDigit also accepts digits of other scripts, whose code minus '0' would give a nonsense
// value in decodeReferenceAt.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The reference at `at` (which holds "&"): its character(s) and length, or
// nothing when none starts there or its number cannot be decoded.
bool decodeReferenceAt(const QString& text, qsizetype at, QString& out, qsizetype& length) {
    // An ampersand at the very end leaves this empty, and both branches below then refuse it.
    const QStringView rest = QStringView(text).sliced(at + 1);
    for (const NamedEntity& entity : kEntities) {
        const QStringView name(entity.name);
        if (rest.size() > name.size() && rest.startsWith(name) && rest[name.size()] == QLatin1Char(';')) {
            out += QChar(entity.character);
            // Counts the "&" and the ";" as well: "amp" gives 3 + 2 = 5, the length of "&amp;".
            length = name.size() + 2;
            return true;
        }
    }
    // The shortest numeric form is "#", one digit and ";", so the reads of rest[0] and rest[1]
    // stay in range.
    if (rest.size() < 3 || rest[0] != QLatin1Char('#'))
        return false;
    // Only a small x marks a hexadecimal number. With "&#X41;" no digit follows the "#", so it is
    // left as written.
    const bool hex = rest[1] == QLatin1Char('x');
    qsizetype i = hex ? 2 : 1;
    const qsizetype digitsStart = i;
    while (i < rest.size() && (hex ? isHexDigit(rest[i]) : isAsciiDigit(rest[i])))
        ++i;
    // Refuses a number without digits and one that is not closed by a semicolon, including one cut
    // off by the end of the text.
    if (i == digitsStart || i >= rest.size() || rest[i] != QLatin1Char(';'))
        return false;
    // A number above the last code point stays as written, however long it is.
    std::uint64_t value = 0;
    for (qsizetype k = digitsStart; k < i; ++k) {
        const int digit = rest[k].isDigit() && isAsciiDigit(rest[k])
                              ? rest[k].unicode() - u'0'
                              : (rest[k].toLower().unicode() - u'a' + 10);
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit rather than once at the end, so the value stays far below 64
        // bits and cannot wrap round to a valid number, whatever the count of digits.
        if (value > 0x10FFFF)
            return false;
    }
    // Characters outside the basic plane take two UTF-16 units: 0x1F600 becomes D83D followed by
    // DE00.
    if (value > 0xFFFF) {
        const char32_t cp = static_cast<char32_t>(value);
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(static_cast<char16_t>(value));
    }
    // i is the place of the ";" in the text behind the "&", so two more make the full length: in
    // "&#65;" i is 3 and the length 5.
    length = i + 2;
    return true;
}

} // namespace email_body_parser_detail

namespace ebp = email_body_parser_detail;

// --- named patterns ---

const EcmaRegex& EmailBodyParser::chainDelimiter() {
    // Every alternative starts at a line start, and the wording between "On" and "wrote:" has to
    // stand on one line. The trailing white space belongs to the match, so the next fragment
    // begins with its first real character. splitOnPattern drops the matched text, and with it the
    // name and date in an "On … wrote:" line.
    static const EcmaRegex p(
        QStringLiteral("(?:"
                       "^-{3,}\\s*(?:Forwarded message|Weitergeleitete Nachricht|Original Message|"
                       "Ursprüngliche Nachricht|Original-Nachricht)\\s*-{3,}\\s*"
                       "|^Begin forwarded message:\\s*"
                       "|^Anfang der weitergeleiteten Nachricht:\\s*"
                       "|^Nachricht von .+ am .+, \\d{1,2}:\\d{2} [+-]\\d{4}:\\s*"
                       "|^On .+ wrote:\\s*"
                       "|^Am .+ schrieb .+?:\\s*"
                       ")"),
        EcmaRegex::ignoreCase | EcmaRegex::multiline);
    return p;
}

// Made for one trimmed line at a time: group 1 is the key, group 2 the value, and both
// parseSegment and extractForwardHeader read them by number. The colon is required, so a sentence
// that begins with "Am" or "An" is no header.
const EcmaRegex& EmailBodyParser::headerLine() {
    static const EcmaRegex p(
        QStringLiteral("^(From|Von|Sent|Date|Datum|Gesendet|Am|To|An|Subject|Betreff|Cc|Reply-To|"
                       "Antwort an|Antworten an|Reply|Message-ID|Nachrichten-ID)\\s*:\\s*(.+)$"),
        EcmaRegex::ignoreCase);
    return p;
}

// Takes a leading tag such as "[Team] " with the blanks behind it. Empty brackets stay, as at
// least one character must stand between them.
const EcmaRegex& EmailBodyParser::bracketedNoise() {
    static const EcmaRegex p(QStringLiteral("^\\[[^\\]]+\\]\\s*"));
    return p;
}

const EcmaRegex& EmailBodyParser::emailAddress() {
    static const EcmaRegex p(QStringLiteral("[\\w.+-]+@[\\w.-]+\\.\\w{2,}"));
    return p;
}

// One hit anywhere marks the whole paragraph as a signature, however long it is. A phrase that
// people also use in ordinary mail would make entire paragraphs of a message vanish.
const EcmaRegex& EmailBodyParser::signatureMarker() {
    static const EcmaRegex p(
        QStringLiteral(
            "Werbung jeglicher Art|Advertising of any kind|Toter-Baum|dead tree|"
            "Diese E-Mail enthält vertrauliche|This e-mail may contain confidential|"
            "Diese E-Mail kann vertrauliche|Co-CEO|Co-Founder|Geschäftsführer|Managing Director|"
            "Amtsgericht|Registergericht|Handelsregister|USt-?IdNr|VAT ID|Bitte denken Sie zweimal nach|"
            "Please think twice before"),
        EcmaRegex::ignoreCase);
    return p;
}

const EcmaRegex& EmailBodyParser::listFooterLine() {
    static const EcmaRegex p(
        QStringLiteral("^(?:Platform Link|Unsubscribe From This List|Manage Email Preferences|"
                       "Abmelden|E-Mail-Einstellungen verwalten|Click here to unsubscribe|"
                       "To unsubscribe)"),
        EcmaRegex::ignoreCase);
    return p;
}

// The "email:" and "web:" forms must end their line right after the value, so "web: see below" is
// no footer. stripCorporateFooter removes everything from the match on.
const EcmaRegex& EmailBodyParser::corporateFooterStart() {
    static const EcmaRegex p(
        QStringLiteral("^(?:This e-mail may contain confidential|email:\\s*\\S+@\\S+\\s*$|"
                       "web:\\s*\\S+\\s*$|Registration court:)"),
        EcmaRegex::ignoreCase | EcmaRegex::multiline);
    return p;
}

// Unlike the other header patterns this one heeds case, so a line of prose starting with a small
// "from:" does not open a header block.
const EcmaRegex& EmailBodyParser::headerBlockStart() {
    static const EcmaRegex p(QStringLiteral("^[ \\t]*(Von|From):"), EcmaRegex::multiline);
    return p;
}

// Each pattern must match at a line start. The separator is exactly two hyphens with at most one
// white-space character behind, so a rule of three hyphens does not cut the text.
const std::vector<const EcmaRegex*>& EmailBodyParser::signatureCutPatterns() {
    static const EcmaRegex separator(QStringLiteral("^--\\s?$"), EcmaRegex::multiline);
    static const EcmaRegex sentFrom(QStringLiteral("^Sent from my (?:iPhone|iPad|Android|Galaxy|Pixel)"),
                                    EcmaRegex::multiline | EcmaRegex::ignoreCase);
    static const EcmaRegex germanSentFrom(
        QStringLiteral("^(?:Von meinem|Gesendet von meinem) (?:iPhone|iPad|Android)"),
        EcmaRegex::multiline | EcmaRegex::ignoreCase);
    static const EcmaRegex outlook(QStringLiteral("^Get Outlook for (?:iOS|Android)"),
                                   EcmaRegex::multiline | EcmaRegex::ignoreCase);
    static const std::vector<const EcmaRegex*> all{&separator, &sentFrom, &germanSentFrom, &outlook};
    return all;
}

// The list is kept by hand: a pattern added above shows up here only once it is entered. The
// pointers lead to static objects and stay valid after the returned vector is gone.
std::vector<const EcmaRegex*> EmailBodyParser::allPatterns() {
    std::vector<const EcmaRegex*> all{&chainDelimiter(),
                                      &headerLine(),
                                      &bracketedNoise(),
                                      &emailAddress(),
                                      &signatureMarker(),
                                      &listFooterLine(),
                                      &corporateFooterStart(),
                                      &headerBlockStart(),
                                      &ebp::headerValueOnNextLine(),
                                      &ebp::headerKeyLine(),
                                      &ebp::letterRunsLine(),
                                      &ebp::webAddressStart(),
                                      &ebp::phoneLabel(),
                                      &ebp::phoneNumber(),
                                      &ebp::postalPlace(),
                                      &ebp::streetLine(),
                                      &ebp::companyForm(),
                                      &ebp::listFooterWords(),
                                      &ebp::userCommentStart(),
                                      &ebp::embeddedHeaderCut(),
                                      &ebp::startsWithFromLine(),
                                      &ebp::headerKeyAlone()};
    for (const EcmaRegex* p : signatureCutPatterns())
        all.push_back(p);
    for (const auto& p : ebp::subjectPrefixes())
        all.push_back(p.get());
    return all;
}

// --- text preparation ---

QString EmailBodyParser::prepare(const QString& text) {
    // The order matters: entities are decoded before white space is normalised, so a non-breaking
    // space written as "&#160;" ends up as a plain blank. Give this raw text only; a second run
    // would turn "&amp;lt;" into "<", where one run gives "&lt;".
    return normalizeWhitespace(decodeHtmlEntities(normalizeNewlines(ebp::trim(text))));
}

// A carriage return followed by a line feed counts as one line end, a lone one as a line end of
// its own.
QString EmailBodyParser::normalizeNewlines(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Goes through the text once and does not look again at what it has decoded.
QString EmailBodyParser::decodeHtmlEntities(const QString& text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out += QStringView(text).sliced(i);
            break;
        }
        out += QStringView(text).sliced(i, amp - i);
        qsizetype length = 0;
        // On success the helper has already appended the character. On failure it has appended
        // nothing, so the "&" is copied and the scan goes on right behind it; "&&amp;" thus
        // becomes "&&".
        if (ebp::decodeReferenceAt(text, amp, out, length)) {
            i = amp + length;
        } else {
            out += QLatin1Char('&');
            i = amp + 1;
        }
    }
    return out;
}

// Works in passes that build on each other. "a \t\n \n\n\tb  c" first loses the blanks around its
// line ends and becomes "a\n\n\nb  c", then the three line feeds shrink to two, and last the
// double blank to one: "a\n\nb c". Collapsing first would miss the line that holds only a blank.
QString EmailBodyParser::normalizeWhitespace(const QString& text) {
    QString s = text;
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    // Blanks and tabs before a line end, then after one.
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (ebp::isBlankOrTab(s[i])) {
            qsizetype end = i;
            while (end < s.size() && ebp::isBlankOrTab(s[end]))
                ++end;
            // A run at the very end of the text has no line feed behind it and is copied; the
            // final trim takes it away.
            if (end < s.size() && s[end] == QLatin1Char('\n')) {
                i = end; // the run goes
                continue;
            }
            out += QStringView(s).sliced(i, end - i);
            i = end;
            continue;
        }
        out += s[i];
        // Dropping the blanks after a line feed also removes indentation, which lets the patterns
        // tied to a line start match.
        if (s[i] == QLatin1Char('\n')) {
            ++i;
            while (i < s.size() && ebp::isBlankOrTab(s[i]))
                ++i;
            continue;
        }
        ++i;
    }
    out = ebp::collapseNewlineRuns(out);
    // Runs of two or more blanks or tabs become one blank.
    QString squeezed;
    squeezed.reserve(out.size());
    i = 0;
    while (i < out.size()) {
        if (ebp::isBlankOrTab(out[i])) {
            qsizetype end = i;
            while (end < out.size() && ebp::isBlankOrTab(out[end]))
                ++end;
            // A single tab stays a tab; only longer runs turn into one blank.
            if (end - i >= 2) {
                squeezed += QLatin1Char(' ');
            } else {
                squeezed += out[i];
            }
            i = end;
            continue;
        }
        squeezed += out[i];
        ++i;
    }
    return ebp::trim(squeezed);
}

QString EmailBodyParser::collapseBlankLines(const QString& text) {
    return ebp::trim(ebp::collapseNewlineRuns(text));
}

// --- header recognition ---

bool EmailBodyParser::isOnlyHeaderLines(const QString& text) {
    const QStringList filled = ebp::filledLines(text);
    // Without this a text with no filled line would pass, because the loop would find nothing to
    // refuse.
    if (filled.isEmpty())
        return false;
    for (const QString& line : filled) {
        if (!headerLine().test(line))
            return false;
    }
    return true;
}

bool EmailBodyParser::hasHeaderBlock(const QString& text) {
    int count = 0;
    qsizetype start = 0;
    // Looks at ten lines at most, empty ones counted, and the two header lines need not be
    // neighbours. After the last line start lies one past the size, which ends the loop.
    for (int i = 0; i < 10 && start <= text.size(); ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (headerLine().test(ebp::trim(QStringView(text).sliced(start, end - start))))
            ++count;
        if (count >= 2)
            return true;
        start = end + 1;
    }
    return false;
}

namespace email_body_parser_detail {

// The walk over the first 20 lines shared by the header-block stripper and
// the segment reader: where the body starts, and the header lines seen.
struct HeaderWalk {
    // An index into the list of lines, not into the text. It stays 0 when no header line was seen,
    // so the whole text counts as body.
    qsizetype bodyStart = 0;
    std::vector<QRegularExpressionMatch> headers;
};

// Lines before the first header line are passed over and, once a header is found, do not belong to
// the body. For "Hi", "From: a", "Date: b", "", "Text" the start moves to 2, then 3, and the empty
// line sets it to 4, so the body is "Text". Header lines beyond the twentieth line are not seen
// and stay in the body.
HeaderWalk walkHeaderBlock(const QStringList& all) {
    HeaderWalk walk;
    bool inHeader = false;
    const qsizetype limit = std::min<qsizetype>(20, all.size());
    for (qsizetype i = 0; i < limit; ++i) {
        const QString t = trim(all[i]);
        if (!t.isEmpty()) {
            QRegularExpressionMatch m = EmailBodyParser::headerLine().match(t);
            if (m.hasMatch()) {
                inHeader = true;
                walk.bodyStart = i + 1;
                walk.headers.push_back(std::move(m));
                continue;
            }
        }
        if (!inHeader)
            continue;
        // An empty line is skipped, while a line of text is already the first line of the body and
        // must be kept.
        walk.bodyStart = t.isEmpty() ? i + 1 : i;
        break;
    }
    return walk;
}

QString bodyFrom(const QStringList& all, qsizetype start) {
    // start may equal the number of lines when nothing follows the headers; the result is then an
    // empty string.
    while (start < all.size() && isBlank(all[start]))
        ++start;
    return trim(all.mid(start).join(QLatin1Char('\n')));
}

} // namespace email_body_parser_detail

QString EmailBodyParser::stripEmbeddedHeaderBlock(const QString& text) {
    const QStringList all = ebp::lines(text);
    return ebp::bodyFrom(all, ebp::walkHeaderBlock(all).bodyStart);
}

// --- paragraph recognisers ---

bool EmailBodyParser::looksLikeSignatureBlock(const QString& paragraph) {
    // A marker phrase decides at once, before the checks on length and headers, so even a long
    // legal notice is recognised.
    if (signatureMarker().test(paragraph))
        return true;
    // Without a marker phrase, a paragraph above 400 characters is taken for message text.
    if (paragraph.size() > 400)
        return false;
    if (hasHeaderBlock(paragraph))
        return false;
    const bool hasAddress = emailAddress().test(paragraph);
    // An address next to a key such as "From:" is the sender of a quoted mail. Treating it as a
    // signature would lose the header that parseSegment reads.
    if (hasAddress && ebp::headerKeyLine().test(paragraph))
        return false;
    const QStringList filled = ebp::filledLines(paragraph);
    if (filled.size() >= 2) {
        for (const QString& line : filled) {
            // "Head of Sales" above a mail address makes a signature; "Best regards" above the
            // same address does not, and neither does any paragraph without an address.
            if (ebp::letterRunsLine().test(line))
                return hasAddress;
        }
    }
    return false;
}

// Every filled line must look like a contact detail, and there may be three at most. One line of
// ordinary text is enough to keep the whole paragraph.
bool EmailBodyParser::isContactLine(const QString& paragraph) {
    const QStringList filled = ebp::filledLines(paragraph);
    if (filled.isEmpty() || filled.size() > 3)
        return false;
    for (const QString& line : filled) {
        const bool contact = emailAddress().test(line) || ebp::webAddressStart().test(line) ||
                             ebp::phoneLabel().test(line) || ebp::phoneNumber().test(line) ||
                             ebp::postalPlace().test(line) || ebp::streetLine().test(line) ||
                             ebp::companyForm().test(line) || line.contains(QStringLiteral(" | "));
        if (!contact)
            return false;
    }
    return true;
}

// Accepts "Von:" with the address on the line below: the first line counts as a header, the second
// is let through for its address. Addresses alone give a count of 0 and are no header group.
bool EmailBodyParser::isHeaderLineGroup(const QString& paragraph) {
    int headers = 0;
    for (const QString& line : ebp::filledLines(paragraph)) {
        if (headerLine().test(line) || ebp::headerValueOnNextLine().test(line)) {
            ++headers;
        } else if (!emailAddress().test(line)) {
            return false;
        }
    }
    return headers > 0;
}

// --- strippers ---

QString EmailBodyParser::stripForwarderNoise(const QString& text) {
    QStringList kept;
    for (const QString& raw : ebp::paragraphs(text)) {
        const QString p = ebp::trim(raw);
        if (p.isEmpty())
            continue;
        // Casts a wider net than stripInlineSignatureBlocks, since contact lines and header groups
        // go too. It therefore serves only where the normal reading of segments gave nothing
        // usable.
        if (signatureMarker().test(p) || looksLikeSignatureBlock(p) || isContactLine(p) ||
            isHeaderLineGroup(p))
            continue;
        kept << p;
    }
    return ebp::trim(kept.join(QStringLiteral("\n\n")));
}

QString EmailBodyParser::stripInlineSignatureBlocks(const QString& text) {
    QStringList kept;
    for (const QString& raw : ebp::paragraphs(text)) {
        // A text made up of signatures alone gives an empty string, and parse then skips that
        // fragment.
        const QString p = ebp::trim(raw);
        if (p.isEmpty() || looksLikeSignatureBlock(p))
            continue;
        kept << p;
    }
    return kept.join(QStringLiteral("\n\n"));
}

QString EmailBodyParser::stripTrailingSignature(const QString& text) {
    qsizetype cut = -1;
    for (const EcmaRegex* pattern : signatureCutPatterns()) {
        const QRegularExpressionMatch m = pattern->match(text);
        // The earliest match counts, not the first pattern in the list. In "Hi\nSent from my
        // iPad\n--\nX" the separator is found first at 21, then the phone line at 3, so the cut
        // falls at 3 and "Hi" remains.
        if (m.hasMatch() && (cut < 0 || m.capturedStart() < cut))
            cut = m.capturedStart();
    }
    return ebp::trimEnd(cut < 0 ? QStringView(text) : QStringView(text).first(cut));
}

QString EmailBodyParser::stripListFooter(const QString& text) {
    const QStringList all = ebp::lines(text);
    qsizetype last = all.size() - 1;
    // Walks up from the end and stops at the first line that is neither empty nor footer, so a
    // mention of "unsubscribe" in the middle of a mail stays.
    for (; last >= 0; --last) {
        const QString t = ebp::trim(all[last]);
        if (t.isEmpty() || listFooterLine().test(t) || ebp::listFooterWords().test(t))
            continue;
        break;
    }
    if (last < 0)
        return QString();
    return ebp::trimEnd(all.mid(0, last + 1).join(QLatin1Char('\n')));
}

QString EmailBodyParser::stripCorporateFooter(const QString& text) {
    // Short texts are left whole, because a web or mail line in them is likely to be part of the
    // message.
    if (text.size() < 200)
        return text;
    // A footer phrase in the first 40 % is part of the message, not its footer.
    const qsizetype start = static_cast<qsizetype>(std::floor(0.4 * static_cast<double>(text.size())));
    const QRegularExpressionMatch m = corporateFooterStart().match(text.mid(start));
    if (!m.hasMatch())
        return text;
    // The match was found in the text behind start, so its position has to be shifted back. With
    // 500 characters the search begins at 200, and a match at 150 there cuts the text at 350.
    return ebp::trimEnd(QStringView(text).first(start + m.capturedStart()));
}

// Drops what stands before the first From line but keeps the header itself. An empty or
// signature-like opening goes, a note by the sender stays, and any other opening goes only if it
// holds a mail address. When it stays, the text comes back unchanged, and splitOnEmbeddedHeaders
// can make the note a section of its own.
QString EmailBodyParser::stripLeadingPreamble(const QString& text) {
    const QRegularExpressionMatch m = headerBlockStart().match(text);
    if (!m.hasMatch())
        return text;
    const QString preamble = ebp::trim(QStringView(text).first(m.capturedStart()));
    const auto dropped = [&] {
        return UnicodeTrim::trimmedStart(QStringView(text).sliced(m.capturedStart())).toString();
    };
    // Asked before the test for a user comment, so a signature that happens to begin with "Bitte"
    // is still dropped.
    if (preamble.isEmpty() || signatureMarker().test(preamble) || looksLikeSignatureBlock(preamble))
        return dropped();
    if (looksLikeUserComment(preamble))
        return text;
    if (!emailAddress().test(preamble))
        return text;
    return dropped();
}

bool EmailBodyParser::looksLikeUserComment(const QString& text) {
    for (const QString& line : ebp::lines(text)) {
        const QString t = ebp::trim(line);
        // The first filled line alone decides; later lines are not looked at.
        if (!t.isEmpty())
            return ebp::userCommentStart().test(t);
    }
    return false;
}

// --- subject ---

QString EmailBodyParser::cleanSubject(const QString& subject) {
    QString s = ebp::trim(subject);
    bool changed = true;
    // Prefixes and tags can be nested, so rounds go on until one changes nothing. "AW: [Team] Fwd:
    // Plan" loses "AW:" and the tag in the first round and "Fwd:" in the second, leaving "Plan".
    // Each change shortens the text, so the loop ends; a bare "Re:" becomes empty.
    while (changed) {
        changed = false;
        for (const auto& prefix : ebp::subjectPrefixes()) {
            const QRegularExpressionMatch m = prefix->match(s);
            if (m.hasMatch()) {
                s = ebp::trim(QStringView(s).sliced(m.capturedEnd()));
                changed = true;
                break;
            }
        }
        const QRegularExpressionMatch tag = bracketedNoise().match(s);
        if (tag.hasMatch()) {
            s = ebp::trim(QStringView(s).sliced(tag.capturedEnd()));
            changed = true;
        }
    }
    return s;
}

// Needs the subject as it arrived, since cleanSubject removes these very words. Only the start
// counts: "AW: WG: Plan" gives no hint.
bool EmailBodyParser::rawSubjectHintsForward(const QString& rawSubject) {
    const QString s = ebp::trim(rawSubject).toLower();
    for (const char* hint : ebp::kForwardHints) {
        if (s.startsWith(QLatin1String(hint)))
            return true;
    }
    return false;
}

// --- chain ---

QStringList EmailBodyParser::splitOnPattern(const QString& text, const EcmaRegex& pattern) {
    QStringList fragments;
    qsizetype last = 0;
    pattern.forEachMatch(text, [&](const QRegularExpressionMatch& m) {
        // Skips the empty stretch before a match at the very start or between two adjoining
        // matches.
        if (m.capturedStart() > last)
            fragments << text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        return true;
    });
    if (last < text.size())
        fragments << text.mid(last);
    // A text that is empty or consists only of the delimiter comes back whole, so callers get at
    // least one fragment.
    if (fragments.isEmpty())
        fragments << text;
    return fragments;
}

QStringList EmailBodyParser::splitChain(const QString& text) {
    QStringList out;
    for (const QString& fragment : splitOnPattern(text, chainDelimiter())) {
        const QString t = ebp::trim(fragment);
        if (t.isEmpty())
            continue;
        // The opening is removed first, because splitOnEmbeddedHeaders treats a text that begins
        // with a From line differently.
        out << splitOnEmbeddedHeaders(stripLeadingPreamble(t));
    }
    if (out.isEmpty())
        out << text;
    return out;
}

QStringList EmailBodyParser::splitOnEmbeddedHeaders(const QString& text) {
    std::vector<qsizetype> cuts;
    ebp::embeddedHeaderCut().forEachMatch(text, [&](const QRegularExpressionMatch& m) {
        cuts.push_back(m.capturedStart());
        return true;
    });
    if (cuts.empty())
        return {text};
    // A text that opens with its own From line keeps its first embedded block.
    const std::size_t first = ebp::startsWithFromLine().test(text) ? 1 : 0;
    // With cuts at 120 and 300, a text opening with a From line gives the pieces 0 to 300 and 302
    // to the end; with only one cut it stays whole.
    if (cuts.size() <= first)
        return {text};
    QStringList out;
    qsizetype previous = 0;
    for (std::size_t i = first; i < cuts.size(); ++i) {
        const QString fragment = ebp::trim(QStringView(text).sliced(previous, cuts[i] - previous));
        if (!fragment.isEmpty())
            out << fragment;
        // Steps over the two line feeds, which are all that the match holds.
        previous = cuts[i] + 2;
    }
    const QString rest = ebp::trim(QStringView(text).sliced(previous));
    if (!rest.isEmpty())
        out << rest;
    return out;
}

// Takes the first value of each header key and cleans the rest as the body. Text ahead of the
// header block is lost here, so a note worth keeping must have been split off before.
EmailMessageSegment EmailBodyParser::parseSegment(const QString& text, bool inChain) {
    EmailMessageSegment segment;
    const QStringList all = ebp::lines(text);
    const ebp::HeaderWalk walk = ebp::walkHeaderBlock(all);
    for (const QRegularExpressionMatch& header : walk.headers) {
        const QString key = header.captured(1).toLower();
        const QString value = ebp::trim(header.captured(2));
        if (key == QLatin1String("from") || key == QLatin1String("von")) {
            if (!segment.sender)
                segment.sender = value;
        } else if (key == QLatin1String("sent") || key == QLatin1String("date") ||
                   key == QLatin1String("datum") || key == QLatin1String("gesendet") ||
                   key == QLatin1String("am")) {
            if (!segment.date)
                segment.date = value;
        } else if (key == QLatin1String("subject") || key == QLatin1String("betreff")) {
            if (!segment.subject)
                segment.subject = value;
        }
    }
    QString body = ebp::bodyFrom(all, walk.bodyStart);
    // The walk stops at the first empty line, so a second header block may be all that is left; it
    // is no message text.
    if (isOnlyHeaderLines(body))
        body.clear();
    // The corporate footer comes first because its 40 % mark is measured on the full body. The
    // list footer comes last because it is only recognised at the very end, once signatures below
    // it are gone.
    body = stripCorporateFooter(body);
    body = stripTrailingSignature(body);
    body = stripInlineSignatureBlocks(body);
    body = stripListFooter(body);
    segment.body = collapseBlankLines(body);
    // Without a sender the segment is not marked as forwarded, even inside a chain, and toMarkdown
    // then gives it no heading when it comes first.
    segment.forwarded = inChain && segment.sender.has_value();
    return segment;
}

// Leaves out what is missing or empty, so sender "A" and subject "Re: Plan" without a date give "A
// · Plan". A subject that was nothing but prefixes adds no part.
QString EmailBodyParser::segmentTitle(const EmailMessageSegment& segment) {
    QStringList parts;
    if (segment.sender && !segment.sender->isEmpty())
        parts << *segment.sender;
    if (segment.date && !segment.date->isEmpty())
        parts << *segment.date;
    if (segment.subject) {
        const QString cleaned = cleanSubject(*segment.subject);
        if (!cleaned.isEmpty())
            parts << cleaned;
    }
    return parts.isEmpty() ? QStringLiteral("Forwarded message") : parts.join(QStringLiteral(" \u00B7 "));
}

QString EmailBodyParser::toMarkdown(const std::vector<EmailMessageSegment>& segments) {
    QStringList sections;
    bool first = true;
    for (const EmailMessageSegment& segment : segments) {
        const QString body = ebp::trim(segment.body);
        if (body.isEmpty())
            continue;
        // The first segment with a body is the message itself: unquoted, and with a heading only
        // if forwarded. Segments without a body do not use up this place.
        if (first) {
            sections << (segment.forwarded
                             ? QStringLiteral("### ") + segmentTitle(segment) + QStringLiteral("\n\n") + body
                             : body);
            first = false;
            continue;
        }
        QStringList quoted;
        // Empty lines get the mark too, otherwise Markdown would end the quote there and start a
        // new one.
        for (const QString& line : ebp::lines(body))
            quoted << QStringLiteral("> ") + line;
        sections << ebp::trim(QStringLiteral("### ") + segmentTitle(segment) + QStringLiteral("\n\n") +
                              quoted.join(QLatin1Char('\n')));
    }
    // The empty line above the rule is needed: directly below a line of text, Markdown reads "---"
    // as marking that text as a heading.
    return ebp::trim(sections.join(QStringLiteral("\n\n---\n\n")));
}

// --- whole flow ---

ParsedEmailContent EmailBodyParser::parse(const QString& body, const QString& subject) {
    ParsedEmailContent result;
    result.subject = cleanSubject(subject);
    const QString text = prepare(body);
    const bool hint = rawSubjectHintsForward(subject);
    // Tested on the whole text because the split throws the delimiter away. A mail that opens with
    // one yields its forwarded part as fragment 0, which the index alone would not reveal.
    const bool hasDelimiter = chainDelimiter().test(text);
    const QStringList fragments = splitChain(text);
    std::vector<EmailMessageSegment> segments;
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        const QString t = ebp::trim(fragments[i]);
        if (t.isEmpty())
            continue;
        const QString cleaned = stripInlineSignatureBlocks(stripLeadingPreamble(t));
        if (ebp::isBlank(cleaned))
            continue;
        // Every fragment after the first belongs to a chain. The first does so only if a delimiter
        // was found or the subject began like a forward.
        EmailMessageSegment segment = parseSegment(cleaned, (i > 0 || hasDelimiter) ? true : hint);
        if (!ebp::isBlank(segment.body))
            segments.push_back(std::move(segment));
    }
    // When no fragment kept a body, the text is tried once more unsplit, with the header block and
    // whole noise paragraphs removed. If that leaves nothing either, the body stays empty.
    if (segments.empty()) {
        const QString rest =
            stripListFooter(stripCorporateFooter(stripForwarderNoise(stripEmbeddedHeaderBlock(text))));
        if (!ebp::isBlank(rest))
            segments.push_back(EmailMessageSegment{std::nullopt, std::nullopt, std::nullopt, rest, false});
    }
    result.body = toMarkdown(segments);
    return result;
}

bool EmailBodyParser::isBotchedHeaderOutput(const QString& text) {
    QString t = ebp::trim(text);
    if (t.isEmpty())
        return false;
    // A first section's heading does not count; its body does.
    if (t.startsWith(QLatin1String("###"))) {
        const qsizetype gap = t.indexOf(QLatin1String("\n\n"));
        if (gap >= 0)
            t = ebp::trim(QStringView(t).sliced(gap + 2));
    }
    // Fewer than two header lines among the first ten count as normal text, whatever its length.
    if (!hasHeaderBlock(t))
        return false;
    const QString rest = ebp::trim(stripEmbeddedHeaderBlock(t));
    // Two header lines followed by "See below" are botched, as fewer than 80 characters remain.
    // The first test catches what the length misses: a second header block, or one running past
    // the 20 lines the stripper walks, can leave more than 80 characters of nothing but headers.
    return isOnlyHeaderLines(t) || rest.size() < 80;
}

// Starts again from the raw body and uses the same strippers as the fallback in parse. The chain
// is not split, so quoted mails stay in the text without headings.
QString EmailBodyParser::extractReadableBody(const QString& rawBody) {
    return collapseBlankLines(stripListFooter(
        stripCorporateFooter(stripForwarderNoise(stripEmbeddedHeaderBlock(prepare(rawBody))))));
}

QString EmailBodyParser::extractForwardHeader(const QString& rawBody) {
    const QStringList all = ebp::lines(prepare(rawBody));
    std::optional<QString> sender, date, subject;
    // Goes through the whole text, not just its first lines, and keeps the first value found for
    // each field.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString t = ebp::trim(all[i]);
        if (t.isEmpty())
            continue;
        QString key;
        std::optional<QString> value;
        const QRegularExpressionMatch header = headerLine().match(t);
        if (header.hasMatch()) {
            key = header.captured(1).toLower();
            value = ebp::trim(header.captured(2));
        } else {
            const QRegularExpressionMatch alone = ebp::headerKeyAlone().match(t);
            if (!alone.hasMatch())
                continue;
            key = alone.captured(1).toLower();
            // The value stands on the next filled line, unless that is a header line itself.
            for (qsizetype j = i + 1; j < all.size(); ++j) {
                const QString next = ebp::trim(all[j]);
                if (next.isEmpty())
                    continue;
                if (!headerLine().test(next))
                    value = next;
                // Only the nearest filled line is considered. For "From:" followed by "Date: x"
                // the sender stays unset, and the date is picked up when the outer loop reaches
                // its line.
                break;
            }
        }
        if (!value || value->isEmpty())
            continue;
        if (key == QLatin1String("from") || key == QLatin1String("von")) {
            if (!sender)
                sender = value;
        } else if (key == QLatin1String("date") || key == QLatin1String("datum") ||
                   key == QLatin1String("sent") || key == QLatin1String("gesendet")) {
            if (!date)
                date = value;
        } else if (key == QLatin1String("subject") || key == QLatin1String("betreff")) {
            if (!subject)
                subject = value;
        }
    }
    // The keys come out in English whatever language the mail used, and fields that were not found
    // are left out.
    QStringList out;
    if (sender)
        out << QStringLiteral("From: ") + *sender;
    if (date)
        out << QStringLiteral("Date: ") + *date;
    if (subject)
        out << QStringLiteral("Subject: ") + cleanSubject(*subject);
    return out.join(QLatin1Char('\n'));
}

// Goes down a ladder and returns the first usable text: the given Markdown, the body read anew
// from the raw mail, a short header summary, the subject. The first two are also refused when they
// are little more than header lines. The result is empty only if the subject is blank as well.
QString EmailBodyParser::resolveEntryContent(const QString& markdownBody, const QString& rawBody,
                                             const QString& cleanedSubject) {
    const QString markdown = ebp::trim(markdownBody);
    if (!markdown.isEmpty() && !isBotchedHeaderOutput(markdown))
        return markdown;
    const QString readable = extractReadableBody(rawBody);
    if (!readable.isEmpty() && !isBotchedHeaderOutput(readable))
        return readable;
    const QString header = extractForwardHeader(rawBody);
    if (!header.isEmpty())
        return header;
    return ebp::trim(cleanedSubject);
}

} // namespace velkaris
