#include "features/birthdays/domain/birthday_line_parser.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// "name|yyyy-MM-dd|group" per person, "; " between people, "-" for none.
QString describe(const std::vector<BirthdayContentLine>& lines) {
    QStringList out;
    for (const auto& line : lines) {
        out << line.name + QLatin1Char('|') +
                   (line.birthDate ? line.birthDate->toString(Qt::ISODate) : QStringLiteral("-")) +
                   QLatin1Char('|') + line.category.value_or(QStringLiteral("-"));
    }
    return out.join(QStringLiteral("; "));
}

QString parse(const QString& content, std::optional<QString> title = std::nullopt,
              const QString& metadata = {}) {
    return describe(BirthdayLineParser::parseBirthdayContentLines({std::move(title), content, metadata}));
}

TEST(BirthdayLineParser, ReadsTheWaysPeopleWriteBirthdayLines) {
    const std::vector<std::pair<QString, QString>> cases = {
        // List markers and the comma form with and without a group.
        {"- Anna Müller, 15.03.1990, Family", "Anna Müller|1990-03-15|Family"},
        {"* Anna Müller, 15.03.1990", "Anna Müller|1990-03-15|-"},
        {"3. Anna Müller, 15.03.1990", "Anna Müller|1990-03-15|-"},
        {"12) Anna, 15.03.1990", "Anna|1990-03-15|-"},
        {"\u2022 Anna, 15.03.1990", "Anna|1990-03-15|-"},
        {"-Anna, 15.03.1990", "-Anna|1990-03-15|-"},
        {"Müller, Anna, 15.03.1990, Family, Work", "Müller, Anna|1990-03-15|Family, Work"},
        // Two-digit years pivot at 70, whatever the leading zeros.
        {"Anna 15.3.90", "Anna|1990-03-15|-"},
        {"Anna 15.3.69", "Anna|2069-03-15|-"},
        {"Anna 15.3.70", "Anna|1970-03-15|-"},
        {"Anna, 1.1.0069", "Anna|2069-01-01|-"},
        {"Anna, 1.1.0070", "Anna|1970-01-01|-"},
        // Separators, then the trailing date.
        {"Anna - 1990-03-15", "Anna|1990-03-15|-"},
        {"Anna \u2013 1990-03-15", "Anna|1990-03-15|-"},
        {"Anna \u2014 15.03.1990", "Anna|1990-03-15|-"},
        {"Anna\t15.03.1990", "Anna|1990-03-15|-"},
        {"Anna; 15.03.1990", "Anna|1990-03-15|-"},
        {"Anna 1990-03-15", "Anna|1990-03-15|-"},
        {"Anna: 15.03.1990", "Anna:|1990-03-15|-"},
        // Not a birthday.
        {"Anna; 15.03.1990; Family", ""},
        {"15.03.1990, Anna", ""},
        {"Anna, 15.03", ""},
        {"Anna, 1990-13-01", ""},
        {"Anna, 32.01.1990", ""},
        {"#Family", ""},
        // Escapes, passed through more than once.
        {"Anna \\(Mum\\), 1.2.1990", "Anna (Mum)|1990-02-01|-"},
        {"Anna, 1\\.2\\.1990", "Anna|1990-02-01|-"},
        {"A\\\\*B, 1.2.1990", "A*B|1990-02-01|-"},
        {"C:\\temp, 1.2.1990", "C:\\temp|1990-02-01|-"},
        // Several people on one line.
        {"Anna 15.03.1990 Bob 02.04.1985", "Anna|1990-03-15|-; Bob|1985-04-02|-"},
        {"- Anna, 15.03.1990, Family, Bob, 02.04.1985, Friends",
         "Anna|1990-03-15|Family; Bob|1985-04-02|Friends"},
        {"Anna, 15.03.1990, Bob, 02.04.1985", "Anna|1990-03-15|-; Bob|1985-04-02|-"},
        // Days past the month's end run on into the next month.
        {"Anna, 31.04.1990", "Anna|1990-05-01|-"},
        {"Anna, 31.02.1990", "Anna|1990-03-03|-"},
        {"Anna, 29.02.1991", "Anna|1991-03-01|-"},
        {"Anna, 29.02.1992", "Anna|1992-02-29|-"},
        {"Anna, 1990-02-30", "Anna|1990-03-02|-"},
        // Headings, rules, the metadata divider and its lines are skipped.
        {"# Family\n## Friends\n---\n***\n___\nAnna, 1.2.1990\r\nbirthDate=1990-03-15", "Anna|1990-02-01|-"},
        {"Anna, 1.2.1990\n── Metadata ──\nBob, 2.3.1990", "Anna|1990-02-01|-"},
    };
    for (const auto& [content, expected] : cases) {
        EXPECT_EQ(parse(content), expected) << content.toStdString();
    }
}

TEST(BirthdayLineParser, EntriesHoldingOneBirthdayOutsideTheirLines) {
    // Title plus a lone date, a title alone, a title with a metadata date.
    EXPECT_EQ(parse("15.03.1990", "Anna"), "Anna|1990-03-15|-");
    EXPECT_EQ(parse("", "  Anna "), "Anna|-|-");
    EXPECT_EQ(parse("# Family\n---", "Anna"), "Anna|-|-");
    EXPECT_EQ(parse("", "Anna", "birthDate=1990-03-15"), "Anna|1990-03-15|-");
    EXPECT_EQ(parse("── Metadaten ──\nbirthDate=1990-03-15", "Anna"), "Anna|1990-03-15|-");
    // Text without a birthday contributes nothing, even with a title.
    EXPECT_EQ(parse("some notes", "Anna"), "");
    // Only the ISO form counts in metadata, and only the first line decides.
    EXPECT_EQ(parse("", "Anna", "birthDate=15.03.1990"), "Anna|-|-");
    EXPECT_EQ(parse("", "Anna", "birthDate=x\nbirthDate=1990-03-15"), "Anna|-|-");
    // The entry's metadata field is read before the content's section.
    EXPECT_EQ(parse("── Metadata ──\nbirthDate=1980-01-01", "Anna", "birthDate=1990-03-15"),
              "Anna|1990-03-15|-");
    // Without a title the name comes from the content's own lines.
    EXPECT_EQ(parse("Bob\n── Metadata ──\nbirthDate=1990-03-15"), "Bob|1990-03-15|-");
    EXPECT_EQ(parse("── Metadata ──\nbirthDate=1990-03-15\nnote"), "note|1990-03-15|-");
    EXPECT_EQ(parse(""), "|-|-");
}

TEST(BirthdayLineParser, FlexibleDatesReadTheWholeText) {
    EXPECT_EQ(BirthdayLineParser::parseFlexibleDate(" 1990-3-5 "), QDate(1990, 3, 5));
    EXPECT_EQ(BirthdayLineParser::parseFlexibleDate("0069-01-01"), QDate(69, 1, 1));
    EXPECT_EQ(BirthdayLineParser::parseFlexibleDate("5.3.1990"), QDate(1990, 3, 5));
    EXPECT_FALSE(BirthdayLineParser::parseFlexibleDate("5.3.1990 x"));
    EXPECT_FALSE(BirthdayLineParser::parseFlexibleDate("1990-00-10"));
    EXPECT_FALSE(BirthdayLineParser::parseFlexibleDate("99999999999-01-01"));
    EXPECT_FALSE(BirthdayLineParser::parseFlexibleDate(""));
    EXPECT_EQ(BirthdayLineParser::birthdayDisplayName({std::nullopt, "notes\nAnna, 1.1.1990", {}}), "notes");
}

} // namespace
