#include "core/network/network_failure.h"

#include "core/network/network_exceptions.h"

#include <QStringList>

namespace velkaris {

namespace {

// Lower-case fragments of what resolvers and socket layers report when the
// peer could not be reached at all.
const QStringList& networkFailurePhrases() {
    static const QStringList phrases{
        QStringLiteral("failed host lookup"),      QStringLiteral("socketexception"),
        QStringLiteral("no address associated with hostname"), QStringLiteral("network is unreachable"),
        QStringLiteral("connection refused"),      QStringLiteral("software caused connection abort"),
        QStringLiteral("connection reset"),
    };
    return phrases;
}

} // namespace

bool hasNetworkFailurePhrase(const QString& text) noexcept {
    try {
        const QString lower = text.toLower();
        for (const QString& phrase : networkFailurePhrases()) {
            if (lower.contains(phrase)) return true;
        }
    } catch (...) {
    }
    return false;
}

bool isNetworkFailure(const std::exception& error) noexcept {
    if (dynamic_cast<const SocketException*>(&error) != nullptr) return true;
    if (const auto* client = dynamic_cast<const HttpClientException*>(&error)) {
        return hasNetworkFailurePhrase(client->message()) || hasNetworkFailurePhrase(client->toString());
    }
    return hasNetworkFailurePhrase(QString::fromUtf8(error.what()));
}

bool isNetworkFailure(std::exception_ptr error) noexcept {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isNetworkFailure(e);
    } catch (...) {
        // An object without a text form holds none of the phrases.
        return false;
    }
}

} // namespace velkaris
