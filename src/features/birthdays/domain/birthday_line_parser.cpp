/*
 * Reads people, birth dates and groups out of free entry text. An entry's body is separated from
 * an embedded metadata section, skippable lines are dropped, and each remaining line is read as
 * one person, or cut at its dates when it holds two or more. Title and metadata come into play
 * only when no line yields a person. The detail helpers and the public functions call each other
 * in both directions, and dates within lines all pass through parseFlexibleDate. No state is kept
 * apart from patterns built on first use.
 */
#include "features/birthdays/domain/birthday_line_parser.h"

#include "core/database/tables.h"
#include "core/entry/metadata_block.h"
#include "shared/utils/unicode_trim.h"

#include <QRegularExpression>

namespace velkaris {

namespace birthday_line_parser_detail {

// The white space of a "\s" class in the patterns people know from the web:
// tab, line feed, vertical tab, form feed, carriage return, the space
// separators, the line and paragraph separators and the byte-order mark.
// Spelled out so the meaning does not depend on the regex engine's options.
const QString kBdSpace = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

// Takes in "." and "-" besides the characters the writer escapes, so "15\.03\.1990" reads as a
// date too.
const QRegularExpression& bdUnescapePattern() {
    static const QRegularExpression re(QStringLiteral(R"(\\([\\`*_{}\[\]()#+.!|>\-]))"));
    return re;
}

// White space must follow the marker, so "1. Anna" loses its number while "15.03.1990" and "-Anna"
// stay whole.
const QRegularExpression& bdListMarkerPattern() {
    static const QRegularExpression re(QStringLiteral("^([-*\u2022+]|[0-9]+[.)])") + kBdSpace +
                                       QStringLiteral("+"));
    return re;
}

// Tests the shape only: 99.99.2000 is a token as well. Whether it is a real date is decided by
// parseFlexibleDate.
const QRegularExpression& bdDateTokenPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:[0-9]{1,2}\\?\.[0-9]{1,2}\\?\.[0-9]{2,4}|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}))"));
    return re;
}

QString bdTrim(const QString& text) {
    return UnicodeTrim::trimmed(text);
}

// A date from (year, month, day) with a day past the month's end running on
// into the next month, as a proleptic Gregorian calendar counts: QDate
// refuses 31 April, so count days from the first of the month.
std::optional<QDate> bdLocalDate(int year, int month, int day) {
    // 30 February 1990 is 1 February plus 29 days, which gives 2 March 1990. A year or month QDate
    // does not know gives none.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return std::nullopt;
    const QDate date = first.addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Accepts surrounding white space and one leading plus, so "+5" is 5; a minus sign, an empty text
// or any character outside 0 to 9 gives none.
std::optional<int> bdDecimal(const QString& text) {
    QString t = bdTrim(text);
    if (t.startsWith(QLatin1Char('+')))
        t = t.mid(1);
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    // The digits alone do not ensure a value: a number too large for an int ends here.
    if (!ok)
        return std::nullopt;
    return value;
}

// Checks for three numbers without looking at their range, which lets parseFlexibleDate tell an
// impossible ISO date from text of another form.
bool bdIsIsoShape(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return false;
    for (const QString& part : parts) {
        if (!bdDecimal(part))
            return false;
    }
    return true;
}

std::optional<QDate> bdParseIsoDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto year = bdDecimal(parts[0]);
    const auto month = bdDecimal(parts[1]);
    const auto day = bdDecimal(parts[2]);
    if (!year || !month || !day)
        return std::nullopt;
    // Days up to 31 pass in every month; bdLocalDate then carries the surplus into the next month.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    return bdLocalDate(*year, *month, *day);
}

// Blank parts vanish, so a doubled comma as in "Anna,, 15.03.1990" still gives a name and a date
// side by side.
QStringList bdNonEmptyParts(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString t = bdTrim(part);
        if (!t.isEmpty())
            out.push_back(t);
    }
    return out;
}

// "Müller, Anna, 15.03.1990, Family, Work": the first part after the first
// that is a date splits name from group.
std::optional<BirthdayContentLine> bdParseCommaLine(const QString& text) {
    const QStringList parts = bdNonEmptyParts(text);
    if (parts.size() < 2)
        return std::nullopt;
    // Starts at the second part so that a name always stands before the date. For the line above,
    // "Anna" is no date and stays in the name, the third part is the date, and "Family, Work"
    // becomes the group.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const auto date = BirthdayLineParser::parseFlexibleDate(parts[i]);
        if (!date)
            continue;
        BirthdayContentLine line;
        line.name = bdTrim(parts.mid(0, i).join(QStringLiteral(", ")));
        line.birthDate = date;
        const QString category = bdTrim(parts.mid(i + 1).join(QStringLiteral(", ")));
        if (!category.isEmpty())
            line.category = category;
        return line;
    }
    // No part is a date: the caller goes on to the other line forms.
    return std::nullopt;
}

// Between two dates the segment may begin with the group of the person before, so the last comma
// part is the name: ", Family, Bob, " gives "Bob". bdCategoryAfterDate reads the same segment for
// the remaining parts.
std::optional<QString> bdNameBeforeDate(const QString& segment) {
    QString t = bdTrim(segment);
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression bullet(QStringLiteral("^[-*\u2022+]") + kBdSpace + QStringLiteral("+"));
    static const QRegularExpression leadingPunctuation(QStringLiteral("^[,:;]+") + kBdSpace +
                                                       QStringLiteral("*"));
    t.remove(bullet);
    // The comma between name and date, as in "Anna, 15.03.1990", belongs to neither.
    if (t.endsWith(QLatin1Char(',')))
        t = bdTrim(t.chopped(1));
    t = bdTrim(t.remove(leadingPunctuation));
    if (t.isEmpty())
        return std::nullopt;
    const QStringList parts = bdNonEmptyParts(t);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}

// With a further person following, the last comma-separated part of the
// segment is that person's name, not part of this person's group.
std::optional<QString> bdCategoryAfterDate(const QString& segment, bool hasNext) {
    QString t = bdTrim(segment);
    if (t.isEmpty())
        return std::nullopt;
    if (hasNext) {
        // Without a leading comma the segment is taken as the next person's name, so this person
        // has no group.
        if (!t.startsWith(QLatin1Char(',')))
            return std::nullopt;
        const QStringList parts = bdNonEmptyParts(t.mid(1));
        // A single part is the next name and leaves nothing for a group.
        if (parts.size() < 2)
            return std::nullopt;
        return parts.mid(0, parts.size() - 1).join(QStringLiteral(", "));
    }
    if (t.startsWith(QLatin1Char(',')))
        t = bdTrim(t.mid(1));
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// "Anna 15.03.1990 Bob 02.04.1985": one person per date token.
std::vector<BirthdayContentLine> bdExtractCollapsedLines(const QString& line) {
    const QString r = BirthdayLineParser::stripBirthdayListMarker(bdTrim(line));
    std::vector<QRegularExpressionMatch> tokens;
    auto it = bdDateTokenPattern().globalMatch(r);
    while (it.hasNext())
        tokens.push_back(it.next());
    std::vector<BirthdayContentLine> out;
    // A line with fewer than two dates is not handled here; bdExtractLines reads it as a single
    // person.
    if (tokens.size() < 2)
        return out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A token out of range gives no person but still bounds the segments, so the next name is
        // looked for only after it.
        const auto date = BirthdayLineParser::parseFlexibleDate(tokens[i].captured(0));
        if (!date)
            continue;
        const qsizetype nameStart = i == 0 ? 0 : tokens[i - 1].capturedEnd(0);
        const auto name = bdNameBeforeDate(r.mid(nameStart, tokens[i].capturedStart(0) - nameStart));
        if (!name)
            continue;
        const bool hasNext = i + 1 < tokens.size();
        const qsizetype groupStart = tokens[i].capturedEnd(0);
        const qsizetype groupEnd = hasNext ? tokens[i + 1].capturedStart(0) : r.size();
        // "Anna, 15.03.1990, Family, Bob, 02.04.1985" gives Anna with the group "Family" and Bob
        // without one.
        out.push_back({*name, date, bdCategoryAfterDate(r.mid(groupStart, groupEnd - groupStart), hasNext)});
    }
    return out;
}

std::vector<BirthdayContentLine> bdExtractLines(const QString& line) {
    const QString text = bdTrim(BirthdayLineParser::unescapeBirthdayMarkdown(line));
    if (text.isEmpty())
        return {};
    const auto single = BirthdayLineParser::parseNameDateLine(text);
    // The date count overrides the single reading, which would take "Anna, 15.03.1990, Bob,
    // 02.04.1985" as Anna with the group "Bob, 02.04.1985".
    if (BirthdayLineParser::countDateTokens(BirthdayLineParser::unescapeBirthdayMarkdown(text)) >= 2) {
        return bdExtractCollapsedLines(text);
    }
    if (single)
        return {*single};
    return {};
}

// A heading needs white space after its one to six "#", so "# Family" is skipped and "#Family" is
// not. A rule is three or more of the same character with nothing else on the line.
bool bdIsSkippableLine(const QString& line) {
    const QString t = bdTrim(BirthdayLineParser::unescapeBirthdayMarkdown(line));
    static const QRegularExpression heading(QStringLiteral("^#{1,6}") + kBdSpace);
    static const QRegularExpression rule(QStringLiteral("^(-{3,}|\\*{3,}|_{3,})") + kBdSpace +
                                         QStringLiteral("*$"));
    return t.startsWith(QLatin1String("birthDate=")) || t == MetadataBlock::germanSeparator() ||
           t == MetadataBlock::englishSeparator() || heading.match(t).hasMatch() || rule.match(t).hasMatch();
}

// Lines come back trimmed and in text order; callers rely on their number to tell an empty body
// from one with unreadable text.
QStringList bdCandidateLines(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList out;
    for (const QString& raw : text.split(lineBreak)) {
        const QString line = bdTrim(raw);
        if (!line.isEmpty() && !bdIsSkippableLine(line))
            out.push_back(line);
    }
    return out;
}

} // namespace birthday_line_parser_detail

namespace bdp = birthday_line_parser_detail;

std::vector<BirthdayContentLine> BirthdayLineParser::extractBirthdayLines(const QString& line) {
    return bdp::bdExtractLines(line);
}

bool BirthdayLineParser::isSkippableBirthdayLine(const QString& line) {
    return bdp::bdIsSkippableLine(line);
}

BirthdayLineParser::Fields BirthdayLineParser::fieldsOf(const Entry& entry) {
    return {entry.title, entry.content, entry.metadata};
}

QString BirthdayLineParser::unescapeBirthdayMarkdown(const QString& text) {
    QString out = text;
    return out.replace(bdp::bdUnescapePattern(), QStringLiteral("\\1"));
}

// The marker is matched only at the very start, so callers trim the text first.
QString BirthdayLineParser::stripBirthdayListMarker(const QString& text) {
    const auto match = bdp::bdListMarkerPattern().match(text);
    if (!match.hasMatch())
        return text;
    return UnicodeTrim::trimmedStart(QStringView(text).mid(match.capturedEnd(0))).toString();
}

int BirthdayLineParser::countDateTokens(const QString& text) {
    int count = 0;
    auto it = bdp::bdDateTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// The whole text must be the date; a date with words around it gives none. The ISO form is tried
// first, then day.month.year.
std::optional<QDate> BirthdayLineParser::parseFlexibleDate(const QString& text) {
    const QString t = bdp::bdTrim(unescapeBirthdayMarkdown(text));
    if (const auto iso = bdp::bdParseIsoDate(t))
        return iso;
    // An ISO shape with a month or day out of range is no date at all.
    if (bdp::bdIsIsoShape(t))
        return std::nullopt;
    static const QRegularExpression dmy(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2,4})$"));
    const auto match = dmy.match(t);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern allows at most four digits per group, so these conversions cannot fail.
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    // "15.03.69" becomes 2069 and "15.03.70" becomes 1970, while a year from 100 up stays as
    // written.
    int year = match.captured(3).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // Two-digit years: 00-69 are this century, 70-99 the last one, however
    // many leading zeros were written.
    if (year < 100)
        year += year < 70 ? 2000 : 1900;
    return bdp::bdLocalDate(year, month, day);
}

// Tries the forms from strict to loose: comma parts, then one separator before a closing date,
// then plain white space. A result always carries a date.
std::optional<BirthdayContentLine> BirthdayLineParser::parseNameDateLine(const QString& line) {
    const QString text = stripBirthdayListMarker(bdp::bdTrim(unescapeBirthdayMarkdown(line)));
    if (text.isEmpty())
        return std::nullopt;
    if (auto comma = bdp::bdParseCommaLine(text))
        return comma;

    // The dashes are listed with their spaces, so neither "Anna-Maria" nor the hyphens of an ISO
    // date split the line.
    static const QString separators[] = {
        QStringLiteral(","),   QStringLiteral(";"),        QStringLiteral("\t"),
        QStringLiteral(" - "), QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 "),
    };
    for (const QString& separator : separators) {
        // Cutting at the last separator keeps earlier ones in the name: "Anna - Maria -
        // 15.03.1990" gives "Anna - Maria".
        const qsizetype at = text.lastIndexOf(separator);
        if (at <= 0)
            continue;
        const QString name = bdp::bdTrim(text.left(at));
        const QString datePart = bdp::bdTrim(text.mid(at + separator.size()));
        if (countDateTokens(datePart) != 1 || name.isEmpty())
            continue;
        if (const auto date = parseFlexibleDate(datePart))
            return BirthdayContentLine{name, date, std::nullopt};
    }

    // The name group is lazy but the pattern runs to the line's end, so "Anna Maria 15.03.1990"
    // gives "Anna Maria" without the space before the date.
    static const QRegularExpression trailingDmy(QStringLiteral("^(.+?)") + bdp::kBdSpace +
                                                QStringLiteral("+([0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{2,4})") +
                                                bdp::kBdSpace + QStringLiteral("*$"));
    static const QRegularExpression trailingIso(QStringLiteral("^(.+?)") + bdp::kBdSpace +
                                                QStringLiteral("+([0-9]{4}-[0-9]{1,2}-[0-9]{1,2})") +
                                                bdp::kBdSpace + QStringLiteral("*$"));
    for (const QRegularExpression* pattern : {&trailingDmy, &trailingIso}) {
        const auto match = pattern->match(text);
        if (!match.hasMatch())
            continue;
        if (const auto date = parseFlexibleDate(match.captured(2))) {
            return BirthdayContentLine{bdp::bdTrim(match.captured(1)), date, std::nullopt};
        }
    }
    return std::nullopt;
}

// The first "birthDate=" line decides: if its value is unreadable, later ones are not tried. Only
// the ISO form counts here, and 10 is the length of the prefix.
std::optional<QDate> BirthdayLineParser::parseBirthDate(const QString& metadata) {
    for (const QString& raw : metadata.split(QLatin1Char('\n'))) {
        const QString line = bdp::bdTrim(raw);
        if (line.startsWith(QLatin1String("birthDate=")))
            return bdp::bdParseIsoDate(bdp::bdTrim(line.mid(10)));
    }
    return std::nullopt;
}

// The entry's own metadata wins; a section embedded in the text is asked only when that gives no
// date.
std::optional<QDate> BirthdayLineParser::parseBirthDateFromEntry(const Fields& entry) {
    if (const auto date = parseBirthDate(entry.metadata))
        return date;
    return parseBirthDate(MetadataBlock::split(entry.content).metadata);
}

// Supplies the name when no line gave a person: the title, else the first line that yields a name.
// The result is empty when nothing fits.
QString BirthdayLineParser::birthdayDisplayName(const Fields& entry) {
    const QString title = bdp::bdTrim(entry.title.value_or(QString()));
    if (!title.isEmpty())
        return title;
    for (const QString& line : bdp::bdCandidateLines(entry.content)) {
        if (const auto single = parseNameDateLine(line))
            return single->name;
        const auto lines = bdp::bdExtractLines(line);
        if (!lines.empty())
            return lines.front().name;
        const QString plain = bdp::bdTrim(unescapeBirthdayMarkdown(line));
        // A lone date is no name, so "07.03.1990" followed by "Anna" gives "Anna".
        if (!plain.isEmpty() && !parseFlexibleDate(plain))
            return plain;
    }
    return {};
}

std::vector<BirthdayContentLine> BirthdayLineParser::parseBirthdayContentLines(const Fields& entry) {
    const QString body = MetadataBlock::split(entry.content).body;
    const QString title = bdp::bdTrim(entry.title.value_or(QString()));
    const QStringList candidates = bdp::bdCandidateLines(body);
    std::vector<BirthdayContentLine> lines;
    for (const QString& candidate : candidates) {
        for (auto& line : bdp::bdExtractLines(candidate))
            lines.push_back(std::move(line));
    }
    // One person found in the body ends the search, so title and metadata add nobody to a list of
    // lines.
    if (!lines.empty())
        return lines;
    // An entry titled with the name whose body is just the date.
    if (candidates.size() == 1 && !title.isEmpty()) {
        if (const auto date = parseFlexibleDate(candidates.front()))
            return {{title, date, std::nullopt}};
    }
    // Title "Anna" with birthDate=1990-03-07 gives Anna with that date, even when the body holds
    // notes.
    if (const auto date = parseBirthDateFromEntry(entry))
        return {{birthdayDisplayName(entry), date, std::nullopt}};
    // Nothing but a name: the person is listed without a date.
    if (candidates.isEmpty())
        return {{birthdayDisplayName(entry), std::nullopt, std::nullopt}};
    // Text that holds neither a person nor a usable date gives nobody, rather than a note listed
    // as a name.
    return {};
}

} // namespace velkaris
