/*
 * Rewrites handles and bare profile addresses in markdown into links. apply() walks the text once,
 * copies code fences and code spans unchanged and gives each plain stretch to
 * rewritePlainSegment(). That runs three passes, each over the result of the one before: bare
 * addresses, "platform:handle" prefixes, then "@handle" as Telegram names. Because later passes
 * also see links made by earlier ones, they check the position of a match before replacing it.
 */
#include "core/url/social_linkify.h"

#include "core/url/url_utils.h"

#include <functional>
#include <optional>

namespace velkaris {

namespace {

struct Platform {
    const char* host;
    const char* path;
};

// Public web hosts of the platforms and the path in front of a handle.
std::optional<Platform> platformFor(const QString& key) {
    // The keys are lower case, as the lookup lowers its argument. They have to match the
    // alternatives in platformPrefixPattern(): a key added only here is not recognised in text,
    // and one added only there yields an empty address and stays plain text.
    static const QHash<QString, Platform> table{
        {"github", {"github.com", "/"}},       {"gh", {"github.com", "/"}},
        {"gitlab", {"gitlab.com", "/"}},       {"gl", {"gitlab.com", "/"}},
        {"telegram", {"t.me", "/"}},           {"tg", {"t.me", "/"}},
        {"linkedin", {"linkedin.com", "/in/"}}, {"li", {"linkedin.com", "/in/"}},
        {"signal", {"signal.me", "/#u/"}},     {"sig", {"signal.me", "/#u/"}},
        {"x", {"x.com", "/"}},                 {"twitter", {"x.com", "/"}},
        {"instagram", {"instagram.com", "/"}}, {"ig", {"instagram.com", "/"}},
        {"tiktok", {"tiktok.com", "/@"}},      {"tt", {"tiktok.com", "/@"}},
        {"reddit", {"reddit.com", "/user/"}},  {"bsky", {"bsky.app", "/profile/"}},
        {"bluesky", {"bsky.app", "/profile/"}},
    };
    const auto it = table.constFind(key.toLower());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

// Requires 2 to 32 characters, a point and two digits, as in "someone.42". The general prefix
// pattern accepts far more, so without this rule ordinary text such as "signal:lost" would become
// a link.
bool isSignalUserName(const QString& handle) {
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{1,31}\\.\\d{2}$"));
    return rule.match(handle).hasMatch();
}

// Whether position p lies in the label of a markdown link "[label](target)".
bool insideLinkLabel(const QString& text, qsizetype p) {
    // A match right behind the bracket counts as a label even when no target follows, so
    // "[gh:octocat]" stays as written.
    if (p > 0 && text.at(p - 1) == QLatin1Char('[')) return true;
    const qsizetype open = text.lastIndexOf(QLatin1Char('['), p);
    if (open < 0 || open >= p) return false;
    const qsizetype close = text.indexOf(QStringLiteral("]("), open);
    return close > p;
}

// Whether position p lies in the target of a markdown link.
bool insideLinkTarget(const QString& text, qsizetype p) {
    const qsizetype open = text.lastIndexOf(QStringLiteral("]("), p);
    // Both characters of "](" must lie before p. In "[me](tg:someone)" p is 5, "](" is at 3 and
    // the closing parenthesis at 15, so p is inside; an unclosed target does not count.
    if (open < 0 || open > p - 2) return false;
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 2);
    return close > p;
}

// Replaces the matches of `pattern` in `text` for which `replacement` gives a
// text; the others stay as they are.
QString rewriteMatches(const QString& text, const QRegularExpression& pattern,
                       const std::function<std::optional<QString>(const QRegularExpressionMatch&)>& replacement) {
    QString out;
    // End of the input already carried over to `out`. A declined match does not move it, so its
    // text goes out unchanged with the next stretch or with the tail. Match positions refer to
    // `text`, not to the growing output.
    qsizetype copied = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<QString> replaced = replacement(match);
        if (!replaced) continue;
        out += QStringView(text).mid(copied, match.capturedStart(0) - copied);
        out += *replaced;
        copied = match.capturedEnd(0);
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString rewritePlainSegment(const QString& segment) {
    // Each callback tests positions against the exact string its pass is scanning; that is why the
    // intermediate results are kept under their own names below instead of being read from `text`,
    // which is being reassigned.
    QString text = rewriteMatches(segment, SocialLinkify::schemelessProfilePattern(),
                                  [&segment](const QRegularExpressionMatch& m) -> std::optional<QString> {
                                      if (insideLinkLabel(segment, m.capturedStart(0))) return std::nullopt;
                                      QString address = m.captured(0);
                                      if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
                                          address = address.mid(4);
                                      }
                                      return QStringLiteral("[%1](https://%2)").arg(m.captured(0), address);
                                  });

    const QString afterSchemeless = text;
    text = rewriteMatches(afterSchemeless, SocialLinkify::platformPrefixPattern(),
                          [&afterSchemeless](const QRegularExpressionMatch& m) -> std::optional<QString> {
                              const qsizetype p = m.capturedStart(0);
                              if (insideLinkLabel(afterSchemeless, p) || insideLinkTarget(afterSchemeless, p)) {
                                  return std::nullopt;
                              }
                              const QString key = m.captured(1).toLower();
                              const QString handle = m.captured(2);
                              if ((key == QStringLiteral("signal") || key == QStringLiteral("sig")) &&
                                  !isSignalUserName(handle)) {
                                  return std::nullopt;
                              }
                              const QString url = SocialLinkify::profileUrl(key, handle);
                              if (url.isEmpty()) return std::nullopt;
                              return QStringLiteral("[%1](%2)").arg(m.captured(0), url);
                          });

    const QString afterPrefixes = text;
    return rewriteMatches(afterPrefixes, SocialLinkify::telegramHandlePattern(),
                          [&afterPrefixes](const QRegularExpressionMatch& m) -> std::optional<QString> {
                              const qsizetype p = m.capturedStart(0);
                              if (insideLinkLabel(afterPrefixes, p) || insideLinkTarget(afterPrefixes, p)) {
                                  return std::nullopt;
                              }
                              return QStringLiteral("[@%1](%2)").arg(
                                  m.captured(1), SocialLinkify::telegramUrlForHandle(m.captured(1)));
                          });
}

} // namespace

const QRegularExpression& SocialLinkify::platformPrefixPattern() {
    // Group 1 is the key, group 2 the handle without its optional "@". The closing word boundary
    // leaves sentence punctuation outside: "gh:octocat." gives the handle "octocat".
    static const QRegularExpression pattern(
        QStringLiteral("\\b(github|gh|gitlab|gl|telegram|tg|linkedin|li|signal|sig|x|twitter|instagram|ig|tiktok|tt|"
                       "reddit|bsky|bluesky):@?([A-Za-z0-9][A-Za-z0-9._-]{0,63})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& SocialLinkify::telegramHandlePattern() {
    static const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9_/.])@([A-Za-z][A-Za-z0-9_]{4,31})\\b"));
    return pattern;
}

const QRegularExpression& SocialLinkify::schemelessProfilePattern() {
    // Not taken after a point either: "www.github.com/x" inside a full address
    // ("https://www.github.com/x") or a subdomain ("gist.github.com/x") is not
    // a bare profile address, and rewriting it would break the address.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9/.])(?:www\\.)?(?:"
                       "github\\.com/[A-Za-z0-9](?:[A-Za-z0-9]|-(?=[A-Za-z0-9])){0,38}"
                       "|gitlab\\.com/[A-Za-z0-9_.-]+"
                       "|(?:t\\.me|telegram\\.me)/[A-Za-z][A-Za-z0-9_]{4,31}"
                       "|linkedin\\.com/(?:in|company)/[A-Za-z0-9_-]+"
                       "|(?:x\\.com|twitter\\.com)/[A-Za-z0-9_]{1,15}"
                       "|instagram\\.com/[A-Za-z0-9._]+"
                       "|tiktok\\.com/@[A-Za-z0-9._]+"
                       "|reddit\\.com/(?:user|u)/[A-Za-z0-9_-]+"
                       "|bsky\\.app/profile/[A-Za-z0-9.-]+"
                       "|signal\\.me/#[A-Za-z0-9_/=+-]+"
                       ")(?=[%1)\\]>',.!?;:\"`]|$)")
            .arg(UrlUtils::whitespaceClassBody()),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString SocialLinkify::profileUrl(const QString& key, const QString& handle) {
    const std::optional<Platform> platform = platformFor(key);
    if (!platform) return {};
    const QString name = handle.startsWith(QLatin1Char('@')) ? handle.mid(1) : handle;
    return QStringLiteral("https://") + QLatin1String(platform->host) + QLatin1String(platform->path) + name;
}

QString SocialLinkify::telegramUrlForHandle(const QString& handle) { return profileUrl(QStringLiteral("tg"), handle); }

QString SocialLinkify::apply(const QString& markdown) {
    if (markdown.isEmpty()) return markdown;
    // A quick test first: most texts hold nothing that could become a link.
    static const QStringList markers{QStringLiteral("@"), QStringLiteral(":"), QStringLiteral(".com"),
                                     QStringLiteral("t.me"), QStringLiteral("bsky.app"), QStringLiteral("signal.me")};
    const bool candidate =
        std::any_of(markers.begin(), markers.end(), [&markdown](const QString& m) { return markdown.contains(m); });
    if (!candidate) return markdown;

    const QString fence = QStringLiteral("```");
    const QChar tick = QLatin1Char('`');
    const qsizetype n = markdown.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        // Fences are tested before single accents, because a fence starts with one too: the branch
        // below would take its first two accents for an empty code span and go on inside the
        // block.
        if (QStringView(markdown).mid(i).startsWith(fence)) {
            const qsizetype close = markdown.indexOf(fence, i + 3);
            // An unclosed fence runs to the end of the text, so nothing after it is rewritten.
            const qsizetype end = close < 0 ? n : close + 3;
            out += QStringView(markdown).mid(i, end - i);
            i = end;
            continue;
        }
        if (markdown.at(i) == tick) {
            const qsizetype close = markdown.indexOf(tick, i + 1);
            if (close >= 0) {
                out += QStringView(markdown).mid(i, close + 1 - i);
                i = close + 1;
                continue;
            }
        }
        // Plain text up to the next grave accent; a lone one is plain text.
        const qsizetype next = markdown.indexOf(tick, i + 1);
        // The search starts one past `i`, so the stretch holds at least one character and the loop
        // moves on even when `i` stands on a lone accent. In that case no further accent exists
        // and the stretch reaches the end.
        const qsizetype end = next < 0 ? n : next;
        out += rewritePlainSegment(markdown.mid(i, end - i));
        i = end;
    }
    return out;
}

} // namespace velkaris
