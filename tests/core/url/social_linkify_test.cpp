/*
 * Runs texts through SocialLinkify and compares the results character by character. Handles with a
 * known prefix, names behind an at sign and bare profile addresses become markdown links; code,
 * existing links and complete addresses must come out unchanged. Text goes straight in and out of
 * static calls, so the cases do not build on each other.
 */
#include "core/url/social_linkify.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Equal input and output mean the text must be left alone; the name just labels a failure.
struct LinkifyCase {
    const char* name;
    QString input;
    QString output;
};

// The label keeps what was typed while the target is built anew, without a typed at sign or www:
// Twitter:@Jack leads to x.com/Jack. A dot inside a name belongs to it, as in a.b, but the one
// ending the sentence stays outside. A name behind a bare at sign needs five letters, so @abcde is
// linked and @abcd is not.
TEST(SocialLinkifyTest, RewritesHandlesAndProfileAddresses) {
    const LinkifyCase cases[] = {
        {"prefix", "ask gh:octo-cat now", "ask [gh:octo-cat](https://github.com/octo-cat) now"},
        {"prefix with at, any case", "Twitter:@Jack!", "[Twitter:@Jack](https://x.com/Jack)!"},
        {"prefix paths", "li:anna tt:bob reddit:carl bsky:dora.bsky.social",
         "[li:anna](https://linkedin.com/in/anna) [tt:bob](https://tiktok.com/@bob) "
         "[reddit:carl](https://reddit.com/user/carl) [bsky:dora.bsky.social](https://bsky.app/profile/dora.bsky.social)"},
        {"signal with user name", "signal:anna_b.42", "[signal:anna_b.42](https://signal.me/#u/anna_b.42)"},
        {"signal without digits", "sig:anna", "sig:anna"},
        {"telegram five letters", "ping @abcde", "ping [@abcde](https://t.me/abcde)"},
        {"telegram four letters", "ping @abcd", "ping @abcd"},
        {"mail address", "write to someone@example.com", "write to someone@example.com"},
        {"bare profile", "see github.com/octocat.", "see [github.com/octocat](https://github.com/octocat)."},
        {"bare profile with www", "WWW.instagram.com/a.b", "[WWW.instagram.com/a.b](https://instagram.com/a.b)"},
        {"bare reddit short path", "(reddit.com/u/x_y)", "([reddit.com/u/x_y](https://reddit.com/u/x_y))"},
        {"bare profile after slash", "https://github.com/octocat", "https://github.com/octocat"},
        {"repository path is no profile", "github.com/octocat/repo", "github.com/octocat/repo"},
        {"address with www and scheme", "https://www.github.com/octocat", "https://www.github.com/octocat"},
        {"subdomain", "gist.github.com/octocat", "gist.github.com/octocat"},
        {"existing link with handle label", "[@abcdef](https://t.me/abcdef)", "[@abcdef](https://t.me/abcdef)"},
        {"existing link with prefix label", "[gh:octo](https://example.test)", "[gh:octo](https://example.test)"},
        {"handle in link target", "[me](https://example.test/?u=@abcdef)", "[me](https://example.test/?u=@abcdef)"},
        {"bare profile becomes one link only", "t.me/abcdef", "[t.me/abcdef](https://t.me/abcdef)"},
        {"inline code", "`gh:octo` and gh:octo", "`gh:octo` and [gh:octo](https://github.com/octo)"},
        {"fenced code", "```\n@abcdef gh:x\n```\n@abcdef",
         "```\n@abcdef gh:x\n```\n[@abcdef](https://t.me/abcdef)"},
        {"unclosed fence", "```\n@abcdef", "```\n@abcdef"},
        {"lone grave accent", "a ` then @abcdef", "a ` then [@abcdef](https://t.me/abcdef)"},
        {"unknown key", "ftp:files", "ftp:files"},
        {"nothing to do", "plain words only", "plain words only"},
        {"empty", "", ""},
    };
    // An unclosed fence protects the text to its end, whereas a lone grave accent protects
    // nothing, so @abcdef after it is still linked.
    for (const LinkifyCase& c : cases) EXPECT_EQ(SocialLinkify::apply(c.input), c.output) << c.name;
}

TEST(SocialLinkifyTest, TelegramUrlDropsTheAt) {
    EXPECT_EQ(SocialLinkify::telegramUrlForHandle("@someone"), "https://t.me/someone");
    EXPECT_EQ(SocialLinkify::telegramUrlForHandle("someone"), "https://t.me/someone");
}

} // namespace
