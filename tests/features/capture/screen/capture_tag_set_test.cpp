/*
 * Checks the capture screen's tag set as a plain value, without a database or a window. The set
 * keeps one ordered list in which a tag is either established or merely suggested. Each test on an
 * instance starts with reset(), feeds in names through mergeEstablished() or applySuggested(), and
 * reads the lists back. TRASH cannot come in by either of those two ways, and neither TRASH nor
 * DRAFT can be removed.
 */
#include "features/capture/domain/capture_tag_set.h"

#include <gtest/gtest.h>

using namespace velkaris;

TEST(CaptureTagSet, UserTagsAreNormalisedAppendedAndNeverEnterTheTrash) {
    CaptureTagSet set;
    set.reset({QStringLiteral("IDEA")});
    // False means nothing changed: TRASH is refused and a blank name trims to nothing.
    EXPECT_FALSE(set.mergeEstablished({QStringLiteral("trash"), QStringLiteral(" ")}));
    // One new name out of three is enough for true: " foo " becomes FOO, while idea is already
    // there as IDEA.
    EXPECT_TRUE(
        set.mergeEstablished({QStringLiteral("trash"), QStringLiteral(" foo "), QStringLiteral("idea")}));
    EXPECT_EQ(set.tags(), (QStringList{"IDEA", "FOO"}));
    EXPECT_EQ(set.established(), (QStringList{"IDEA", "FOO"}));
    // "DRAFT" typed by the user is taken; the save removes it again.
    EXPECT_TRUE(set.mergeEstablished({QStringLiteral("draft")}));
    EXPECT_EQ(set.tags().last(), QStringLiteral("DRAFT"));
}

TEST(CaptureTagSet, SuggestionsBecomeOutlinedUntilTheUserConfirmsThem) {
    CaptureTagSet set;
    set.reset({QStringLiteral("WORK")});
    // Five names yield two: WORK is already present, TRASH is refused, and the second cloud equals
    // the first in upper case.
    const QStringList added = set.applySuggested({"WORK", "TRASH", "Cloud", "cloud", "Rust"});
    EXPECT_EQ(added, (QStringList{"CLOUD", "RUST"}));
    EXPECT_EQ(set.tags(), (QStringList{"WORK", "CLOUD", "RUST"}));
    EXPECT_TRUE(set.isSuggested("CLOUD"));
    EXPECT_FALSE(set.isSuggested("WORK"));
    // Typed by the user: established, no longer suggested, no second chip.
    set.mergeEstablished({QStringLiteral("cloud")});
    EXPECT_FALSE(set.isSuggested("CLOUD"));
    EXPECT_TRUE(set.established().contains("CLOUD"));
    EXPECT_EQ(set.tags(), (QStringList{"WORK", "CLOUD", "RUST"}));
    // A suggestion already shown is not suggested again.
    EXPECT_TRUE(set.applySuggested({"RUST", "CLOUD"}).isEmpty());
}

TEST(CaptureTagSet, TrashAndDraftChipsCannotBeRemoved) {
    CaptureTagSet set;
    set.reset({"IDEA", "TRASH", "DRAFT"});
    set.applySuggested({"RUST"});
    EXPECT_FALSE(set.remove("TRASH"));
    EXPECT_FALSE(set.remove("draft"));
    EXPECT_TRUE(set.remove("RUST"));
    EXPECT_TRUE(set.remove("IDEA"));
    EXPECT_EQ(set.tags(), (QStringList{"TRASH", "DRAFT"}));
    EXPECT_TRUE(set.suggested().isEmpty());
    EXPECT_FALSE(set.established().contains("IDEA"));
}

TEST(CaptureTagSet, EqualityIgnoresOrderCaseAndRepeats) {
    EXPECT_TRUE(CaptureTagSet::tagsEqual({"idea", "WORK"}, {"work", "Idea", "IDEA"}));
    EXPECT_FALSE(CaptureTagSet::tagsEqual({"IDEA"}, {"IDEA", "DRAFT"}));
    // A blank name counts as no tag, so both sides are empty.
    EXPECT_TRUE(CaptureTagSet::tagsEqual({}, {" "}));
}
