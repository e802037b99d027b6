#pragma once

// Reads the birthdays written into an entry tagged "BIRTHDAY" or
// "GEBURTSTAG". People write these lists by hand, so the reader is lenient:
// list markers, markdown escapes, several separators, German and ISO dates,
// two-digit years, several people on one line, and an entry that holds a
// single birthday in its title, its metadata or nothing but a title.
// Everything here is pure: no state, no clock.

#include "features/birthdays/domain/birthday_content_line.h"

#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

struct Entry;

class BirthdayLineParser {
public:
    // The fields of an entry the reader looks at.
    struct Fields {
        std::optional<QString> title;
        QString content;
        QString metadata;
    };
    static Fields fieldsOf(const Entry& entry);

    // Every birthday of an entry, in the order written (possibly none).
    static std::vector<BirthdayContentLine> parseBirthdayContentLines(const Fields& entry);
    // One person on one line, or none.
    static std::optional<BirthdayContentLine> parseNameDateLine(const QString& line);
    // The date the whole text denotes: ISO "y-m-d" or "d.m.y" (two-digit
    // years pivot at 70), a day beyond the month's end running on into the
    // next month.
    static std::optional<QDate> parseFlexibleDate(const QString& text);
    // The first "birthDate=" line of a metadata text decides, ISO only.
    static std::optional<QDate> parseBirthDate(const QString& metadata);
    static std::optional<QDate> parseBirthDateFromEntry(const Fields& entry);
    // The name of an entry's single birthday that has none of its own.
    static QString birthdayDisplayName(const Fields& entry);
    static QString unescapeBirthdayMarkdown(const QString& text);
    static QString stripBirthdayListMarker(const QString& text);
    // Number of date-like tokens in a text.
    static int countDateTokens(const QString& text);
    // The birthdays one line of a body gives: one person, or every person of
    // a line that holds several dates.
    static std::vector<BirthdayContentLine> extractBirthdayLines(const QString& line);
    // Headings, rules, the metadata divider and "birthDate=" lines never hold
    // a birthday.
    static bool isSkippableBirthdayLine(const QString& line);
};

} // namespace velkaris
