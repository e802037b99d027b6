#pragma once

// The settings and bookkeeping of e-mail import, read from the preference
// store on every call (nothing is cached): the two switches, the IMAP account
// without its password, the sender whitelist, the ids of handled messages, the
// queue of e-mails waiting for approval and the time of the last good check.
// A stored value of the wrong kind, or one that does not parse, reads as its
// empty default; the next write of the key replaces it.

#include "core/di/provider_container.h"
#include "core/settings/preference_store.h"
#include "features/email/domain/pending_email_import.h"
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
    static inline const QString kPendingImports = QStringLiteral("email_pending_imports");
    static inline const QString kLastSync = QStringLiteral("email_last_sync");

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
    OrderedStringSet processedMessageIds() const;
    // Each record refreshed from its raw body. A record that does not read is
    // left out on its own; the others still come back.
    std::vector<PendingEmailImport> pendingImports() const;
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
    void setPendingImports(const std::vector<PendingEmailImport>& imports);
    void setLastSync(Instant time);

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
