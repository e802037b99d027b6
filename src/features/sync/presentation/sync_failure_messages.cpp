// Included by its plain name so that the translation scanner sees the class.
#include "sync_failure_messages.h"

#include "core/backup/tarvo_format_exception.h"
#include "core/network/network_failure.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/domain/sync_exception.h"

#include <stdexcept>

namespace velkaris {

QString SyncFailureMessages::wrongPassword() {
    return tr("Wrong password or corrupted sync file.");
}
QString SyncFailureMessages::noFolder() {
    return tr("Choose a sync folder first.");
}
QString SyncFailureMessages::noGDrive() {
    return tr("Connect Google Drive first.");
}
QString SyncFailureMessages::noICloud() {
    return tr("Connect iCloud first.");
}
QString SyncFailureMessages::noSource() {
    return tr("Configure a sync folder, connect Google Drive, or connect iCloud first.");
}
QString SyncFailureMessages::gdriveUnreachable() {
    return tr("Google Drive is unreachable (DNS/network). Check Wi‑Fi, VPN, and Private DNS, then try again.");
}
QString SyncFailureMessages::gdriveSignInExpired() {
    return tr("Google sign-in expired. Tap Connect to sign in again.");
}
QString SyncFailureMessages::gdriveNotConfigured() {
    return tr("Google Drive sync is not configured in this build.");
}
QString SyncFailureMessages::icloudUnavailable() {
    return tr("iCloud is unavailable. Sign in to iCloud in Settings and enable iCloud Drive.");
}

// The prefix is translated by itself and the argument follows unchanged, so a code without its own
// message can still be recognised in the notice: "no_gdrive" gives "Error: no_gdrive".
QString SyncFailureMessages::errorWith(const QString& codeOrText) {
    return tr("Error: ") + codeOrText;
}

// Rethrows the failure to find out its type. The pointer must not be null, because
// std::rethrow_exception requires a real exception; of the functions here that take one, only
// isPasswordFailure checks for it.
QString SyncFailureMessages::textOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncException& e) {
        return e.code();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// The sync screen asks this before it stores a password after a failed run. A null pointer,
// meaning no failure, gives false. Both a TarvoFormatException and the code "invalid_format"
// count, the same two cases that the message functions answer with wrongPassword().
bool SyncFailureMessages::isPasswordFailure(std::exception_ptr failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoFormatException&) {
        return true;
    } catch (const SyncException& e) {
        return e.code() == QLatin1String("invalid_format");
    } catch (...) {
        return false;
    }
}

// Sorts by type first, then by code. An empty result means the user cancelled and no notice is
// due; "cancelled" and "invalid_format" are handled before the switch because they mean the same
// for each medium.
std::optional<QString> SyncFailureMessages::cloudSync(Medium medium, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoFormatException&) {
        return wrongPassword();
    } catch (const SyncException& e) {
        const QString& code = e.code();
        if (code == QLatin1String("cancelled"))
            return std::nullopt;
        if (code == QLatin1String("invalid_format"))
            return wrongPassword();
        // Each medium explains its own codes; the others' appear as codes.
        switch (medium) {
        // A code that belongs to another medium falls through to errorWith: "no_gdrive" during a
        // folder run reads "Error: no_gdrive" and not the request to connect Drive.
        case Medium::folder:
            if (code == QLatin1String("no_folder"))
                return noFolder();
            break;
        case Medium::gdrive:
            if (code == QLatin1String("no_gdrive"))
                return noGDrive();
            if (code == QLatin1String("network_unavailable"))
                return gdriveUnreachable();
            break;
        case Medium::icloud:
            if (code == QLatin1String("no_icloud"))
                return noICloud();
            if (code == QLatin1String("icloud_unavailable"))
                return icloudUnavailable();
            if (code == QLatin1String("icloud_setup_failed"))
                return tr("Could not prepare iCloud sync storage. Check that the iCloud container is enabled in "
                          "Xcode and try again.");
            if (code == QLatin1String("icloud_file_pending"))
                return tr("iCloud is still downloading sync files on this device. Wait a moment and try again.");
            break;
        }
        return errorWith(code);
    } catch (const GDriveAuthException& e) {
        // Outside a Drive run the exception's own text is shown; within one its code decides, and
        // "not_signed_in" reads the same as a missing account.
        if (medium != Medium::gdrive)
            return errorWith(QString::fromUtf8(e.what()));
        if (e.code() == QLatin1String("not_signed_in"))
            return noGDrive();
        return errorWith(e.code());
    } catch (...) {
        // Inside the handler std::current_exception() is the failure just caught, so it can be
        // handed to helpers that take a pointer. A network failure gets the Drive message for
        // Drive alone; the other media show its text.
        if (medium == Medium::gdrive && isNetworkFailure(std::current_exception()))
            return gdriveUnreachable();
        return errorWith(textOf(std::current_exception()));
    }
}

// A restore reads from several sources, so there is no medium to choose by. Unlike cloudSync it
// returns a text for each failure, with no silent case.
QString SyncFailureMessages::restore(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoFormatException&) {
        return wrongPassword();
    } catch (const SyncException& e) {
        if (e.code() == QLatin1String("no_sync_source"))
            return noSource();
        if (e.code() == QLatin1String("invalid_format"))
            return wrongPassword();
        return errorWith(e.code());
    } catch (...) {
        return errorWith(textOf(std::current_exception()));
    }
}

// Two set-up codes have their own message here. Other codes and other exception types end in
// errorWith.
QString SyncFailureMessages::connectICloud(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncException& e) {
        if (e.code() == QLatin1String("icloud_unavailable"))
            return icloudUnavailable();
        if (e.code() == QLatin1String("icloud_setup_failed"))
            return tr("Could not prepare iCloud sync storage. Check that the iCloud container is enabled in "
                      "Xcode and try again.");
        return errorWith(e.code());
    } catch (...) {
        return errorWith(textOf(std::current_exception()));
    }
}

// Codes are compared exactly. lanSession filters out the "cancelled" of a LanSyncException before
// it calls this, so that text appears for a LanSocketException with the same code or for a direct
// caller.
QString SyncFailureMessages::lanErrorMessage(const QString& code) {
    if (code == QLatin1String("pairing_failed"))
        return tr("Pairing failed. Generate a new QR code and try again.");
    if (code == QLatin1String("session_expired"))
        return tr("QR code expired. Generate a new one.");
    if (code == QLatin1String("connect_timeout"))
        return tr("Could not reach the other device (timeout). Same Wi‑Fi network?");
    if (code == QLatin1String("connect_failed"))
        return tr("Could not connect to the other device. Check Wi‑Fi and firewall.");
    if (code == QLatin1String("closed"))
        return tr("Connection lost during sync. Stay on this screen and try again.");
    if (code == QLatin1String("cancelled"))
        return tr("Sync cancelled.");
    return errorWith(code);
}

// Looks for known phrases within the text of a std::logic_error, so "Bad state: No element"
// matches the third one. An exception of another kind gets "Error: " even when its text contains
// such a phrase.
QString SyncFailureMessages::lanUnexpectedError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::logic_error& e) {
        // A session torn down from both ends at once can leave such traces
        // behind after its files were exchanged.
        const QString text = QString::fromUtf8(e.what());
        for (const char* trace : {"Future already completed", "used after being disposed", "No element"})
            if (text.contains(QLatin1String(trace)))
                return tr("Sync finished with a minor error. Check that all entries arrived, then sync again if "
                          "needed.");
        return errorWith(text);
    } catch (...) {
        return errorWith(textOf(std::current_exception()));
    }
}

// The two Wi-Fi exception types carry codes for lanErrorMessage, and only the "cancelled" of a
// LanSyncException stays silent.
std::optional<QString> SyncFailureMessages::lanSession(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LanSyncException& e) {
        if (e.code() == QLatin1String("cancelled"))
            return std::nullopt;
        return lanErrorMessage(e.code());
    } catch (const LanSocketException& e) {
        return lanErrorMessage(e.code());
    } catch (const TarvoFormatException&) {
        return wrongPassword();
    } catch (const SyncException& e) {
        if (e.code() == QLatin1String("invalid_format"))
            return wrongPassword();
        return errorWith(e.code());
    } catch (...) {
        // The failure is rethrown once more in there, which tells a std::logic_error from the
        // rest.
        return lanUnexpectedError(std::current_exception());
    }
}

} // namespace velkaris
