/*
 * Sorts a sign-in failure by searching its text for known fragments. Each check passes its own
 * marker list to one shared case-insensitive search, and a single hit is enough.
 */
#include "features/sync/data/gdrive_setup_errors.h"

#include <QString>
#include <QStringList>

namespace velkaris {

namespace gdrive_setup_errors_detail {

// Only the text is lower-cased, so markers must be written in lower case: "GIDClientID" in a
// message matches "gidclientid". Empty text matches none of the markers used here.
bool containsAny(const QString& text, const QStringList& markers) {
    const QString lower = text.toLower();
    for (const QString& marker : markers)
        if (lower.contains(marker))
            return true;
    return false;
}

QString textOf(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace gdrive_setup_errors_detail

namespace gsed = gdrive_setup_errors_detail;

bool GDriveSetupErrors::isClientSecretError(const std::exception& error) {
    return gsed::containsAny(gsed::textOf(error), {QStringLiteral("client_secret is missing")});
}

bool GDriveSetupErrors::isAppleSetupError(const std::exception& error) {
    return gsed::containsAny(gsed::textOf(error),
                             {QStringLiteral("gidclientid"), QStringLiteral("no active configuration")});
}

// Searches description() instead of what(), which is why it needs the concrete exception type.
bool GDriveSetupErrors::isConsoleSetupError(const GoogleSignInException& error) {
    return gsed::containsAny(error.description(), {QStringLiteral("developer console"), QStringLiteral("28444"),
                                                   QStringLiteral("developer_error")});
}

bool GDriveSetupErrors::isKeychainError(const std::exception& error) {
    // Both spellings are needed, as neither contains the other.
    return gsed::containsAny(gsed::textOf(error), {QStringLiteral("keychain error"), QStringLiteral("keychainerror")});
}

} // namespace velkaris
