#include "features/email/data/email_imap_service.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "features/email/data/imap_exception.h"

#include <QRegularExpression>
#include <QSet>

namespace velkaris {

namespace email_imap_detail {

const QString kAppTag = QStringLiteral("App");

// Server texts can in principle echo what they were sent; the login's
// arguments never reach a log line or the screen, in whatever letter case
// the server writes them back.
QString withoutCredentials(QString text, const EmailFetchRequest& request) {
    const QString mask = QStringLiteral("***");
    if (!request.password.isEmpty()) text.replace(request.password, mask);
    if (request.username.isEmpty()) return text;
    if (request.username.size() >= 3) {
        text.replace(request.username, mask, Qt::CaseInsensitive);
    } else {
        // A name of one or two letters is masked where it stands on its own:
        // masking it inside every word would make the text unreadable.
        const QRegularExpression alone(QStringLiteral("(?<![\\p{L}\\p{N}_])%1(?![\\p{L}\\p{N}_])")
                                           .arg(QRegularExpression::escape(request.username)),
                                       QRegularExpression::CaseInsensitiveOption);
        text.replace(alone, mask);
    }
    return text;
}

QSet<QString> lowerCased(const QStringList& whitelist) {
    QSet<QString> allowed;
    for (const QString& entry : whitelist)
        allowed.insert(entry.toLower());
    return allowed;
}

} // namespace email_imap_detail

EmailImapService::EmailImapService(QSslConfiguration tls, ImapLimits limits)
    : m_tls(std::move(tls)), m_limits(limits) {}

std::vector<ConvertedEmail> EmailImapService::filterWhitelistedMessages(const OrderedStringSet& processedMessageIds,
                                                                        const std::vector<QByteArray>& rawMessages,
                                                                        const QStringList& whitelist, Instant now) {
    const QSet<QString> allowed = email_imap_detail::lowerCased(whitelist);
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
    return fetch(std::move(request), true);
}

QCoro::Task<EmailFetchResult> EmailImapService::probeUnseen(EmailFetchRequest request) {
    return fetch(std::move(request), false);
}

QCoro::Task<EmailFetchResult> EmailImapService::fetch(EmailFetchRequest request, bool bodies) {
    using namespace email_imap_detail;
    EmailFetchResult result;
    if (request.whitelist.isEmpty()) {
        result.error = QStringLiteral("Whitelist is empty");
        co_return result;
    }
    ImapClient client(m_tls, m_limits);
    client.setPlaintextLoginAllowed(request.allowPlaintextLogin);
    bool serverAnswers = false;
    // Counted however the session ends.
    struct TrafficCount {
        ImapTraffic& total;
        ImapClient& client;
        ~TrafficCount() {
            total.bytesReceived += client.bytesReceived();
            total.headerFetches += client.headerFetches();
            total.bodyFetches += client.bodyFetches();
        }
    } count{m_traffic, client};
    try {
        co_await client.connectToServer(request.host, request.port, request.useSsl);
        if (!client.isEncrypted() && request.allowPlaintextLogin)
            VelkarisLog::w(kAppTag, QStringLiteral("[Email] the server offers no encryption; logging in unencrypted"));
        co_await client.login(request.username, request.password);
        const QString mailbox = QStringLiteral("INBOX");
        const qint64 uidValidity = co_await client.select(mailbox);
        result.uidValidity = uidValidity;
        // UIDs, ascending: the order of the sequence numbers.
        const QString criteria = QStringLiteral("UNSEEN");
        QList<qint64> unseen = co_await client.search(criteria, /*byUid=*/true);
        if (unseen.isEmpty()) {
            co_await client.logout();
            client.disconnectFromServer();
            co_return result;
        }
        if (unseen.size() > kMaxMessagesPerFetch) unseen = unseen.mid(unseen.size() - kMaxMessagesPerFetch);
        // A UID names the same message only while UIDVALIDITY stays; a
        // mailbox made anew is looked at afresh.
        QList<qint64> toLookAt;
        for (qint64 uid : unseen) {
            const bool known = uidValidity != 0 && request.processedUids.uidValidity == uidValidity &&
                               request.processedUids.uids.contains(uid);
            if (known) result.processedUids.append(uid);
            else toLookAt.append(uid);
        }
        const std::vector<ImapFetchedMessage> headers = co_await client.fetchHeaders(toLookAt);

        // Which bodies are worth fetching: the header tells the sender and
        // the message id, so nothing already handled and nothing from an
        // unlisted sender crosses the connection in full.
        const QSet<QString> allowed = lowerCased(request.whitelist);
        QSet<QString> chosenIds;
        std::vector<const ImapFetchedMessage*> wanted;
        for (const ImapFetchedMessage& h : headers) {
            if (!h.header) {
                VelkarisLog::i(kAppTag, QStringLiteral("[Email] skipped message %1: its header is larger than %2 KiB")
                                            .arg(h.sequence)
                                            .arg(m_limits.maxHeader / 1024));
                continue;
            }
            const EmailHeaderSummary summary = EmailFormatter::summarizeHeader(*h.header);
            if (summary.messageId.isEmpty() || summary.sender.isEmpty()) continue;
            if (request.processedMessageIds.contains(summary.messageId)) {
                if (h.uid > 0) result.processedUids.append(h.uid);
                continue;
            }
            if (!allowed.contains(summary.sender)) continue;
            ++result.whitelistedUnseen;
            if (request.queuedMessageIds.contains(summary.messageId)) {
                // Its body is stored already; the verdict is all it needs.
                if (summary.senderAuthenticated) result.authenticatedMessageIds.insert(summary.messageId);
                continue;
            }
            if (chosenIds.contains(summary.messageId)) continue;
            chosenIds.insert(summary.messageId);
            wanted.push_back(&h);
        }

        const OrderedStringSet processed = request.processedMessageIds;
        const QStringList whitelist = request.whitelist;
        qint64 budgetLeft = m_limits.bodyBudget;
        if (!bodies) wanted.clear();
        for (const ImapFetchedMessage* h : wanted) {
            if (h->uid <= 0) continue;
            if (h->size > m_limits.maxLiteral) {
                VelkarisLog::i(kAppTag, QStringLiteral("[Email] skipped message %1: larger than %2 MiB")
                                            .arg(h->sequence)
                                            .arg(m_limits.maxLiteral / (1024 * 1024)));
                continue;
            }
            if (h->size > budgetLeft) {
                VelkarisLog::i(kAppTag, QStringLiteral("[Email] message %1 waits for the next check: this one "
                                                       "has fetched its share")
                                            .arg(h->sequence));
                break;
            }
            std::optional<QByteArray> raw = co_await client.fetchBody(h->uid);
            if (!raw) {
                VelkarisLog::i(kAppTag, QStringLiteral("[Email] skipped message %1: larger than %2 MiB")
                                            .arg(h->sequence)
                                            .arg(m_limits.maxLiteral / (1024 * 1024)));
                continue;
            }
            budgetLeft -= std::max<qint64>(h->size, raw->size());
            // MIME parsing and the body parser run on a worker: a large HTML
            // mail would otherwise stall the interface. The source is dropped
            // as soon as it is converted.
            const Instant now = Instant::systemNow();
            auto work = [processed, raw = std::move(*raw), whitelist, now] {
                return filterWhitelistedMessages(processed, {raw}, whitelist, now);
            };
            std::vector<ConvertedEmail> kept = co_await runOffThread(std::move(work));
            for (ConvertedEmail& c : kept) {
                if (c.senderAuthenticated) result.authenticatedMessageIds.insert(c.record.messageId);
                result.messages.push_back(std::move(c.record));
            }
        }
        co_await client.logout();
        client.disconnectFromServer();
        if (bodies) {
            VelkarisLog::i(kAppTag, QStringLiteral("[Email] fetched %1 whitelisted unseen message(s)")
                                        .arg(result.messages.size()));
        }
        co_return result;
    } catch (const ImapProtocolException& e) {
        const QString text = withoutCredentials(e.text(), request);
        VelkarisLog::i(kAppTag, QStringLiteral("[Email] IMAP error: ") + text);
        result.error = text;
        serverAnswers = true;
    } catch (const ImapPlaintextLoginException& e) {
        VelkarisLog::w(kAppTag, QStringLiteral("[Email] ") + e.text());
        result.error = e.text();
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
    result.authenticatedMessageIds.clear();
    result.whitelistedUnseen = 0;
    result.processedUids.clear();
    co_return result;
}

} // namespace velkaris
