#include "features/settings/domain/endpoint_masking.h"

#include "core/debug/secret_redaction.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace velkaris {

namespace endpoint_masking_impl {

const QString kEllipsis = QStringLiteral("\u2026");

// Long runs of letters and digits in a path are how providers put API keys
// into URLs; 16 characters are more than any ordinary path word or version.
constexpr int kKeyLikeSegmentLength = 16;

bool isKeyLike(const QString& segment) {
    if (segment.size() < kKeyLikeSegmentLength) return false;
    for (const QChar c : segment) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!alnum) return false;
    }
    return true;
}

QString maskedPath(const QString& path) {
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& s : segments) {
        if (isKeyLike(s)) s = s.left(4) + kEllipsis + s.right(4);
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace endpoint_masking_impl

QString maskRpcUrl(const QString& url) {
    using namespace endpoint_masking_impl;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return redactSecrets(url);
    // The redaction runs over what is shown of the address itself; the
    // query's values are gone already, and its names are no secret (the
    // redaction would take "apikey=…" for a key).
    QString out = redactSecrets(parsed.scheme() + QStringLiteral("://") + parsed.host(QUrl::FullyEncoded) +
                                maskedPath(parsed.path(QUrl::FullyEncoded)));
    // Parameter names in the order they first appear; a repeated name is
    // listed once.
    QStringList names;
    if (parsed.hasQuery()) {
        for (const auto& item : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
            if (!names.contains(item.first)) names << item.first;
        }
    }
    if (!names.isEmpty()) {
        QStringList parts;
        for (const QString& name : names) parts << name + QLatin1Char('=') + kEllipsis;
        out += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    }
    return out;
}

std::optional<QString> maskWitnessKeys(const std::optional<QString>& keys) {
    using namespace endpoint_masking_impl;
    if (!keys || keys->trimmed().isEmpty()) return keys;
    QStringList parts;
    for (const QString& raw : keys->split(QLatin1Char(','))) {
        const QString key = raw.trimmed();
        if (key.isEmpty()) {
            parts << QString();
        } else if (key.size() < 9) {
            parts << kEllipsis;
        } else {
            parts << key.left(4) + kEllipsis + key.right(4);
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace velkaris
