/*
 * Turns the OAuth configuration into a GoogleOAuthClient: sourcePath names the file, read loads it
 * and fromJson parses it. An unreadable or malformed file yields the default endpoints and empty
 * identifiers, so callers find out through isConfigured() and not through an error.
 */
#include "platform/google_oauth_client.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace google_oauth_client_detail {

// A missing key, a value that is not a string and a blank string all give an empty result, which
// pick treats as absent.
QString trimmedText(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace google_oauth_client_detail

QString GoogleOAuthClient::sourcePath() {
    const QString overridden = qEnvironmentVariable(kOverrideVariable);
    // A variable that is set but empty counts as not set.
    return overridden.isEmpty() ? QString::fromLatin1(kPackagedFile) : overridden;
}

GoogleOAuthClient GoogleOAuthClient::fromJson(const QByteArray& text) {
    using google_oauth_client_detail::trimmedText;
    GoogleOAuthClient client;
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded value
    // instead.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return client;
    nlohmann::ordered_json installed = nlohmann::ordered_json::object();
    if (const auto it = json.find("installed"); it != json.end() && it->is_object())
        installed = *it;
    // The top-level key wins. If "DESKTOP_CLIENT_ID" is "  ", it trims to nothing and "client_id"
    // inside "installed" is used.
    const auto pick = [&](const char* key, const char* installedKey) {
        const QString value = trimmedText(json, key);
        return value.isEmpty() ? trimmedText(installed, installedKey) : value;
    };
    client.clientId = pick("DESKTOP_CLIENT_ID", "client_id");
    client.clientSecret = pick("DESKTOP_CLIENT_SECRET", "client_secret");
    if (const QString auth = pick("AUTH_URI", "auth_uri"); !auth.isEmpty())
        client.authorizationUrl = QUrl(auth);
    if (const QString token = pick("TOKEN_URI", "token_uri"); !token.isEmpty())
        client.tokenUrl = QUrl(token);
    return client;
}

GoogleOAuthClient GoogleOAuthClient::read(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromJson(file.readAll());
}

} // namespace velkaris
