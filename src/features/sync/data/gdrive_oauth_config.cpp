/*
 * Reads the packaged OAuth JSON once per process and derives from it the client identifiers and
 * the Drive API root. Both init functions take their text from loadedText and parse it separately,
 * so the root is available even when no identifier is configured. Parsing runs without exceptions:
 * unreadable JSON counts as holding no values.
 */
#include "features/sync/data/gdrive_oauth_config.h"

#include "platform/google_oauth_client.h"

#include <QFile>
#include <QMutex>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace gdrive_oauth_config_detail {

QString readString(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// `done` records the attempt, not its success: after a failed open the text stays empty, and later
// calls get that empty text.
struct Loaded {
    bool done = false;
    QByteArray text;
};

} // namespace gdrive_oauth_config_detail

namespace gocd = gdrive_oauth_config_detail;

GDriveOAuthConfig::GDriveOAuthConfig(QString webClientId, QString iosClientId, QString macosClientId,
                                     QUrl driveApiRoot)
    : m_web(webClientId.trimmed()), m_ios(iosClientId.trimmed()), m_macos(macosClientId.trimmed()),
      m_apiRoot(std::move(driveApiRoot)) {}

std::optional<GDriveOAuthConfig> GDriveOAuthConfig::fromJson(const QByteArray& text) {
    QString web, ios, macos;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        web = gocd::readString(json, "WEB_CLIENT_ID");
        ios = gocd::readString(json, "IOS_CLIENT_ID");
        macos = gocd::readString(json, "MACOS_CLIENT_ID");
        // The nested form is looked at only when the flat key gave nothing, so the flat key wins
        // when both are present.
        if (web.isEmpty())
            if (const auto it = json.find("web"); it != json.end() && it->is_object())
                web = gocd::readString(*it, "client_id");
    }
    GDriveOAuthConfig config(web, ios, macos, apiRootFromJson(text));
    if (!config.isConfigured())
        return std::nullopt;
    return config;
}

QUrl GDriveOAuthConfig::apiRootFromJson(const QByteArray& text) {
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    QString root = json.is_object() ? gocd::readString(json, "DRIVE_API_ROOT") : QString();
    if (root.isEmpty())
        return QUrl(QString::fromLatin1(kDefaultApiRoot));
    // Request paths are appended to the root as plain text, so it must end in a slash: a root
    // ending in "/api" becomes "/api/", ready for "drive/v3/files".
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return QUrl(root);
}

namespace gdrive_oauth_config_detail {

// The file's text, read on the first call of the process.
QByteArray loadedText() {
    static QMutex mutex;
    static Loaded loaded;
    // The lock is held until the returned copy is made, so callers on several threads share one
    // read.
    QMutexLocker lock(&mutex);
    if (!loaded.done) {
        loaded.done = true;
        QFile file(GoogleOAuthClient::sourcePath());
        if (file.open(QIODevice::ReadOnly))
            loaded.text = file.readAll();
    }
    return loaded.text;
}

} // namespace gdrive_oauth_config_detail

std::optional<GDriveOAuthConfig> initGDriveOAuthConfig() {
    return GDriveOAuthConfig::fromJson(gocd::loadedText());
}

QUrl initGDriveApiRoot() {
    return GDriveOAuthConfig::apiRootFromJson(gocd::loadedText());
}

} // namespace velkaris
