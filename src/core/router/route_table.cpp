/*
 * Resolves a location string to a route and its typed parameters. match cuts off the query, splits
 * and decodes the path and has find walk the table in order; a redirect starts another pass with
 * its target, and any other hit fills a RouteMatch. Matching reads the table but never changes it,
 * so the same location and extra give the same result.
 */
#include "core/router/route_table.h"

#include <QUrl>
#include <QUrlQuery>

namespace velkaris {

namespace {

// Empty segments are dropped: "/" gives an empty list, and "/topics/" resolves like "/topics".
QStringList segmentsOf(const QString& path) {
    QStringList out;
    for (const QString& s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) out << s;
    return out;
}

// A missing key gives nullopt, while a key with no value, as in "?id=", gives an empty string.
std::optional<QString> queryValue(const std::map<QString, QString>& query, const char* key) {
    auto it = query.find(QString::fromLatin1(key));
    if (it == query.end()) return std::nullopt;
    return it->second;
}

} // namespace

// Built on the first call and kept until the process ends. AppRouter stores a reference to its
// table and uses this one by default, so it has to outlive the router.
const RouteTable& RouteTable::standard() {
    static const RouteTable table({
        {QStringLiteral("/"), QStringLiteral("home")},
        {QStringLiteral("/capture"), QStringLiteral("capture")},
        {QStringLiteral("/entry"), QStringLiteral("entry")},
        {QStringLiteral("/search"), QStringLiteral("search")},
        {QStringLiteral("/mindmap"), QStringLiteral("mindmap")},
        {QStringLiteral("/todo"), QStringLiteral("todo")},
        {QStringLiteral("/birthdays"), QStringLiteral("birthdays")},
        {QStringLiteral("/trash"), QStringLiteral("trash")},
        {QStringLiteral("/topics"), QStringLiteral("topics")},
        {QStringLiteral("/topics/:uid"), QStringLiteral("topicDetail")},
        {QStringLiteral("/settings"), QStringLiteral("settings")},
        {QStringLiteral("/settings/language"), QStringLiteral("settingsLanguage")},
        {QStringLiteral("/settings/word-cloud-colors"), QStringLiteral("settingsWordCloudColors")},
        {QStringLiteral("/settings/graph-views"), QStringLiteral("settingsGraphViews")},
        {QStringLiteral("/settings/backup"), QStringLiteral("settingsBackup")},
        {QStringLiteral("/settings/backup-analyze"), QStringLiteral("settingsBackupAnalyze"), true},
        {QStringLiteral("/settings/backup-export"), QStringLiteral("settingsBackupExport"), false,
         QStringLiteral("/settings/backup")},
        {QStringLiteral("/settings/backup-import"), QStringLiteral("settingsBackupImport"), false,
         QStringLiteral("/settings/backup")},
        {QStringLiteral("/settings/sync"), QStringLiteral("settingsSync")},
        {QStringLiteral("/settings/sync/scan"), QStringLiteral("settingsSyncScan")},
        {QStringLiteral("/settings/about"), QStringLiteral("settingsAbout")},
        {QStringLiteral("/settings/help"), QStringLiteral("settingsHelp")},
        {QStringLiteral("/settings/privacy"), QStringLiteral("settingsPrivacy")},
        {QStringLiteral("/settings/identity"), QStringLiteral("settingsIdentity")},
        {QStringLiteral("/settings/identity/wallet-scan"), QStringLiteral("settingsIdentityWalletScan")},
        {QStringLiteral("/settings/identity/wallet-link"), QStringLiteral("settingsIdentityWalletLink")},
        {QStringLiteral("/settings/proof-monitoring"), QStringLiteral("settingsProofMonitoring")},
        {QStringLiteral("/settings/email"), QStringLiteral("settingsEmail")},
        {QStringLiteral("/settings/maintenance"), QStringLiteral("settingsMaintenance")},
        {QStringLiteral("/email/inbox"), QStringLiteral("emailInbox")},
        {QStringLiteral("/proof/verify"), QStringLiteral("proofVerify")},
        {QStringLiteral("/dev/log"), QStringLiteral("devLog"), true},
    });
    return table;
}

// The whole text must be a base-10 number that fits 64 bits: "12" gives 12, while "", "4.5",
// "0x1F" and a number out of range give nullopt.
std::optional<std::int64_t> RouteTable::parseInteger(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return std::int64_t(value);
}

// The first route in table order wins, and segment counts must be equal. Literal segments compare
// case-sensitively. "/topics/ab" fits "/topics/:uid" and sets uid to "ab"; params stays untouched
// when nothing matches.
const RouteDefinition* RouteTable::find(const QStringList& segments, std::map<QString, QString>& params) const {
    for (const auto& route : m_routes) {
        const QStringList pattern = segmentsOf(route.path);
        if (pattern.size() != segments.size()) continue;
        // Collected afresh for each route, so values captured by a pattern that fails at a later
        // segment do not reach params.
        std::map<QString, QString> found;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':'))) {
                found[pattern[i].mid(1)] = segments[i];
            } else {
                matches = pattern[i] == segments[i];
            }
        }
        if (matches) {
            params = std::move(found);
            return &route;
        }
    }
    return nullptr;
}

std::optional<RouteMatch> RouteTable::match(const QString& location, const std::any& extra) const {
    QString current = location;
    // With a limit of 5 the body runs at most six times: once for the given location and once for
    // each redirect. "/settings/backup-export" takes two passes and ends at "/settings/backup".
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        const qsizetype q = current.indexOf(QLatin1Char('?'));
        const QString path = q < 0 ? current : current.left(q);
        QString queryText = q < 0 ? QString() : current.mid(q + 1);
        // In a query a '+' stands for a blank, as browsers write forms.
        queryText.replace(QLatin1Char('+'), QStringLiteral("%20"));
        if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;

        QStringList segments;
        for (const QString& s : segmentsOf(path)) {
            // Decoding comes after splitting, so an encoded slash stays inside its segment:
            // "/topics/a%2Fb" gives "topics" and "a/b". Decoded first, it would be three segments
            // and match no topic.
            segments << QUrl::fromPercentEncoding(s.toUtf8());
        }
        std::map<QString, QString> params;
        const RouteDefinition* route = find(segments, params);
        if (!route) return std::nullopt;
        if (!route->redirectTo.isEmpty()) {
            // The target replaces the whole location, so the query and path parameters of the
            // redirecting route are dropped.
            current = route->redirectTo;
            continue;
        }

        RouteMatch m;
        m.name = route->name;
        m.pattern = route->path;
        m.location = current;
        m.developerGated = route->developerGated;
        m.pathParameters = std::move(params);
        // The first occurrence of a repeated key wins.
        for (const auto& [key, value] : QUrlQuery(queryText).queryItems(QUrl::FullyDecoded)) {
            m.queryParameters.emplace(key, value);
        }

        // The typed fields are chosen by route name, so a name changed in the table must be
        // changed here too; otherwise the fields silently keep their defaults.
        if (m.name == QLatin1String("capture")) {
            m.captureEntryId = parseInteger(queryValue(m.queryParameters, "id"));
            // The pointer form of any_cast gives null for an empty extra or one of another type,
            // so captureArgs then keeps its defaults and nothing is thrown.
            if (const auto* args = std::any_cast<CaptureArgs>(&extra)) m.captureArgs = *args;
            // From here on both optionals hold a value for a capture match, with or without
            // arguments handed over.
            if (!m.captureArgs.sharedFiles) m.captureArgs.sharedFiles.emplace();
            if (!m.captureArgs.skipLinkEnrichment) m.captureArgs.skipLinkEnrichment = false;
        } else if (m.name == QLatin1String("entry")) {
            // "/entry?id=4" gives 4; "/entry" and "/entry?id=x" both give -1.
            m.entryId = parseInteger(queryValue(m.queryParameters, "id")).value_or(-1);
        } else if (m.name == QLatin1String("topicDetail")) {
            auto it = m.pathParameters.find(QStringLiteral("uid"));
            m.topicUid = it == m.pathParameters.end() ? QString() : it->second;
        } else if (m.name == QLatin1String("settingsBackupAnalyze")) {
            m.backupPath = queryValue(m.queryParameters, "path");
        } else if (m.name == QLatin1String("settingsIdentityWalletLink")) {
            m.chainId = parseInteger(queryValue(m.queryParameters, "chainId")).value_or(kDefaultChainId);
        }
        return m;
    }
    // Reached only when every pass ended in a redirect.
    return std::nullopt;
}

} // namespace velkaris
