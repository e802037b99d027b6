#pragma once

// The OAuth client a desktop build signs in to Google with, read from the
// packaged configuration "assets/config/gdrive_oauth.json" (or the file that
// the environment variable VELKARIS_GDRIVE_OAUTH_CONFIG names):
// "DESKTOP_CLIENT_ID" and "DESKTOP_CLIENT_SECRET", else "client_id" and
// "client_secret" inside an object "installed" (the form Google's console
// hands out for desktop clients); the endpoints "AUTH_URI" and "TOKEN_URI"
// (or "auth_uri" and "token_uri" inside "installed") default to Google's.
// The packaged file holds no identifiers: they are deployment values.

#include <QString>
#include <QUrl>

namespace velkaris {

struct GoogleOAuthClient {
    static constexpr auto kPackagedFile = ":/assets/config/gdrive_oauth.json";
    static constexpr auto kOverrideVariable = "VELKARIS_GDRIVE_OAUTH_CONFIG";

    QString clientId;
    QString clientSecret;
    QUrl authorizationUrl{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
    QUrl tokenUrl{QStringLiteral("https://oauth2.googleapis.com/token")};

    bool isConfigured() const { return !clientId.isEmpty(); }

    // The file the configuration is read from.
    static QString sourcePath();
    // Reads a configuration file; a missing or malformed one gives the
    // defaults without a client. Never throws.
    static GoogleOAuthClient read(const QString& filePath);
    static GoogleOAuthClient fromJson(const QByteArray& json);
};

} // namespace velkaris
