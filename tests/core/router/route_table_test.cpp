/*
 * Checks the standard RouteTable, which turns a location such as "/entry?id=42" into a match with
 * a name and typed parameters, and the AppRoutes functions that build such locations. Paths are
 * compared segment by segment, parameters are decoded and given defaults, and redirects are
 * followed before the match is returned. Several tests build a location and match it again, so
 * encoding and decoding have to agree.
 */
#include "core/router/app_routes.h"
#include "core/router/route_table.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

const RouteTable& table() { return RouteTable::standard(); }

TEST(RouteTable, EveryPathMatchesItsName) {
    const struct {
        const char* location;
        const char* name;
        // Whether the match must be marked as developerGated; the table only reports the mark here
        // and still returns the match.
        bool gated;
    } cases[] = {
        {"/", "home", false},
        {"/capture", "capture", false},
        {"/entry", "entry", false},
        {"/search", "search", false},
        {"/mindmap", "mindmap", false},
        {"/todo", "todo", false},
        {"/birthdays", "birthdays", false},
        {"/trash", "trash", false},
        {"/topics", "topics", false},
        {"/topics/abc", "topicDetail", false},
        {"/settings", "settings", false},
        {"/settings/language", "settingsLanguage", false},
        {"/settings/word-cloud-colors", "settingsWordCloudColors", false},
        {"/settings/graph-views", "settingsGraphViews", false},
        {"/settings/backup", "settingsBackup", false},
        {"/settings/backup-analyze", "settingsBackupAnalyze", true},
        {"/settings/sync", "settingsSync", false},
        {"/settings/sync/scan", "settingsSyncScan", false},
        {"/settings/about", "settingsAbout", false},
        {"/settings/help", "settingsHelp", false},
        {"/settings/privacy", "settingsPrivacy", false},
        {"/settings/identity", "settingsIdentity", false},
        {"/settings/identity/wallet-scan", "settingsIdentityWalletScan", false},
        {"/settings/identity/wallet-link", "settingsIdentityWalletLink", false},
        {"/settings/proof-monitoring", "settingsProofMonitoring", false},
        {"/settings/email", "settingsEmail", false},
        {"/settings/maintenance", "settingsMaintenance", false},
        {"/email/inbox", "emailInbox", false},
        {"/proof/verify", "proofVerify", false},
        {"/dev/log", "devLog", true},
    };
    for (const auto& c : cases) {
        const auto m = table().match(QString::fromLatin1(c.location));
        ASSERT_TRUE(m.has_value()) << c.location;
        EXPECT_EQ(m->name, QString::fromLatin1(c.name)) << c.location;
        EXPECT_EQ(m->developerGated, c.gated) << c.location;
    }
    // The 30 rows above and the two redirecting routes make 32. A route added to the table without
    // a row here fails this check.
    EXPECT_EQ(table().routes().size(), std::size(cases) + 2) << "plus the two redirects";
}

TEST(RouteTable, UnknownLocationsMatchNothing) {
    // A fixed route takes no further segment, a topic takes exactly one, and a location has to
    // begin with a slash.
    for (const char* location : {"/nowhere", "/settings/unknown", "/entry/5", "relative", "/topics/a/b"}) {
        EXPECT_FALSE(table().match(QString::fromLatin1(location)).has_value()) << location;
    }
}

TEST(RouteTable, IntegerParametersAndTheirDefaults) {
    // Text that is not a whole number gives -1 and is not cut short: "4.5" does not become 4. A
    // negative number is kept as it is. 99999999999 is above 2147483647, the largest 32-bit value,
    // so the id has to be read as 64 bits.
    const struct {
        const char* location;
        std::int64_t entryId;
    } entries[] = {{"/entry", -1}, {"/entry?id=x", -1}, {"/entry?id=", -1}, {"/entry?id=42", 42},
                   {"/entry?id=-3", -3}, {"/entry?id=4.5", -1}, {"/entry?id=99999999999", 99999999999}};
    for (const auto& c : entries) {
        EXPECT_EQ(table().match(QString::fromLatin1(c.location))->entryId, c.entryId) << c.location;
    }
    EXPECT_EQ(table().match("/settings/identity/wallet-link?chainId=100")->chainId, 100);
    // A missing chain id and one that is not a number give the same default.
    EXPECT_EQ(table().match("/settings/identity/wallet-link")->chainId, 11155111);
    EXPECT_EQ(table().match("/settings/identity/wallet-link?chainId=gnosis")->chainId, 11155111);
}

TEST(RouteTable, CaptureTakesItsIdAndOnlyCaptureArgsAsExtra) {
    // Unlike the entry route with its -1, capture has an optional id, which stays empty when it is
    // missing or not a number.
    const auto plain = table().match("/capture?id=7");
    EXPECT_EQ(plain->captureEntryId, 7);
    EXPECT_FALSE(plain->captureArgs.content.has_value());
    EXPECT_EQ(plain->captureArgs.sharedFiles, std::vector<SharedAttachment>{});
    EXPECT_EQ(plain->captureArgs.skipLinkEnrichment, false);

    // The extra value is a std::any and may hold another type. It is then passed over and the
    // arguments keep their defaults.
    const auto other = table().match("/capture?id=abc", std::any(QStringLiteral("not capture args")));
    EXPECT_FALSE(other->captureEntryId.has_value());
    EXPECT_EQ(other->captureArgs.sharedFiles, std::vector<SharedAttachment>{});

    CaptureArgs args;
    args.content = QStringLiteral("hello");
    args.tagsText = QStringLiteral("A,B");
    args.skipLinkEnrichment = true;
    // Fields the caller left unset, such as the title, stay unset and do not turn into empty text.
    const auto prefilled = table().match("/capture", std::any(args));
    EXPECT_EQ(prefilled->captureArgs.content, "hello");
    EXPECT_EQ(prefilled->captureArgs.tagsText, "A,B");
    EXPECT_EQ(prefilled->captureArgs.skipLinkEnrichment, true);
    EXPECT_FALSE(prefilled->captureArgs.title.has_value());
}

TEST(RouteTable, RedirectsAlwaysLeadToTheBackupScreen) {
    // The query of the old address is dropped: "/settings/backup-import?path=/x" ends as plain
    // "/settings/backup".
    for (const char* location : {"/settings/backup-export", "/settings/backup-import?path=/x", "/settings/backup-import"}) {
        const auto m = table().match(QString::fromLatin1(location));
        ASSERT_TRUE(m.has_value()) << location;
        EXPECT_EQ(m->name, "settingsBackup");
        EXPECT_EQ(m->location, "/settings/backup");
    }
}

TEST(RouteTable, CircularRedirectsEndAsNoMatch) {
    // The fourth value of a row is its redirect target. "/a" leads to "/b" and back, so match has
    // to give up at some point and not follow the circle for ever.
    RouteTable loop({{"/a", "a", false, "/b"}, {"/b", "b", false, "/a"}});
    EXPECT_FALSE(loop.match("/a").has_value());
}

TEST(RouteTable, PathAndQueryParameters) {
    EXPECT_EQ(table().match(AppRoutes::topicDetail("my topic"))->topicUid, "my topic");
    // The path is split at slashes before it is decoded, so "a%2Fb" is one segment and becomes
    // "a/b". Decoding first would give three segments, which match nothing.
    EXPECT_EQ(table().match("/topics/a%2Fb")->topicUid, "a/b");
    EXPECT_EQ(table().match("/settings/backup-analyze?path=%2Ftmp%2Fa%20b.vbk")->backupPath, "/tmp/a b.vbk");
    EXPECT_FALSE(table().match("/settings/backup-analyze")->backupPath.has_value());
    EXPECT_EQ(AppRoutes::entryView(42), "/entry?id=42");
    EXPECT_EQ(table().match(AppRoutes::entryView(42))->entryId, 42);
    EXPECT_EQ(AppRoutes::topicDetail("a b"), "/topics/a%20b");
    // A synced uid holding "/" or "?" still opens its own detail screen.
    for (const QString& uid : {QStringLiteral("a/b"), QStringLiteral("x?id=5"), QStringLiteral("50%#")}) {
        const auto m = table().match(AppRoutes::topicDetail(uid));
        ASSERT_TRUE(m.has_value()) << uid.toStdString();
        EXPECT_EQ(m->name, "topicDetail");
        EXPECT_EQ(m->topicUid, uid);
    }
}

TEST(RouteTable, BackupAnalysisPathSurvivesTheLocation) {
    EXPECT_EQ(AppRoutes::backupAnalyze(), "/settings/backup-analyze");
    // An empty path counts as no path, so no bare "?path=" is added.
    EXPECT_EQ(AppRoutes::backupAnalyze(QString()), "/settings/backup-analyze");
    // The slashes become %2F and the space %20, so the whole path travels as one query value.
    EXPECT_EQ(AppRoutes::backupAnalyze("/tmp/a b.tarvo"), "/settings/backup-analyze?path=%2Ftmp%2Fa%20b.tarvo");
    // Characters that would end, split or change a query value.
    for (const QString& path : {QStringLiteral("/home/u/Backups & more/x+y #2.tarvo"),
                                QStringLiteral("/tmp/100%?a=b;c.tarvo"), QStringLiteral("/tmp/Müller/ä.tarvo")}) {
        const auto m = table().match(AppRoutes::backupAnalyze(path));
        ASSERT_TRUE(m.has_value()) << path.toStdString();
        EXPECT_EQ(m->name, "settingsBackupAnalyze");
        EXPECT_EQ(m->backupPath, path);
    }
}

} // namespace
} // namespace velkaris
