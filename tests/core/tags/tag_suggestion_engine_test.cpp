// Which words may become tags, and how sources are weighed against each other.

#include "core/tags/tag_candidate_filter.h"
#include "core/tags/tag_suggestion_engine.h"

#include "tag_test_lists.h"

#include <gtest/gtest.h>

using namespace velkaris;

TEST(TagCandidateFilterTest, IsMeaningful) {
    struct Case {
        const char* word;
        bool meaningful;
    };
    const Case cases[] = {
        {"AI", false},      // too short
        {"COVID19", false}, // digit
        {"XYZ", false},     // no vowel
        {"ABOUT", false},   // stop word
        {"für", false},     // stop word after upper-casing
        {"AAAA", false},    // one letter repeated
        {"SCHRIFT", false}, // one vowel in seven letters
        {"KATZE", true},
        {"Bücher", true},
        {"ZEN", true}, // three letters skip the vowel ratio
        {" katze ", true},
        {"ABCDEFGHIJKLMNOPQR", true},
        {"ABCDEFGHIJKLMNOPQRS", false}, // 19 letters
        {"new-york", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagCandidateFilter::isMeaningful(QString::fromUtf8(c.word)), c.meaningful) << c.word;
    }
}

TEST(TagCandidateFilterTest, FilterKeepsHostTagsAlways) {
    EXPECT_EQ(TagCandidateFilter::filter(L({"hn", "Katze", "xyz", "katze"}), {QStringLiteral("HN")}),
              L({"HN", "KATZE"}));
    EXPECT_EQ(TagCandidateFilter::filter(L({"hn", "Katze"}), {}), L({"KATZE"}));
}

TEST(TagSuggestionEngineTest, PathSegments) {
    EXPECT_EQ(TagSuggestionEngine::tokenizePathSegments(
                  L({"0a1b2c3d-4e5f-6789", "12345", "ab", "tag-management.html", "Hello_World-x9y8z7w6v5"})),
              L({"MANAGEMENT", "WORLD"}));
    EXPECT_TRUE(TagSuggestionEngine::looksLikeOpaqueSlug(u"deadbeef"));
    EXPECT_TRUE(TagSuggestionEngine::looksLikeOpaqueSlug(u"abcdefghi1"));
    EXPECT_FALSE(TagSuggestionEngine::looksLikeOpaqueSlug(u"abcdefghij"));
    EXPECT_FALSE(TagSuggestionEngine::looksLikeOpaqueSlug(u"abc123"));
}

TEST(TagSuggestionEngineTest, PreparedTextDropsMetadataMarkdownAndQuotes) {
    const QString text =
        QString::fromUtf8("# Titel **fett**\n  > zitiert\n[link](x) a|b~c\n\n── Metadata ──\nurl=y");
    EXPECT_EQ(TagSuggestionEngine::prepareMiningText(text, true), QStringLiteral("Titel fett link x a b c"));
    EXPECT_EQ(TagSuggestionEngine::prepareMiningText(text, false),
              QStringLiteral("Titel fett zitiert link x a b c"));
    EXPECT_EQ(TagSuggestionEngine::prepareMiningText(QStringLiteral("  \n "), true), QString());
}

TEST(TagSuggestionEngineTest, SourcesRankByWeight) {
    TagSuggestionRequest r;
    r.pinnedTags = L({"update"}); // pinned: first and never word-tested
    r.title = QStringLiteral("Quantenphysik");
    r.description = QStringLiteral("Teleskop");
    r.keywordList = L({"Tutorial", "two words", "Web3"});
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"UPDATE", "QUANTENPHYSIK", "TUTORIAL", "TELESKOP"}));
}

TEST(TagSuggestionEngineTest, BodyIsScoredOnlyWhileStrongCandidatesAreFew) {
    TagSuggestionRequest r;
    r.title = QStringLiteral("Alpha Bravo");
    r.description = QStringLiteral("Dschungel");
    r.content = QStringLiteral("Gitarrenmusik Gitarrenmusik Gitarrenmusik");
    // Three strong candidates: the body is not scored; the distinctive-word
    // pass still appends its word.
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ALPHA", "BRAVO", "DSCHUNGEL", "GITARRENMUSIK"}));
    // Two: the body is scored (3 x 1.6) and outranks the description (4.0).
    r.title = QStringLiteral("Alpha");
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ALPHA", "GITARRENMUSIK", "DSCHUNGEL"}));
    r.maxTags = 2;
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ALPHA", "GITARRENMUSIK"}));
}

TEST(TagSuggestionEngineTest, ContentFirstPathRules) {
    TagSuggestionRequest r;
    r.title = QStringLiteral("Zebra");
    r.pathSegments = L({"giraffe"});
    // Link path at 4.0 is strong without content-first.
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ZEBRA", "GIRAFFE"}));
    r.contentFirst = true;
    r.maxTags = 1;
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ZEBRA"}));
    // Path words at 1.5 are not strong; they only fill up at the end.
    r.maxTags = 3;
    r.content = QStringLiteral("Nashorn Nashorn");
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"ZEBRA", "NASHORN", "GIRAFFE"}));
}

TEST(TagSuggestionEngineTest, CatalogFormsReplaceCandidates) {
    TagSuggestionRequest r;
    r.title = QStringLiteral("Katzen Hund");
    r.existingCatalog = L({"KATZE", "hund", "Vogel"});
    // HUND is exact (2 x 11 + 5); KATZEN becomes KATZE (11 + 3).
    EXPECT_EQ(TagSuggestionEngine::suggest(r), L({"HUND", "KATZE"}));
}

TEST(TagSuggestionEngineTest, EmailTagsStartWithEmailAndStripQuotes) {
    const QString body = QString::fromUtf8("  > Quantencomputer Quantencomputer\nHallo, wir planen eine "
                                           "Besichtigung der Sternwarte. Email email.");
    EXPECT_EQ(TagSuggestionEngine::suggestForEmail(body, QStringLiteral("bot@notifications.github.com"),
                                                   QStringLiteral("Re: Sternwarte Termin")),
              L({"EMAIL", "GITHUB", "STERNWARTE", "TERMIN", "BESICHTIGUNG"}));
    // Without "@" no sender tag; the e-mail words alone never become tags.
    EXPECT_EQ(TagSuggestionEngine::suggestForEmail(QStringLiteral("email inbox"),
                                                   QStringLiteral("github.com"), QStringLiteral("Email")),
              L({"EMAIL"}));
    // A look-alike domain is not a subdomain.
    EXPECT_TRUE(TagSuggestionEngine::knownSenderTags(QStringLiteral("a@notgithub.com")).isEmpty());
    EXPECT_EQ(TagSuggestionEngine::knownSenderTags(QStringLiteral("a@X.com")), L({"TWITTER"}));
}

TEST(TagSuggestionEngineTest, EmailNeverExceedsFiveTags) {
    const QString body =
        QStringLiteral("Sonnenfinsternis Mondlandung Raumstation Satellitenbahn Sternschnuppe");
    const QStringList tags = TagSuggestionEngine::suggestForEmail(
        body, QStringLiteral("x@youtube.com"), QStringLiteral("Planeten Kometen Galaxien Nebel Asteroiden"));
    EXPECT_EQ(tags.size(), 5);
    EXPECT_EQ(tags.first(), QStringLiteral("EMAIL"));
    EXPECT_EQ(tags[1], QStringLiteral("YOUTUBE"));
}
