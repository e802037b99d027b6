#pragma once

// Fetches the newest unseen messages of the inbox without marking them seen,
// converts them and keeps those of whitelisted senders that were not handled
// before. Every failure comes back as the result's error text, never as an
// exception.

#include "core/di/provider_container.h"
#include "features/email/data/email_fetch_result.h"
#include "features/email/data/email_formatter.h"
#include "features/email/data/imap_client.h"
#include "shared/utils/ordered_string_set.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <vector>

namespace velkaris {

// The TLS settings of IMAP connections: the system's trust store in the
// application; tests put their own certificate authority in.
inline const Provider<QSslConfiguration> emailTlsConfigurationProvider{
    "emailTlsConfigurationProvider",
    [](Ref&) { return std::make_shared<QSslConfiguration>(QSslConfiguration::defaultConfiguration()); }};

struct EmailFetchRequest {
    QString host; // trimmed by the caller
    int port = 993;
    bool useSsl = true;
    QString username; // trimmed by the caller
    QString password;
    QStringList whitelist;
    OrderedStringSet processedMessageIds;
};

class EmailImapService {
public:
    // At most this many of the newest unseen messages per fetch.
    static constexpr int kMaxMessagesPerFetch = 25;

    EmailImapService(QSslConfiguration tls, ImapLimits limits = {});

    QCoro::Task<EmailFetchResult> fetchUnseen(EmailFetchRequest request);

    // Converts every raw message (on the calling thread) and keeps those
    // that convert, are not processed and come from a whitelisted address.
    static std::vector<ConvertedEmail> filterWhitelistedMessages(const OrderedStringSet& processedMessageIds,
                                                                 const std::vector<QByteArray>& rawMessages,
                                                                 const QStringList& whitelist, Instant now);

private:
    QSslConfiguration m_tls;
    ImapLimits m_limits;
};

inline const Provider<EmailImapService> emailImapServiceProvider{
    "emailImapServiceProvider",
    [](Ref& ref) { return std::make_shared<EmailImapService>(*ref.watch(emailTlsConfigurationProvider)); }};

} // namespace velkaris
