#pragma once

// The settings and bookkeeping of e-mail import, read from the preference
// store on every call (nothing is cached): the two switches, the IMAP account
// without its password, the sender whitelist, the ids of handled messages and
// the time of the last good check. The queue of e-mails waiting for approval
// has a store of its own (PendingEmailStore).
// A stored value of the wrong kind, or one that does not parse, reads as its
// empty default; the next write of the key replaces it.

#include "core/di/provider_container.h"
#include "core/settings/preference_store.h"
#include "features/email/domain/imap_account.h"
#include "features/email/domain/imap_processed_uids.h"
#include "shared/utils/instant.h"
#include "shared/utils/ordered_string_set.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velkaris {

class EmailPreferences {
public:
    static inline const QString kEnabled = QStringLiteral("email_import_enabled");
    static inline const QString kAutoImport = QStringLiteral("email_auto_import");
    static inline const QString kImapHost = QStringLiteral("email_imap_host");
    static inline const QString kImapPort = QStringLiteral("email_imap_port");
    static inline const QString kImapUseSsl = QStringLiteral("email_imap_use_ssl");
    static inline const QString kImapUsername = QStringLiteral("email_imap_username");
    static inline const QString kWhitelist = QStringLiteral("email_whitelist");
    static inline const QString kProcessedIds = QStringLiteral("email_processed_message_ids");
    static inline const QString kLastSync = QStringLiteral("email_last_sync");
    // The account the stored password was saved for; absent while the
    // account has not changed since the password was saved.
    static inline const QString kPasswordAccount = QStringLiteral("email_imap_password_account");
    // The account whose user agreed to log in without encryption where the
    // server offers none; absent when nobody agreed.
    static inline const QString kPlaintextLoginAccount = QStringLiteral("email_imap_plaintext_login_account");
    // The unseen messages the last check found processed, by UID, with the
    // account and UIDVALIDITY they hold for ("_v1": a versioned JSON value).
    static inline const QString kProcessedUids = QStringLiteral("email_imap_processed_uids_v1");

    static constexpr int kDefaultPort = 993;

    explicit EmailPreferences(std::shared_ptr<PreferenceStore> store);

    bool enabled() const;
    bool autoImport() const;
    QString imapHost() const; // as stored; callers trim
    int imapPort() const;
    bool imapUseSsl() const;
    QString imapUsername() const; // as stored; callers trim
    // Lower-cased addresses in their order, duplicates kept.
    QStringList whitelist() const;
    // Host, user name and at least one whitelist entry; the password is not
    // part of it.
    bool isConfigured() const;
    // Host and user name trimmed, as a check uses them.
    ImapAccount imapAccount() const;
    // Whether the stored password may be sent to `account`: only to the
    // account it was saved for.
    bool passwordBelongsTo(const ImapAccount& account) const;
    // Whether the user agreed to send the password unencrypted to `account`
    // when its server offers no encryption.
    bool plaintextLoginAllowedFor(const ImapAccount& account) const;
    OrderedStringSet processedMessageIds() const;
    // Empty for another account or a value that does not read.
    ImapProcessedUids processedUidsFor(const ImapAccount& account) const;
    std::optional<Instant> lastSync() const;

    // The setters store the value unchanged (no trimming).
    void setEnabled(bool enabled);
    void setAutoImport(bool autoImport);
    void setImapHost(const QString& host);
    void setImapPort(int port);
    void setImapUseSsl(bool useSsl);
    void setImapUsername(const QString& username);
    // The text exactly as typed; it is parsed on every read.
    void setWhitelistText(const QString& text);
    void setProcessedMessageIds(const OrderedStringSet& ids);
    void setLastSync(Instant time);
    void setPasswordAccount(const ImapAccount& account);
    // Before the account changes without a new password: the stored password
    // stays with the account it was saved for.
    void keepPasswordWithStoredAccount();
    void setPlaintextLoginAllowed(const ImapAccount& account, bool allowed);
    void setProcessedUids(const ImapAccount& account, const ImapProcessedUids& uids);

    // The whitelist rule: split at runs of line feeds, commas and semicolons,
    // trim, lower-case, keep the parts that hold "@".
    static QStringList parseWhitelist(const QString& text);

    const std::shared_ptr<PreferenceStore>& store() const { return m_store; }

private:
    std::shared_ptr<PreferenceStore> m_store;
};

inline const Provider<EmailPreferences> emailPreferencesProvider{
    "emailPreferencesProvider",
    [](Ref& ref) { return std::make_shared<EmailPreferences>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
