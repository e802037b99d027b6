#pragma once

// Fetches the newest unseen messages of the inbox without marking them seen,
// converts them and keeps those of whitelisted senders that were not handled
// before. Every failure comes back as the result's error text, never as an
// exception.
//
// Headers come first: only a message whose header names a whitelisted
// sender and a message id that is neither processed nor already queued has
// its body fetched, one body at a time, by UID, each converted before the
// next is fetched, and all of them within one budget of bytes per fetch.

#include "core/di/provider_container.h"
#include "features/email/data/email_fetch_result.h"
#include "features/email/data/email_formatter.h"
#include "features/email/data/imap_client.h"
#include "features/email/domain/imap_processed_uids.h"
#include "shared/utils/ordered_string_set.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QList>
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
    // Messages already waiting for approval: their bodies are not fetched
    // again.
    OrderedStringSet queuedMessageIds;
    // The user agreed to send the password unencrypted to this account when
    // its server offers no encryption.
    bool allowPlaintextLogin = false;
    // UIDs of unseen messages found processed by an earlier fetch, valid
    // while the mailbox keeps this UIDVALIDITY: their headers are not
    // fetched again.
    ImapProcessedUids processedUids;
};

// What the fetches of one service received, added up (diagnostics and tests).
struct ImapTraffic {
    qint64 bytesReceived = 0;
    int headerFetches = 0;
    int bodyFetches = 0;
};

class EmailImapService {
public:
    // At most this many of the newest unseen messages per fetch.
    static constexpr int kMaxMessagesPerFetch = 25;

    EmailImapService(QSslConfiguration tls, ImapLimits limits = {});

    QCoro::Task<EmailFetchResult> fetchUnseen(EmailFetchRequest request);
    // The connection test: logs in and reads the headers of the newest
    // unseen messages, fetching no body; `whitelistedUnseen` of the result
    // counts those from whitelisted senders that carry a message id.
    QCoro::Task<EmailFetchResult> probeUnseen(EmailFetchRequest request);

    ImapTraffic traffic() const { return m_traffic; }

    // Converts every raw message (on the calling thread) and keeps those
    // that convert, are not processed and come from a whitelisted address.
    static std::vector<ConvertedEmail> filterWhitelistedMessages(const OrderedStringSet& processedMessageIds,
                                                                 const std::vector<QByteArray>& rawMessages,
                                                                 const QStringList& whitelist, Instant now);

private:
    QCoro::Task<EmailFetchResult> fetch(EmailFetchRequest request, bool bodies);

    QSslConfiguration m_tls;
    ImapLimits m_limits;
    ImapTraffic m_traffic;
};

inline const Provider<EmailImapService> emailImapServiceProvider{
    "emailImapServiceProvider",
    [](Ref& ref) { return std::make_shared<EmailImapService>(*ref.watch(emailTlsConfigurationProvider)); }};

} // namespace velkaris
