/*
 * Checks how entries become weighted cloud items and how an item leads back to its entries. The
 * entries are built in memory and handed straight to static functions, so there is no store, clock
 * or order between tests to keep. Builder results are turned into one line of text and compared
 * whole, which fixes selection, weight and order at once; the larger cases compare counts and
 * check the order pair by pair. The matcher tests then take single items and decide which entries
 * they stand for.
 */
#include "features/wordcloud/domain/word_cloud_builder.h"
#include "features/wordcloud/domain/word_cloud_entry_matcher.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// Fills in just the fields the cloud tests use. A title left out stays nullopt, which differs from
// an empty title.
EntryWithTags cloudEntry(std::int64_t id, QStringList tags, QString content,
                         std::optional<QString> title = std::nullopt) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = std::move(content);
    e.entry.title = std::move(title);
    e.tags = std::move(tags);
    return e;
}

// Writes items in list order, for example "#GARDEN:10 PLANS:2", where # marks a tag. An empty list
// gives an empty string.
QString show(const QList<WordFrequency>& items) {
    QStringList parts;
    for (const WordFrequency& f : items)
        parts << (f.isTag ? QStringLiteral("#") : QString()) + f.word + QLatin1Char(':') +
                     QString::number(f.weight);
    return parts.join(QLatin1Char(' '));
}

// `count` distinct tags on one entry each, spelled so that their order is
// their number.
QStringList numberedTags(int count, const QString& prefix) {
    // Padded to two digits: T02 sorts before T10, while T2 would come after it. This holds for up
    // to 100 tags.
    QStringList tags;
    for (int i = 0; i < count; ++i)
        tags << prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return tags;
}

// Content with `count` distinct words, word k used (count - k) times, so the
// heaviest come first and no two weigh the same.
QString weightedWords(int count) {
    // With a count of 70 the first word appears 70 times and the last once, 2485 words in all.
    // Distinct weights leave no ties, so which words make the cut is certain.
    QStringList words;
    // Two letters number the word: k = 27 gives "wordbb". The names stay distinct up to 676 words.
    for (int k = 0; k < count; ++k) {
        // Letters only: WORDAA, WORDAB, ...
        const QString w = QStringLiteral("word") + QChar(u'a' + k / 26) + QChar(u'a' + k % 26);
        for (int r = 0; r < count - k; ++r)
            words << w;
    }
    return words.join(QLatin1Char(' '));
}

// The cases below fill this by position, so a change in the order of the fields changes their
// meaning.
struct BuildCase {
    const char* name;
    std::vector<EntryWithTags> entries;
    // Items as "#TAG:weight" / "WORD:weight", in result order; or, when
    // `expectCounts` is set, only the number of tag and word items.
    QString expected;
    // Set for clouds too large to write out; expected is then ignored and the two counts apply.
    bool expectCounts = false;
    int tagItems = 0;
    int wordItems = 0;
};

// An entry gives 3 for a tag, 2 for a title word and 1 for each use in the content. In the first
// case GARDEN gets 3 + 2 from entry 1 and 3 + 1 + 1 from entry 2, so 10. In the token case the
// 18-letter word stays and the 19-letter one goes. "Café" breaks at the é, and the three letters
// left are too short to count, while the four of "mail" are enough.
TEST(WordCloudBuilder, BuildsWeightedItemsInContractOrder) {
    const std::vector<BuildCase> cases{
        {"tag carries the weight of the same word; the word is not listed twice",
         {cloudEntry(1, {QStringLiteral("Garden"), QStringLiteral("b"), QStringLiteral("c")}, QString(),
                     QStringLiteral("garden plans")),
          cloudEntry(2, {QStringLiteral("garden")}, QStringLiteral("Garden, and more Garden."))},
         QStringLiteral("#GARDEN:10 #B:3 #C:3 PLANS:2")},
        {"any trimmed tag text is a key, none is tokenized",
         {cloudEntry(
             1, {QStringLiteral(" r&d "), QStringLiteral("AI"), QStringLiteral("2024"), QStringLiteral("  ")},
             QStringLiteral("x"))},
         QStringLiteral("#2024:3 #AI:3 #R&D:3")},
        {"one or two tags leave no room for words",
         {cloudEntry(1, {QStringLiteral("alpha"), QStringLiteral("beta")},
                     QStringLiteral("gamma gamma gamma"))},
         QStringLiteral("#ALPHA:3 #BETA:3")},
        {"three tags allow one word",
         {cloudEntry(1, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                     QStringLiteral("gamma gamma delta"))},
         QStringLiteral("#A:3 #B:3 #C:3 GAMMA:2")},
        {"stop words, short, digit, vowel-less and overlong tokens are dropped",
         {cloudEntry(1, {},
                     QStringLiteral(
                         "Über mehr where Tee 2024 abc123 rhythm abcdefghijklmnopqrs abcdefghijklmnopqr"))},
         QStringLiteral("ABCDEFGHIJKLMNOPQR:1")},
        {"accented letters outside the classes separate; ß stays one letter",
         {cloudEntry(1, {}, QStringLiteral("Café e-mail Straße grüße"))},
         QStringLiteral("GRÜßE:1 MAIL:1 STRAßE:1")},
        {"a title counts double, trimmed; an absent one counts nothing",
         {cloudEntry(1, {}, QStringLiteral("notes"), QStringLiteral("  Notes  ")),
          cloudEntry(2, {}, QStringLiteral("notes"))},
         QStringLiteral("NOTES:4")},
        {"equal weights in code-unit order: Ä after Z",
         {cloudEntry(1, {}, QStringLiteral("zebra äpfel banana apple"))},
         QStringLiteral("APPLE:1 BANANA:1 ZEBRA:1 ÄPFEL:1")},
        {"empty input", {}, QString()},
        {"without tags: the 60 heaviest words", {cloudEntry(1, {}, weightedWords(70))}, {}, true, 0, 60},
        {"43 tags then 17 words",
         {cloudEntry(1, numberedTags(43, QStringLiteral("T")), weightedWords(30))},
         {},
         true,
         43,
         17},
        {"more than 60 tags: 60 tags and no word",
         {cloudEntry(1, numberedTags(65, QStringLiteral("T")), weightedWords(30))},
         {},
         true,
         60,
         0},
        {"20 tags and fewer words than allowed",
         {cloudEntry(1, numberedTags(20, QStringLiteral("T")), weightedWords(5))},
         {},
         true,
         20,
         5},
    };
    for (const BuildCase& c : cases) {
        // Names the case in each failure, since one loop runs them all.
        SCOPED_TRACE(c.name);
        const QList<WordFrequency> items = WordCloudBuilder::build(c.entries);
        if (!c.expectCounts) {
            EXPECT_EQ(show(items), c.expected);
            continue;
        }
        // As tags come first, this count is also the index of the first word, used as such further
        // down.
        const auto tags =
            std::count_if(items.begin(), items.end(), [](const WordFrequency& f) { return f.isTag; });
        EXPECT_EQ(tags, c.tagItems);
        // Whatever is not a tag is a word, so the two counts together also fix the total.
        EXPECT_EQ(items.size() - tags, c.wordItems);
        // Tags first, each list by weight then name.
        for (qsizetype i = 1; i < items.size(); ++i) {
            // Neighbours are enough to prove the whole order. On bools, a.isTag > b.isTag means a
            // tag followed by a word. The name comparison is strict, so the same item listed twice
            // in a row fails as well.
            const WordFrequency& a = items[i - 1];
            const WordFrequency& b = items[i];
            EXPECT_TRUE(
                a.isTag > b.isTag ||
                (a.isTag == b.isTag && (a.weight > b.weight || (a.weight == b.weight && a.word < b.word))))
                << a.word.toStdString() << " before " << b.word.toStdString();
        }
        // Without words, items[tags] would lie past the end of the list.
        if (c.wordItems > 0) {
            EXPECT_EQ(items[tags].word, QStringLiteral("WORDAA")); // the heaviest word
        }
    }
}

TEST(WordCloudBuilder, WordAllowanceFollowsTheSevenToThreeSplit) {
    // The pairs fit tags * 3 / 7 rounded down, capped by the room left up to 60. 20 tags give 60 /
    // 7, so 8; 42 give 18 and fill the 60 exactly; 43 would also give 18, but 17 places are left.
    // No tags give 0 here, although build() then lists up to 60 words, so a cloud without tags
    // does not go by this number.
    const std::vector<std::pair<int, int>> allowance{{0, 0},  {1, 0},   {2, 0},   {3, 1},   {7, 3},
                                                     {20, 8}, {42, 18}, {43, 17}, {50, 10}, {60, 0}};
    for (const auto& [tags, words] : allowance)
        EXPECT_EQ(WordCloudBuilder::wordAllowance(tags), words) << tags;
}

TEST(WordCloudBuilder, LockedPrivateEntriesGiveTagsButNoWords) {
    // Four tags leave room for one word (4 * 3 / 7 = 1), so the outcome shows which word wins.
    const std::vector<EntryWithTags> entries{
        cloudEntry(1,
                   {QStringLiteral("private"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                   QStringLiteral("secret secret"), QStringLiteral("Diagnosis")),
        cloudEntry(2, {}, QStringLiteral("public"))};
    // Locked: the private entry still gives its four tags, but its title and content add nothing,
    // which leaves the place to PUBLIC.
    EXPECT_EQ(show(WordCloudBuilder::build(entries, false)),
              QStringLiteral("#A:3 #B:3 #C:3 #PRIVATE:3 PUBLIC:1"));
    // Unlocked: DIAGNOSIS weighs 2 from the title and SECRET 2 from two uses; the tie goes by
    // name, and PUBLIC with 1 falls behind.
    EXPECT_EQ(show(WordCloudBuilder::build(entries, true)),
              QStringLiteral("#A:3 #B:3 #C:3 #PRIVATE:3 DIAGNOSIS:2"));
}

// Filled by position, with privateUnlocked before expected; the two bools are easily swapped when
// a case is added.
struct MatchCase {
    const char* name;
    EntryWithTags entry;
    WordFrequency item;
    bool privateUnlocked = true;
    bool expected = false;
};

// A word item is looked for in title and content, a tag item among the tags. In "tests, test" the
// first hit is followed by a letter, so the search has to go on to the second. The title "a test"
// before the content "ing" matches because of the space put between them; glued together they
// would read "testing". Taken as a pattern, "C+" would match "cc".
TEST(WordCloudEntryMatcher, MatchesTagsByTagAndWordsAtLetterBoundaries) {
    const WordFrequency test{QStringLiteral("TEST"), 1, false};
    const WordFrequency testTag{QStringLiteral("TEST"), 3, true};
    // Mixed case on purpose: the private tag is recognised in this spelling too.
    const QStringList priv{QStringLiteral("Private")};
    const std::vector<MatchCase> cases{
        {"word in content, title absent", cloudEntry(1, {}, QStringLiteral("a test here")), test, true, true},
        {"digits bound a word", cloudEntry(1, {}, QStringLiteral("test1")), test, true, true},
        {"letters do not", cloudEntry(1, {}, QStringLiteral("testing contest")), test, true, false},
        {"a later free occurrence after a glued one", cloudEntry(1, {}, QStringLiteral("tests, test")), test,
         true, true},
        {"title and content are joined by a space",
         cloudEntry(1, {}, QStringLiteral("x"), QStringLiteral("Test")), test, true, true},
        {"title end does not glue to content start",
         cloudEntry(1, {}, QStringLiteral("ing"), QStringLiteral("a test")), test, true, true},
        {"umlaut and ß are letters", cloudEntry(1, {}, QStringLiteral("testä ßtest")), test, true, false},
        {"accented letters are boundaries", cloudEntry(1, {}, QStringLiteral("testé")), test, true, true},
        {"ß matches one to one", cloudEntry(1, {}, QStringLiteral("die straße")),
         WordFrequency{QStringLiteral("STRAßE"), 1, false}, true, true},
        {"a word with pattern characters is literal", cloudEntry(1, {}, QStringLiteral("c++ and c")),
         WordFrequency{QStringLiteral("C++"), 1, false}, true, true},
        {"...and does not act as a pattern", cloudEntry(1, {}, QStringLiteral("cc")),
         WordFrequency{QStringLiteral("C+"), 1, false}, true, false},
        {"tag item by normalised tag", cloudEntry(1, {QStringLiteral(" test ")}, QStringLiteral("x")),
         testTag, true, true},
        {"tag item never by text", cloudEntry(1, {}, QStringLiteral("test")), testTag, true, false},
        {"locked private: not by text", cloudEntry(1, priv, QStringLiteral("test")), test, false, false},
        {"unlocked private: by text", cloudEntry(1, priv, QStringLiteral("test")), test, true, true},
        {"locked private: still by tag", cloudEntry(1, priv + QStringList{QStringLiteral("test")}, QString()),
         testTag, false, true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WordCloudEntryMatcher::matches(c.entry, c.item, c.privateUnlocked), c.expected);
    }
}

TEST(WordCloudEntryMatcher, ListsMatchesInInputOrderWithLabels) {
    // The ids 7, 3, 5 are out of order, so a result sorted by id could not pass for one in input
    // order.
    const std::vector<EntryWithTags> entries{
        cloudEntry(7, {}, QStringLiteral("garden work")), cloudEntry(3, {}, QStringLiteral("kitchen")),
        cloudEntry(5, {}, QStringLiteral("body"), QStringLiteral("Garden"))};
    const WordFrequency garden{QStringLiteral("GARDEN"), 3, false};
    const QList<TagEntryRef> refs = WordCloudEntryMatcher::matchingEntries(entries, garden);
    // Stops the test here if the count is off, since the indices below would run past the end.
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0].entryId, 7);
    // Without a title the label comes from the content; the second match has a title, and that is
    // used instead.
    EXPECT_EQ(refs[0].label, QStringLiteral("garden work"));
    EXPECT_EQ(refs[1].entryId, 5);
    EXPECT_EQ(refs[1].label, QStringLiteral("Garden"));
    // A label function given by the caller replaces the default text, even for an entry that has a
    // title.
    const auto custom = WordCloudEntryMatcher::matchingEntries(
        entries, garden, true, [](const EntryWithTags&) { return QStringLiteral("L"); });
    EXPECT_EQ(custom[0].label, QStringLiteral("L"));
    EXPECT_TRUE(WordCloudEntryMatcher::matchingEntries({}, garden).isEmpty());
}

} // namespace
} // namespace velkaris
