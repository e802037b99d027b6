#include "features/email/data/email_imap_service.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "features/email/data/imap_exception.h"

#include <QSet>

namespace velkaris {

namespace email_imap_detail {

const QString kAppTag = QStringLiteral("App");

// Server texts can in principle echo what they were sent; the login's
// arguments never reach a log line or the screen.
QString withoutCredentials(QString text, const EmailFetchRequest& request) {
    if (!request.password.isEmpty()) text.replace(request.password, QStringLiteral("***"));
    // Very short user names would mangle ordinary words of the text.
    if (request.username.size() >= 3) text.replace(request.username, QStringLiteral("***"));
    return text;
}

} // namespace email_imap_detail

EmailImapService::EmailImapService(QSslConfiguration tls, ImapLimits limits)
    : m_tls(std::move(tls)), m_limits(limits) {}

std::vector<ConvertedEmail> EmailImapService::filterWhitelistedMessages(const OrderedStringSet& processedMessageIds,
                                                                        const std::vector<QByteArray>& rawMessages,
                                                                        const QStringList& whitelist, Instant now) {
    QSet<QString> allowed;
    for (const QString& entry : whitelist)
        allowed.insert(entry.toLower());
    std::vector<ConvertedEmail> kept;
    for (const QByteArray& raw : rawMessages) {
        std::optional<ConvertedEmail> converted = EmailFormatter::convert(raw, now);
        if (!converted) continue;
        if (processedMessageIds.contains(converted->record.messageId)) continue;
        if (!allowed.contains(converted->record.fromAddress)) continue;
        kept.push_back(std::move(*converted));
    }
    return kept;
}

QCoro::Task<EmailFetchResult> EmailImapService::fetchUnseen(EmailFetchRequest request) {
    using namespace email_imap_detail;
    EmailFetchResult result;
    if (request.whitelist.isEmpty()) {
        result.error = QStringLiteral("Whitelist is empty");
        co_return result;
    }
    ImapClient client(m_tls, m_limits);
    bool serverAnswers = false;
    try {
        co_await client.connectToServer(request.host, request.port, request.useSsl);
        co_await client.login(request.username, request.password);
        const QString mailbox = QStringLiteral("INBOX");
        co_await client.select(mailbox);
        const QString criteria = QStringLiteral("UNSEEN");
        QList<qint64> unseen = co_await client.search(criteria);
        if (unseen.isEmpty()) {
            co_await client.logout();
            client.disconnectFromServer();
            co_return result;
        }
        if (unseen.size() > kMaxMessagesPerFetch) unseen = unseen.mid(unseen.size() - kMaxMessagesPerFetch);
        std::vector<ImapFetchedBody> bodies = co_await client.fetchWholeMessages(unseen);
        co_await client.logout();
        client.disconnectFromServer();

        std::vector<QByteArray> raw;
        raw.reserve(bodies.size());
        for (ImapFetchedBody& b : bodies) {
            if (!b.body) {
                VelkarisLog::i(kAppTag, QStringLiteral("[Email] skipped message %1: larger than %2 MiB")
                                            .arg(b.sequence)
                                            .arg(m_limits.maxLiteral / (1024 * 1024)));
                continue;
            }
            raw.push_back(std::move(*b.body));
        }
        // MIME parsing and the body parser run on a worker: 25 large HTML
        // mails would otherwise stall the interface.
        const QStringList whitelist = request.whitelist;
        const OrderedStringSet processed = request.processedMessageIds;
        const Instant now = Instant::systemNow();
        auto work = [processed, raw = std::move(raw), whitelist, now] {
            return filterWhitelistedMessages(processed, raw, whitelist, now);
        };
        std::vector<ConvertedEmail> kept = co_await runOffThread(std::move(work));
        for (ConvertedEmail& c : kept) {
            if (c.senderAuthenticated) result.authenticatedMessageIds.insert(c.record.messageId);
            result.messages.push_back(std::move(c.record));
        }
        VelkarisLog::i(kAppTag,
                       QStringLiteral("[Email] fetched %1 whitelisted unseen message(s)").arg(result.messages.size()));
        co_return result;
    } catch (const ImapProtocolException& e) {
        const QString text = withoutCredentials(e.text(), request);
        VelkarisLog::i(kAppTag, QStringLiteral("[Email] IMAP error: ") + text);
        result.error = text;
        serverAnswers = true;
    } catch (const std::exception& e) {
        const QString text = withoutCredentials(QString::fromUtf8(e.what()), request);
        VelkarisLog::i(kAppTag, QStringLiteral("[Email] fetch failed: ") + text);
        result.error = text;
    }
    // A server that refused a command still answers: log out politely (a
    // failure ignored). A broken or silent connection is simply dropped;
    // waiting on it again would only repeat the time-out.
    if (serverAnswers) {
        try {
            co_await client.logout();
        } catch (...) {
        }
    }
    client.disconnectFromServer();
    result.messages.clear();
    co_return result;
}

} // namespace velkaris
