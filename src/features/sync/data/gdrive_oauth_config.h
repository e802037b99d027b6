#pragma once

// The Google OAuth client identifiers of the packaged configuration
// "assets/config/gdrive_oauth.json" (GoogleOAuthClient::sourcePath):
// "WEB_CLIENT_ID" (else "client_id" inside "web"), "IOS_CLIENT_ID" and
// "MACOS_CLIENT_ID", each trimmed; a value that is no text counts as empty.
// "DRIVE_API_ROOT" names the root of Google's API (Google's own by default).
//
// The file is read once per process, on the first call of
// initGDriveOAuthConfig; a failed read is not retried.

#include <QString>
#include <QUrl>

#include <optional>

namespace velkaris {

class GDriveOAuthConfig {
public:
    GDriveOAuthConfig(QString webClientId, QString iosClientId, QString macosClientId,
                      QUrl driveApiRoot = QUrl(QString::fromLatin1(kDefaultApiRoot)));

    static constexpr auto kDefaultApiRoot = "https://www.googleapis.com/";

    const QString& webClientId() const { return m_web; }
    const QString& iosClientId() const { return m_ios; }
    const QString& macosClientId() const { return m_macos; }
    const QUrl& driveApiRoot() const { return m_apiRoot; }

    bool isConfigured() const { return !m_web.isEmpty() || !m_ios.isEmpty() || !m_macos.isEmpty(); }
    // The iOS client id, else the macOS one, else empty.
    QString appleClientId() const { return !m_ios.isEmpty() ? m_ios : m_macos; }

    // Reads the identifiers from JSON text as the packaged file holds them;
    // whatever was read before a failure stays. None when all are empty.
    static std::optional<GDriveOAuthConfig> fromJson(const QByteArray& json);
    // The Drive API root named by the JSON text, or Google's.
    static QUrl apiRootFromJson(const QByteArray& json);

private:
    QString m_web, m_ios, m_macos;
    QUrl m_apiRoot;
};

// The configuration of this process (read on the first call); none when no
// identifier is configured.
std::optional<GDriveOAuthConfig> initGDriveOAuthConfig();
// The Drive API root of the same file (Google's when it names none).
QUrl initGDriveApiRoot();

} // namespace velkaris
