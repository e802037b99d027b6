/*
 * Turns a share payload into display text and passes payloads on to one registered callback. Both
 * initialize and checkPendingShare ask the overridable fetchInitialShare for a payload and send it
 * through deliver, which may also be called directly. There, empty payloads and recent repeats are
 * dropped by comparing a fingerprint and a time kept from the last delivery. The formatter stands
 * apart and keeps no state.
 */
#include "features/share/data/share_intent_service.h"

#include "core/debug/velkaris_log.h"

#include <QCryptographicHash>

namespace velkaris {

namespace {

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

} // namespace

bool SharePayload::isEmpty() const {
    // Text of spaces alone counts as none, whereas a subject or title counts by being present,
    // even if blank. Action, type, referrer and extras alone do not make a share.
    return blank(text) && textStreams.isEmpty() && files.empty() && !subject && !title;
}

QByteArray SharePayload::fingerprint() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const QString& part) {
        hash.addData(part.toUtf8());
        // The separator after each part keeps the borders apart: "ab" then "c" hashes differently
        // from "a" then "bc". An absent field adds the same as an empty one.
        hash.addData(QByteArrayView("\x1f", 1));
    };
    add(action.value_or(QString()));
    add(mimeType.value_or(QString()));
    add(text.value_or(QString()));
    add(subject.value_or(QString()));
    add(title.value_or(QString()));
    for (const auto& s : textStreams) add(s);
    for (const auto& f : files) add(f.path);
    return hash.result();
}

FormattedShare ShareIntentFormatter::format(const SharePayload& payload) {
    FormattedShare out;
    QStringList content;
    const QString text = payload.text.value_or(QString()).trimmed();
    if (!text.isEmpty()) content << text;
    for (const QString& stream : payload.textStreams) {
        // Compared as received with what is already collected: text " a " with streams "a", "b",
        // "b" gives "a" and "b" on two lines.
        if (!stream.trimmed().isEmpty() && !content.contains(stream)) content << stream;
    }
    out.content = content.join(QLatin1Char('\n'));

    QStringList metadata;
    const auto line = [&metadata](const QString& label, const std::optional<QString>& value) {
        if (value && !value->trimmed().isEmpty()) metadata << label + QStringLiteral(": ") + value->trimmed();
    };
    line(QStringLiteral("Aktion"), payload.action);
    line(QStringLiteral("MIME-Typ"), payload.mimeType);
    line(QStringLiteral("Quell-App"), payload.referrerAppLabel);
    line(QStringLiteral("Paket"), payload.referrerPackage);
    line(QStringLiteral("Betreff"), payload.subject);
    line(QStringLiteral("Titel"), payload.title);
    for (const auto& [key, value] : payload.extras) line(key, value);
    out.metadata = metadata.join(QLatin1Char('\n'));

    out.source = payload.referrerAppLabel.value_or(payload.referrerPackage.value_or(QString()));
    out.tagsText = QStringLiteral("GETEILT");
    // The subject wins over the title; when both are blank, the title stays unset.
    for (const auto* candidate : {&payload.subject, &payload.title}) {
        if (!blank(*candidate)) {
            out.title = (*candidate)->trimmed();
            break;
        }
    }
    return out;
}

QCoro::Task<> ShareIntentService::initialize(Callback callback) {
    // Must come before the query, since deliver drops everything while no callback is set.
    m_callback = std::move(callback);
    queryInitialShare();
    co_return;
}

QCoro::Task<> ShareIntentService::checkPendingShare() {
    if (!isInitialized()) co_return;
    queryInitialShare();
    co_return;
}

void ShareIntentService::queryInitialShare() {
    try {
        if (auto payload = fetchInitialShare()) deliver(*payload);
    } catch (...) {
        VelkarisLog::w(QStringLiteral("Share"), QStringLiteral("getInitialShare failed"), std::current_exception());
    }
}

void ShareIntentService::deliver(const SharePayload& payload) {
    if (payload.isEmpty() || !m_callback) return;
    const QByteArray fingerprint = payload.fingerprint();
    const Instant now = m_clock->now();
    // Only the last delivery is remembered, and a dropped repeat does not extend the window:
    // delivered at 0 s, a repeat at 200 s is dropped, one at 310 s goes through.
    if (fingerprint == m_lastFingerprint && now < m_lastDeliveredAt.plusSeconds(kDedupeWindowSeconds)) {
        VelkarisLog::d(QStringLiteral("Share"), QStringLiteral("ignoring duplicate share within dedupe window"));
        return;
    }
    m_lastFingerprint = fingerprint;
    m_lastDeliveredAt = now;
    m_callback(payload);
}

} // namespace velkaris
