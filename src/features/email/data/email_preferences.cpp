/*
 * Translates between typed e-mail settings and the flat keys of one preference store. Plain values
 * pass straight through, the whitelist is parsed from free text on reading, and processed ids and
 * UIDs travel as JSON. The password owner, the plaintext consent and the processed UIDs are each
 * stored with an account identity and count only for the account with that identity. Code that
 * changes the account without a new password has to call keepPasswordWithStoredAccount first,
 * while the old account is still stored.
 */
#include "features/email/data/email_preferences.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/unicode_trim.h"

#include <nlohmann/json.hpp>

namespace velkaris {

namespace email_preferences_detail {

// The stored text of a key, or empty when absent or not a text.
QString storedText(const PreferenceStore& store, const QString& key) { return store.stringOr(key, QString()); }

std::optional<nlohmann::ordered_json> storedJsonArray(const PreferenceStore& store, const QString& key) {
    const QString text = storedText(store, key);
    if (text.isEmpty()) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value instead of a throw, so it ends
    // in the same none as text that is absent or not an array.
    nlohmann::ordered_json doc =
        nlohmann::ordered_json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    return doc;
}

} // namespace email_preferences_detail

EmailPreferences::EmailPreferences(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

bool EmailPreferences::enabled() const { return m_store->boolOr(kEnabled, false); }
bool EmailPreferences::autoImport() const { return m_store->boolOr(kAutoImport, false); }
QString EmailPreferences::imapHost() const { return email_preferences_detail::storedText(*m_store, kImapHost); }
// No range is enforced here; ImapClient::connectToServer refuses a port outside 1 to 65535.
int EmailPreferences::imapPort() const { return int(m_store->intOr(kImapPort, kDefaultPort)); }
bool EmailPreferences::imapUseSsl() const { return m_store->boolOr(kImapUseSsl, true); }
QString EmailPreferences::imapUsername() const {
    return email_preferences_detail::storedText(*m_store, kImapUsername);
}

QStringList EmailPreferences::parseWhitelist(const QString& text) {
    QStringList out;
    if (UnicodeTrim::trimmed(text).isEmpty()) return out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto take = [&](qsizetype end) {
        const QString part = UnicodeTrim::trimmed(text.mid(start, end - start)).toLower();
        if (!part.isEmpty() && part.contains(QLatin1Char('@'))) out.append(part);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            take(i);
            start = i + 1;
        }
    }
    // The last part has no separator behind it. After a trailing separator this part is empty and
    // take drops it.
    take(n);
    return out;
}

QStringList EmailPreferences::whitelist() const {
    return parseWhitelist(email_preferences_detail::storedText(*m_store, kWhitelist));
}

// The parsed whitelist is tested, not the typed text, so a whitelist without a single "@" counts
// as missing.
bool EmailPreferences::isConfigured() const {
    return !UnicodeTrim::trimmed(imapHost()).isEmpty() && !UnicodeTrim::trimmed(imapUsername()).isEmpty() &&
           !whitelist().isEmpty();
}

ImapAccount EmailPreferences::imapAccount() const {
    return ImapAccount{UnicodeTrim::trimmed(imapHost()), imapPort(), UnicodeTrim::trimmed(imapUsername())};
}

bool EmailPreferences::passwordBelongsTo(const ImapAccount& account) const {
    // An absent owner stands for the account in the settings now. A present value of the wrong
    // kind does not: it is compared as empty text.
    const std::optional<QString> owner =
        m_store->contains(kPasswordAccount)
            ? std::optional<QString>(email_preferences_detail::storedText(*m_store, kPasswordAccount))
            : std::nullopt;
    return owner.value_or(imapAccount().identity()) == account.identity();
}

bool EmailPreferences::plaintextLoginAllowedFor(const ImapAccount& account) const {
    const QString agreed = email_preferences_detail::storedText(*m_store, kPlaintextLoginAccount);
    // Absent consent reads as empty text, and the explicit test keeps that from ever counting as a
    // match. Unlike a missing password owner, missing consent means no.
    return !agreed.isEmpty() && agreed == account.identity();
}

ImapProcessedUids EmailPreferences::processedUidsFor(const ImapAccount& account) const {
    ImapProcessedUids out;
    const QString text = email_preferences_detail::storedText(*m_store, kProcessedUids);
    if (text.isEmpty()) return out;
    const auto doc = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    // A discarded parse is no object, so it stops here too. Each contains has to come before its
    // lookup, because reading a missing key of a const JSON object is undefined.
    if (!doc.is_object() || !doc.contains("account") || !doc["account"].is_string() ||
        QString::fromStdString(doc["account"].get<std::string>()) != account.identity())
        return out;
    if (!doc.contains("uidValidity") || !doc["uidValidity"].is_number_integer() || !doc.contains("uids") ||
        !doc["uids"].is_array())
        return out;
    // UIDs hold only under the UIDVALIDITY they were seen with. It is handed back for the caller
    // to compare with what the server reports now; nothing here compares it.
    out.uidValidity = doc["uidValidity"].get<qint64>();
    for (const auto& uid : doc["uids"]) {
        // A single odd element is skipped and the remaining UIDs still count.
        if (uid.is_number_integer()) out.uids.append(uid.get<qint64>());
    }
    return out;
}

OrderedStringSet EmailPreferences::processedMessageIds() const {
    OrderedStringSet ids;
    const auto doc = email_preferences_detail::storedJsonArray(*m_store, kProcessedIds);
    if (!doc) return ids;
    for (const auto& element : *doc) {
        // Every element in its text form: a stored number counts as its digits.
        ids.insert(element.is_string() ? QString::fromStdString(element.get<std::string>())
                                       : QString::fromStdString(element.dump()));
    }
    return ids;
}

std::optional<Instant> EmailPreferences::lastSync() const {
    const QString text = email_preferences_detail::storedText(*m_store, kLastSync);
    if (text.isEmpty()) return std::nullopt;
    return Instant::parseIso(text);
}

void EmailPreferences::setEnabled(bool enabled) { m_store->setBool(kEnabled, enabled); }
void EmailPreferences::setAutoImport(bool autoImport) { m_store->setBool(kAutoImport, autoImport); }
void EmailPreferences::setImapHost(const QString& host) { m_store->setString(kImapHost, host); }
void EmailPreferences::setImapPort(int port) { m_store->setInt(kImapPort, port); }
void EmailPreferences::setImapUseSsl(bool useSsl) { m_store->setBool(kImapUseSsl, useSsl); }
void EmailPreferences::setImapUsername(const QString& username) { m_store->setString(kImapUsername, username); }
void EmailPreferences::setWhitelistText(const QString& text) { m_store->setString(kWhitelist, text); }

// Replaces the whole list, so adding one id means reading the set, extending it and writing it
// back.
void EmailPreferences::setProcessedMessageIds(const OrderedStringSet& ids) {
    CanonicalJsonWriter out;
    out.beginArray();
    for (const QString& id : ids)
        out.value(id);
    out.endArray();
    m_store->setString(kProcessedIds, QString::fromUtf8(out.bytes()));
}

void EmailPreferences::setLastSync(Instant time) { m_store->setString(kLastSync, time.toIsoUtc()); }

void EmailPreferences::setPasswordAccount(const ImapAccount& account) {
    m_store->setString(kPasswordAccount, account.identity());
}

void EmailPreferences::keepPasswordWithStoredAccount() {
    // An owner already recorded stays. With a password saved for account A, a change to B records
    // A, and a later change to C still leaves A, so the password fits again only after a return to
    // A.
    if (!m_store->contains(kPasswordAccount)) setPasswordAccount(imapAccount());
}

// The member names have to match those processedUidsFor looks up; a renamed one makes the stored
// value read as empty.
void EmailPreferences::setProcessedUids(const ImapAccount& account, const ImapProcessedUids& uids) {
    CanonicalJsonWriter out;
    out.beginObject();
    out.member(u"account", account.identity());
    out.member(u"uidValidity", uids.uidValidity);
    out.key(u"uids");
    out.beginArray();
    for (qint64 uid : uids.uids)
        out.value(uid);
    out.endArray();
    out.endObject();
    // Texts are compared, not sets, so the same UIDs in another order count as a change.
    const QString text = QString::fromUtf8(out.bytes());
    // Unchanged: no write of the preference file.
    if (email_preferences_detail::storedText(*m_store, kProcessedUids) != text) m_store->setString(kProcessedUids, text);
}

// There is room for one account: agreeing for a second replaces the first. Withdrawal removes the
// stored consent whichever account it names.
void EmailPreferences::setPlaintextLoginAllowed(const ImapAccount& account, bool allowed) {
    if (allowed) m_store->setString(kPlaintextLoginAccount, account.identity());
    else if (m_store->contains(kPlaintextLoginAccount)) m_store->remove(kPlaintextLoginAccount);
}

} // namespace velkaris
