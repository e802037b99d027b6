#pragma once

// The notices of the sync screen's failures: each kind of failure of a run
// over the folder, Drive or iCloud, of the restore, of connecting iCloud and
// of a Wi-Fi session becomes its English or German message. None for a
// cancel, which ends an action silently.

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <optional>

namespace velkaris {

class SyncFailureMessages {
    Q_DECLARE_TR_FUNCTIONS(velkaris::SyncFailureMessages)
public:
    enum class Medium { folder, gdrive, icloud };

    static std::optional<QString> cloudSync(Medium medium, std::exception_ptr failure);
    static QString restore(std::exception_ptr failure);
    static QString connectICloud(std::exception_ptr failure);
    static std::optional<QString> lanSession(std::exception_ptr failure);

    // The message of a Wi-Fi failure code; "Error: " and the code for codes
    // without their own.
    static QString lanErrorMessage(const QString& code);
    // A state failure that only means the session ended untidily gets the
    // minor-error message; anything else "Error: " and its text.
    static QString lanUnexpectedError(std::exception_ptr failure);

    // Whether the run failed because the sync password did not open a file.
    static bool isPasswordFailure(std::exception_ptr failure);

    static QString errorWith(const QString& codeOrText);
    // The failure's text form: a code where it carries one, else its message.
    static QString textOf(std::exception_ptr failure);

    static QString wrongPassword();
    static QString noFolder();
    static QString noGDrive();
    static QString noICloud();
    static QString noSource();
    static QString gdriveUnreachable();
    static QString gdriveSignInExpired();
    static QString gdriveNotConfigured();
    static QString icloudUnavailable();
};

} // namespace velkaris
