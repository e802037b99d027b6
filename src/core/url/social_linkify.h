#pragma once

// Rewrites markdown before it is rendered so that social-network handles
// ("gh:name", "@telegram_name") and bare profile addresses ("github.com/name")
// become markdown links. Code spans, fenced code and existing links are left
// as they are.

#include <QRegularExpression>
#include <QString>

namespace velkaris {

class SocialLinkify {
public:
    // "<platform key>:" with an optional "@", then the handle (group 2).
    static const QRegularExpression& platformPrefixPattern();
    // "@" and a handle of 5 to 32 characters (group 1), not after a letter,
    // digit, "_", "/" or "." (so mail addresses are not taken).
    static const QRegularExpression& telegramHandlePattern();
    // A profile address without scheme on one of the platforms' web hosts.
    static const QRegularExpression& schemelessProfilePattern();

    static QString apply(const QString& markdown);

    // "https://t.me/<handle>"; a leading "@" is dropped.
    static QString telegramUrlForHandle(const QString& handle);

    // The profile address of `handle` on the platform named by `key` (any
    // letter case); empty for an unknown key.
    static QString profileUrl(const QString& key, const QString& handle);
};

} // namespace velkaris
