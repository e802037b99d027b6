/*
 * Checks how a birthday is written back into the text of an entry. A name, a date and an optional
 * group become one canonical line, a target entry is chosen among the candidates, and appending
 * rewrites that entry's existing birthday lines while adding the new one. Everything that is not a
 * birthday has to survive the rewrite, including headings, notes, the embedded metadata section
 * and line endings.
 */
#include "features/birthdays/domain/birthday_content_writer.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Builds an entry tagged as a birthday. The creation time is a fixed base plus createdSeconds, or
// plus the id when that is 0, so entries get distinct ages unless a test sets equal ones.
EntryWithTags writerEntry(std::int64_t id, const QString& content, std::optional<QString> title = std::nullopt,
                          QString metadata = {}, std::int64_t createdSeconds = 0) {
    EntryWithTags row;
    row.entry.id = id;
    row.entry.content = content;
    row.entry.title = std::move(title);
    row.entry.metadata = std::move(metadata);
    row.entry.createdAt = Instant::fromSeconds(1700000000 + (createdSeconds ? createdSeconds : id));
    row.tags = {QStringLiteral("BIRTHDAY")};
    return row;
}

TEST(BirthdayContentWriter, CanonicalLineEscapesMarkupButNotDatesOrCommas) {
    struct Case {
        QString name;
        QDate date;
        std::optional<QString> group;
        QString line;
    };
    // Names and groups are trimmed, and a blank group is dropped along with its comma. Day and
    // month are padded to two digits but the year is not, so 905 stays 905. The last case shows
    // that dots and hyphens are left unescaped.
    const std::vector<Case> cases = {
        {"Anna", {1990, 3, 7}, QString("Family"), "- Anna, 07.03.1990, Family"},
        {"Anna (Mum)", {1990, 3, 7}, QString(" Family "), "- Anna \\(Mum\\), 07.03.1990, Family"},
        {"  Bob  ", {1985, 12, 24}, QString("   "), "- Bob, 24.12.1985"},
        {"Bob", {1985, 12, 24}, std::nullopt, "- Bob, 24.12.1985"},
        {"Müller, Anna", {905, 1, 2}, QString("a_b*c"), "- Müller, Anna, 02.01.905, a\\_b\\*c"},
        {"x\\`{}[]#+!|>.-", {2001, 10, 31}, std::nullopt, "- x\\\\\\`\\{\\}\\[\\]\\#\\+\\!\\|\\>.-, 31.10.2001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BirthdayContentWriter::formatBirthdayContentLine(c.name, c.date, c.group), c.line)
            << c.name.toStdString();
}

TEST(BirthdayContentWriter, TargetPrefersTheGroupThenMostBirthdaysThenOldestThenSmallestId) {
    // Holds just two birthdays but is the one entry with the group, written in lower case. It has
    // to win over the entry with five when " FAMILY " is asked for, so the comparison ignores case
    // and outer spaces.
    const auto family = writerEntry(1, "- Anna, 1.1.1990, family\n- Ben, 2.2.1990", std::nullopt, {}, 50);
    // The sixth line has no date and is there to show that it doesn't get in the way; the five
    // dated lines are enough to beat the entries with three.
    const auto five = writerEntry(2, "A, 1.1.90\nB, 1.1.90\nC, 1.1.90\nD, 1.1.90\nE, 1.1.90\nF", std::nullopt, {}, 40);
    const auto three = writerEntry(3, "A, 1.1.90\nB, 1.1.90\nC, 1.1.90", std::nullopt, {}, 30);
    const auto threeOlder = writerEntry(4, "A, 1.1.90\nB, 1.1.90\nC, 1.1.90", std::nullopt, {}, 20);
    const auto threeSameTime = writerEntry(5, "A, 1.1.90\nB, 1.1.90\nC, 1.1.90", std::nullopt, {}, 20);

    using W = BirthdayContentWriter;
    // The result is an index into the list passed in, not an entry id, and is empty for an empty
    // list.
    EXPECT_EQ(W::selectBirthdayTargetEntry({}, QString("Family")), std::nullopt);
    // A single entry takes everything, whatever its groups.
    EXPECT_EQ(W::selectBirthdayTargetEntry({three}, QString("Work")), 0u);
    EXPECT_EQ(W::selectBirthdayTargetEntry({five, family, three}, QString(" FAMILY ")), 1u);
    // No candidate has the group "Work", so the choice falls back to the number of birthdays, as
    // it does without a group.
    EXPECT_EQ(W::selectBirthdayTargetEntry({three, five, family}, QString("Work")), 1u);
    EXPECT_EQ(W::selectBirthdayTargetEntry({three, five, family}, std::nullopt), 1u);
    // Both hold three birthdays, so the age decides: offset 20 is older than 30.
    EXPECT_EQ(W::selectBirthdayTargetEntry({three, threeOlder}, std::nullopt), 1u);
    // Count and creation time are equal here, so id 4 wins over id 5 although it comes second in
    // the list. The blank group counts as none.
    EXPECT_EQ(W::selectBirthdayTargetEntry({threeSameTime, threeOlder}, QString("  ")), 1u);
}

TEST(BirthdayContentWriter, AppendRewritesBirthdayLinesInPlaceAndKeepsEverythingElse) {
    struct Case {
        const char* label;
        EntryWithTags entry;
        QString content;
        QString metadata;
    };
    const QString bob = QStringLiteral("- Bob, 02.04.1985, Friends");
    // The new line goes right after the last birthday line, not at the end: in the first case it
    // follows Carl and stays ahead of "#Family" and the divider. Where there is no birthday line
    // it ends the body, still above the divider. With carriage returns the inserted line takes
    // over the same ending.
    const std::vector<Case> cases = {
        {"headings, notes, undated names and the embedded section stay",
         writerEntry(1,
                     "# Family\n* Anna 15.3.90\nOma (no date yet)\n\nsome note\n## Friends\nCarl; 1990-01-02\n"
                     "#Family\n\n── Metadata ──\nsource=import\nbirthDate=2000-01-01"),
         "# Family\n- Anna, 15.03.1990\nOma (no date yet)\n\nsome note\n## Friends\n- Carl, 02.01.1990\n" + bob +
             "\n#Family\n\n── Metadata ──\nsource=import\nbirthDate=2000-01-01",
         ""},
        {"several people on one line become one line each",
         writerEntry(2, "Anna 15.03.1990 Bob 02.04.1985\ntrailing note"),
         "- Anna, 15.03.1990\n- Bob, 02.04.1985\n" + bob + "\ntrailing note", ""},
        {"no birthday line: the new line ends the body",
         writerEntry(3, "just notes\n\n── Metadaten ──\nx=1"), "just notes\n" + bob + "\n\n── Metadaten ──\nx=1",
         ""},
        {"a lone date under a title becomes the title's line",
         writerEntry(4, "  15.03.1990  ", QString("Anna")), "- Anna, 15.03.1990\n" + bob, ""},
        {"a metadata date becomes a line, the birthDate= line goes",
         writerEntry(5, "", QString("Anna"), "a=1\nbirthDate=1990-03-07\n b=2 "), "- Anna, 07.03.1990\n" + bob,
         "a=1\n b=2"},
        {"a metadata date with notes in the body",
         writerEntry(6, "some notes", QString("Anna"), "birthDate=1990-03-07"),
         "some notes\n- Anna, 07.03.1990\n" + bob, ""},
        {"a name without a date is no line to keep", writerEntry(7, "", QString("Anna")), bob, ""},
        {"carriage returns stay with their lines",
         writerEntry(8, "Anna, 1.2.1990\r\nnote\r\n"), "- Anna, 01.02.1990\r\n" + bob + "\r\nnote\r\n", ""},
    };
    for (const auto& c : cases) {
        const auto result = BirthdayContentWriter::birthdayContentAfterAppend(
            c.entry, QStringLiteral("Bob"), QDate(1985, 4, 2), QStringLiteral("Friends"));
        EXPECT_EQ(result.content, c.content) << c.label;
        // Metadata changes when its date has moved into a line, since the date would otherwise be
        // stored twice. Removing it also trims the end of the text, while the space before "b=2"
        // stays.
        EXPECT_EQ(result.metadata, c.metadata) << c.label;
    }
}

} // namespace
