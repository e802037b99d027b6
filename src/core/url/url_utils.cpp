/*
 * Cuts http and https addresses out of free text in two steps: a broad pattern takes everything up
 * to a blank or delimiter, then a loop gives back the brackets and punctuation at the end. Both
 * searches share that path; the test for a text that is nothing but an address stands apart. Only
 * constant strings and the compiled pattern outlive a call.
 */
#include "core/url/url_utils.h"

namespace velkaris {

const QString& UrlUtils::whitespaceClassBody() {
    static const QString body = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return body;
}

const QRegularExpression& UrlUtils::urlPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("https?://[^%1<>\"{}|\\\\^`\\[\\]]+").arg(whitespaceClassBody()),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString UrlUtils::withoutUnbalancedClosers(const QString& match) {
    qsizetype open = match.count(QLatin1Char('('));
    qsizetype close = match.count(QLatin1Char(')'));
    qsizetype end = match.size();
    while (close > open && end > 0 && match.at(end - 1) == QLatin1Char(')')) {
        --end;
        --close;
    }
    return match.left(end);
}

QString UrlUtils::withoutTrailingPunctuation(const QString& match) {
    static const QString sentence = QStringLiteral(".,:;!?'*_~");
    QString url = match;
    // Brackets and punctuation can alternate, so each removal starts both tests again: "page.)."
    // loses the full stop, then the bracket, then the inner full stop, leaving "page". Each turn
    // shortens the text, so the loop ends.
    for (;;) {
        const QString closed = withoutUnbalancedClosers(url);
        if (closed.size() < url.size()) {
            url = closed;
            continue;
        }
        if (!url.isEmpty() && sentence.contains(url.back())) {
            url.chop(1);
            continue;
        }
        return url;
    }
}

std::optional<QString> UrlUtils::findFirstUrl(const QString& text) {
    const QRegularExpressionMatch match = urlPattern().match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QString url = withoutTrailingPunctuation(match.captured(0));
    // "https://)" leaves nothing after the scheme: no address at all.
    if (url.size() <= match.captured(0).indexOf(QLatin1String("://")) + 3) return std::nullopt;
    return url;
}

std::optional<QString> UrlUtils::findUrlInTexts(const std::vector<std::optional<QString>>& texts) {
    for (const auto& text : texts) {
        if (!text || text->trimmed().isEmpty()) continue;
        if (auto url = findFirstUrl(*text)) return url;
    }
    return std::nullopt;
}

bool UrlUtils::isUrlOnlyContent(const QString& content, const QString& url) {
    const QString trimmed = content.trimmed();
    // Blank content has nothing besides the address, so the answer is true whatever `url` holds.
    if (trimmed.isEmpty()) return true;
    const QString trimmedUrl = url.trimmed();
    if (trimmed == trimmedUrl) return true;
    QStringList lines;
    for (const QString& line : trimmed.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) lines << t;
    }
    return lines.size() == 1 && lines.front() == trimmedUrl;
}

} // namespace velkaris
