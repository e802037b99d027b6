// The lenient demo CSV reader, the importer over a real entry store, and the
// assistant prompt.

#include "features/home/home_data_fixture.h"

#include "features/settings/data/demo_csv_importer.h"
#include "features/settings/domain/demo_csv_format_error.h"
#include "features/settings/domain/demo_csv_parser.h"
#include "features/settings/domain/demo_csv_prompt_builder.h"

#include <QFile>

using namespace velkaris;
using namespace velkaris::test;

namespace {

// A case expects either rows or an error. An empty error means that parsing must succeed, even
// when rows is empty too, as for a file with only a header.
struct CsvCase {
    const char* name;
    QString text;
    // Expected rows as "title|content|tags joined by ,|created_at millis|source"; or the failure.
    QStringList rows;
    QString error;
};

// Flattens a row into one string so that a whole result can be compared as a list. A missing title
// or date becomes "-", while a missing source stays empty, so a row with just title, content and
// tag reads "A|first|WORK|-|" with a bar at its end.
QString describe(const DemoCsvRow& r) {
    return QStringList{r.title.value_or("-"), r.content, r.tags.join(','),
                       r.createdAt ? QString::number(r.createdAt->millis()) : "-", r.source}
        .join('|');
}

TEST(DemoCsvParserTest, GrammarAndFailures) {
    // Shared by the cases that differ only in byte order mark, line ends or blank rows; all of
    // them must give the same two rows.
    const QString plain = "title,content,tags\nA,first,WORK\nB,second,HOME\n";
    const QStringList plainRows{"A|first|WORK|-|", "B|second|HOME|-|"};
    // Blank rows are dropped before data rows are numbered: in the last case the blank line
    // between the two rows is not counted, so the bad date is reported on row 2. Rows without
    // content disappear without an error, as "T" does in the case with short rows. Tags are
    // upper-cased and repeated ones dropped, so "WORK|planning, work" gives WORK and PLANNING.
    // 2026-03-15T10:00:00Z is 1773568800000 ms since the epoch.
    const std::vector<CsvCase> cases = {
        {"plain", plain, plainRows, {}},
        {"byte order mark, CRLF and a blank row", QString(QChar(0xFEFF)) + "title,content,tags\r\nA,first,WORK\r\n\r\nB,second,HOME\r\n",
         plainRows, {}},
        {"lone CR ends rows", "title,content,tags\rA,first,WORK\rB,second,HOME", plainRows, {}},
        {"doubled quotes", "content\n\"She said \"\"hi\"\"\"\n", {"-|She said \"hi\"||-|"}, {}},
        {"quoted line breaks kept", "content\n\"one\ntwo\r\nthree\"\n", {"-|one\ntwo\r\nthree||-|"}, {}},
        {"quotes mid-field join the field", "content\nab\"c,d\"ef\n", {"-|abc,def||-|"}, {}},
        {"row of commas and blanks dropped before numbering", "content,created_at\n , \nx,bad\n", {},
         "Invalid created_at on data row 1: \"bad\""},
        {"header names trimmed and any case; short rows; extra columns", " Title ,CONTENT,extra\nT\nT2,body\n",
         {"T2|body||-|"}, {}},
        {"tags split at comma and bar, normalised", "content,tags\nx,\"WORK|planning, work\"\n",
         {"-|x|WORK,PLANNING|-|"}, {}},
        {"created_at and source", "content,created_at,source\nx,2026-03-15T10:00:00Z, https://a.example \n",
         {"-|x||1773568800000|https://a.example"}, {}},
        {"first of two equal columns counts", "content,content\nfirst,second\n", {"-|first||-|"}, {}},
        {"row without content left out", "title,content\nA,\nB,kept\n", {"B|kept||-|"}, {}},
        {"header only", "title,content\n", {}, {}},
        {"empty", " \n\n", {}, "Demo CSV is empty."},
        {"missing content column", "title,tags\nA,B\n", {}, "Demo CSV must include a \"content\" column."},
        {"unclosed quote", "content\n\"never closed\n", {}, "Unclosed quoted field in demo CSV."},
        {"bad created_at names the data row", "content,created_at\nok,2026-03-01\n\nx,15.03.2026\n", {},
         "Invalid created_at on data row 2: \"15.03.2026\""},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The try stands inside the loop, so a case that throws a format error does not keep the
        // later cases from running.
        try {
            QStringList got;
            for (const DemoCsvRow& r : DemoCsvParser::parse(c.text)) got << describe(r);
            // Reached only when parse() returned, so a case that expects an error fails here.
            EXPECT_TRUE(c.error.isEmpty()) << "expected failure " << c.error.toStdString();
            EXPECT_EQ(got, c.rows);
        } catch (const DemoCsvFormatError& e) {
            // Also catches an error nobody expected: c.error is then empty, and the comparison
            // prints the message that was thrown.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
        }
    }
}

class DemoImportTest : public HomeDataTest {};

// The first row uses all six columns, with blanks around its title and a line break inside its
// quoted content; the second has nothing but content. The first row already carries "demo" as a
// tag, and the entry must still end up with DEMO a single time.
TEST_F(DemoImportTest, RowsBecomeNewEntriesWithTheirDatesAndTheDemoTagOnce) {
    DemoCsvImporter importer(m_container.read(entriesRepositoryProvider));
    const QString csv = "title,content,tags,created_at,source,metadata\n"
                        " Plan ,\"## Goals\n- ship\",WORK|demo,2026-03-15T10:00:00Z,https://a.example,k=v\n"
                        ",untitled,,,,\n";
    // The result holds the number of imported rows first and of skipped rows second.
    EXPECT_EQ(syncWait(importer.importCsvText(csv, true)), (DemoImportResult{2, 0}));
    const auto entries = syncWait(repo().getAllEntriesWithTags());
    ASSERT_EQ(entries.size(), 2u);
    // Only one of the two entries has a title, so this finds it without relying on the order in
    // which the repository returns them.
    const auto& plan = entries[0].entry.title ? entries[0] : entries[1];
    EXPECT_EQ(*plan.entry.title, "Plan");
    EXPECT_EQ(plan.entry.content, "## Goals\n- ship");
    EXPECT_EQ(plan.entry.createdAt, *Instant::parseIso("2026-03-15T10:00:00Z"));
    // The time of the last change is taken from the CSV date as well, not from the moment of the
    // import.
    EXPECT_EQ(plan.entry.updatedAt, plan.entry.createdAt);
    EXPECT_EQ(plan.entry.source, "https://a.example");
    EXPECT_EQ(plan.entry.metadata, "k=v");
    QStringList tags = plan.tags;
    // Sorted on a copy, because the order of the stored tags is not part of what is tested.
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"DEMO", "WORK"}));

    // Rows handed in directly may have blank content: those are skipped.
    DemoCsvRow blank;
    blank.content = "  ";
    EXPECT_EQ(syncWait(importer.importRows({blank}, false)), (DemoImportResult{0, 1}));
    // A missing content column fails the whole import, whereas a blank row is only counted as
    // skipped.
    EXPECT_THROW(syncWait(importer.importCsvText("title\nx\n", true)), DemoCsvFormatError);
    // Still the two entries of the first import: neither the skipped row nor the failed import
    // stored anything.
    EXPECT_EQ(syncWait(repo().getAllEntriesWithTags()).size(), 2u);
}

TEST_F(DemoImportTest, PackagedSamplesParseToTheirSizeAndFillEveryView) {
    for (int n : {10, 25, 50}) {
        SCOPED_TRACE(n);
        // The path points into the Qt resources, so the samples must be built into the test
        // binary.
        QFile file(QStringLiteral(":/assets/demo/demo_entries_%1.csv").arg(n));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto rows = DemoCsvParser::parse(QString::fromUtf8(file.readAll()));
        // The parser leaves out rows without content, so a size equal to n also shows that no
        // sample row lacks it.
        ASSERT_EQ(rows.size(), n);
        QSet<QString> tags;
        int linked = 0;
        for (const auto& r : rows) {
            EXPECT_TRUE(r.createdAt.has_value());
            for (const auto& t : r.tags) tags.insert(t);
            // Adds 1 for each row that has a source.
            linked += !r.source.isEmpty();
        }
        EXPECT_TRUE(tags.contains("TODO"));
        EXPECT_TRUE(tags.contains("BIRTHDAY"));
        EXPECT_GT(linked, 0);
    }
}

TEST(DemoCsvPromptTest, DefaultsAndExactLines) {
    DemoCsvPromptParams p;
    // A count of 0 and themes made of blanks both stand for "not given"; the prompt must then ask
    // for 12 rows and name the default themes.
    p.count = 0;
    p.themes = "  ";
    const QString prompt = DemoCsvPromptBuilder::build(p);
    const QStringList lines = prompt.split('\n');
    // An ASSERT because the checks below index into the list, which would be out of range if the
    // prompt were shorter.
    ASSERT_EQ(lines.size(), 45); // 44 lines and the final line feed
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[20], "5. Create exactly 12 data rows. Never leave content empty.");
    EXPECT_EQ(lines[22], "personal life, work, research, tasks, and product/QA notes");
    EXPECT_EQ(lines[12], "   - Escape quotes inside fields as \"\"");
    EXPECT_EQ(lines[29], "\"Quarterly planning\",\"## Goals");
    EXPECT_EQ(lines[33], "Notes from sync.\",\"WORK|PLANNING\",2026-03-10T09:15:00Z,,");
    EXPECT_EQ(lines[39], "Focus tags to emphasize: (derive sensible uppercase tags from the themes)");
    EXPECT_EQ(lines[4], QString::fromUtf8("1. Output **only** a single CSV document \u2014 no markdown fences, no commentary before/after."));
    // Typed values are inserted as typed, even when they look like a placeholder.
    p.themes = " hiking {language} ";
    p.count = 30;
    const QStringList typed = DemoCsvPromptBuilder::build(p).split('\n');
    // Only the outer blanks are trimmed. "{language}" stays in the text, which shows that inserted
    // values are not searched for placeholders again.
    EXPECT_EQ(typed[22], "hiking {language}");
    EXPECT_EQ(typed[40], "Number of entries: 30");
    // The example rows of the prompt are themselves a valid demo CSV.
    const QString example = "title,content,tags,created_at,source,metadata\n" + lines.mid(29, 5).join('\n');
    // Five lines but one row, since line breaks inside quotes do not end it.
    EXPECT_EQ(DemoCsvParser::parse(example).size(), 1);
}

} // namespace
