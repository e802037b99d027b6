#pragma once

// Recognises typical set-up failures of Google sign-in in a failure's text,
// lower-cased, so that the sync screen can show the help that fits.

#include "platform/google_sign_in_exception.h"

#include <exception>

namespace velkaris {

class GDriveSetupErrors {
public:
    // "client_secret is missing"
    static bool isClientSecretError(const std::exception& error);
    // "gidclientid", "no active configuration"
    static bool isAppleSetupError(const std::exception& error);
    // In the sign-in failure's description: "developer console", "28444",
    // "developer_error"; false without a description.
    static bool isConsoleSetupError(const GoogleSignInException& error);
    // "keychain error", "keychainerror"
    static bool isKeychainError(const std::exception& error);
};

inline bool isGDriveClientSecretError(const std::exception& e) { return GDriveSetupErrors::isClientSecretError(e); }
inline bool isGDriveAppleSetupError(const std::exception& e) { return GDriveSetupErrors::isAppleSetupError(e); }
inline bool isGDriveConsoleSetupError(const GoogleSignInException& e) { return GDriveSetupErrors::isConsoleSetupError(e); }
inline bool isGDriveKeychainError(const std::exception& e) { return GDriveSetupErrors::isKeychainError(e); }

} // namespace velkaris
