/*
 * Keeps a PIN as one encrypted file and checks entered PINs against it. setPin derives a verifier,
 * seals it under the device key and writes the file; verifyPin walks that path backwards and
 * compares. Both hand the slow part to runOffThread as a lambda that owns copies of what it needs.
 * The record file is what links the calls: hasPin looks only for its presence, and clearPin
 * deletes it without touching the key.
 */
#include "core/private_session/desktop_file_private_pin_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/files/atomic_file.h"
#include "core/files/secret_folder.h"
#include "core/security/aes_gcm.h"
#include "core/security/constant_time.h"
#include "core/security/device_key_storage.h"
#include "core/security/pbkdf2.h"
#include "core/security/secure_random.h"
#include "core/tasks/off_thread.h"

#include <QFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace {

const QString kTag = QStringLiteral("PrivatePin");
const QString kPurpose = QStringLiteral("private_pin");
const QString kRecordFile = QStringLiteral("pin.enc");

// Writing and checking both derive here, so they agree on encoding, iteration count and length.
// The record stores none of these numbers: after a change to the constants, existing records no
// longer match their PIN.
QByteArray derive(const QString& pin, const QByteArray& salt) {
    return Pbkdf2::sha256(pin.toUtf8(), salt, DesktopFilePrivatePinStorage::iterations,
                          DesktopFilePrivatePinStorage::hashBytes);
}

// A character outside the Base64 alphabet fails the whole decode instead of being skipped. Empty
// text is valid and gives an empty array, not nullopt.
std::optional<QByteArray> strictBase64(const QByteArray& text) {
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Each exception names the member at fault. verifyPin catches it inside its worker and turns the
// text into the logged reason.
QByteArray base64Member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end())
        throw std::runtime_error(std::string("member \"") + name + "\" is missing");
    if (!it->is_string())
        throw std::runtime_error(std::string("member \"") + name + "\" is not text");
    const std::string& text = it->get_ref<const std::string&>();
    std::optional<QByteArray> bytes = strictBase64(QByteArray::fromStdString(text));
    if (!bytes)
        throw std::runtime_error(std::string("member \"") + name + "\" is not base64");
    return *bytes;
}

// Carries a failure out of the worker as data. A wrong PIN leaves both members at their defaults,
// so an empty `failure` with `matches` false means the record was readable but did not match.
struct VerifyOutcome {
    bool matches = false;
    QString failure; // set when the record could not be read or decrypted
};

} // namespace

DesktopFilePrivatePinStorage::DesktopFilePrivatePinStorage(std::shared_ptr<KeyStore> keyStore,
                                                           QString applicationSupport)
    : m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)) {}

QString DesktopFilePrivatePinStorage::ensureFolder() const {
    return SecretFolder::ensure(m_support + QLatin1Char('/') + kPurpose);
}

// Must build the same folder path as ensureFolder, whose return value the callers ignore. It only
// joins text, so the folder need not exist yet.
QString DesktopFilePrivatePinStorage::recordPath() const {
    return m_support + QLatin1Char('/') + kPurpose + QLatin1Char('/') + kRecordFile;
}

// The dot is not in the Base64 alphabet, so it separates the parts without escaping. A 16-byte
// salt becomes 24 characters and a 32-byte hash 44, which makes a record of 3 + 24 + 1 + 44 = 72
// characters.
QString DesktopFilePrivatePinStorage::encodePinRecord(const QString& pin, const QByteArray& salt) {
    return QStringLiteral("v1.") + QString::fromLatin1(salt.toBase64()) + QLatin1Char('.') +
           QString::fromLatin1(derive(pin, salt).toBase64());
}

// Malformed text returns false before the costly derivation starts. The salt comes from the record
// itself, since the same PIN under another salt gives another hash.
bool DesktopFilePrivatePinStorage::verifyPinRecord(const QString& record, const QString& pin) {
    const QStringList parts = record.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != QLatin1String("v1"))
        return false;
    const std::optional<QByteArray> salt = strictBase64(parts[1].toLatin1());
    const std::optional<QByteArray> stored = strictBase64(parts[2].toLatin1());
    if (!salt || !stored)
        return false;
    const QByteArray derived = derive(pin, *salt);
    // A stored hash of another length, say 31 bytes, cannot match; the comparison below is reached
    // only with equal sizes.
    if (derived.size() != stored->size())
        return false;
    return constantTimeEquals(derived, *stored);
}

// Unlike verifyPin, this lets an exception from ensureFolder reach the awaiting caller.
QCoro::Task<bool> DesktopFilePrivatePinStorage::hasPin() {
    ensureFolder();
    co_return QFile::exists(recordPath());
}

QCoro::Task<> DesktopFilePrivatePinStorage::setPin(QString pin) {
    // Tested before anything is touched, so a refused PIN leaves the earlier record in place.
    // "123" throws with the value 3.
    if (pin.size() < minimumLength) {
        throw PrivatePinArgumentError(QStringLiteral("pin.length"), QStringLiteral("too short"),
                                      static_cast<int>(pin.size()));
    }
    ensureFolder();
    // The worker gets copies and not `this`, so it does not depend on the storage object while it
    // runs.
    auto keyStore = m_keyStore;
    const QString support = m_support;
    const QString path = recordPath();
    // Named, not a temporary inside the co_await (g++ 12 would destroy it twice).
    auto work = [keyStore, support, path, pin] {
        // A fresh salt for each call means that setting the same PIN twice gives different
        // verifiers.
        const QString verifier = encodePinRecord(pin, SecureRandom::bytes(saltBytes));
        DeviceKeyStorage storage(keyStore, support, kPurpose, {QStringLiteral("pin.key")}, {kRecordFile});
        // Uses deviceKey() where verifyPin uses existingDeviceKey(): the first PIN may have no key
        // yet, and a new one does no harm because the record is written anew.
        const AesGcm::Sealed sealed = AesGcm::seal(storage.deviceKey(), verifier.toUtf8());
        // Members in this order; base64 needs no JSON escaping.
        const QByteArray json = "{\"nonce\":\"" + sealed.nonce.toBase64() + "\",\"mac\":\"" +
                                sealed.tag.toBase64() + "\",\"cipher\":\"" + sealed.ciphertext.toBase64() +
                                "\"}";
        // The lambda returns nothing, so throwing is how a failed write is reported. Mode 0600
        // limits the file to its owner.
        if (!AtomicFile::write(path, json, 0600))
            throw std::runtime_error("the PIN record could not be written");
    };
    co_await runOffThread(std::move(work));
    VelkarisLog::d(kTag, QStringLiteral("write: pin hash saved (desktop file)"));
}

// Folder and existence are checked before the worker starts; reading, decrypting and comparing
// happen inside it. A damaged record and a wrong PIN both give the caller false, and only the log
// tells them apart.
QCoro::Task<bool> DesktopFilePrivatePinStorage::verifyPin(QString pin) {
    // Never fails: a folder that cannot be made is a record that is not there.
    try {
        ensureFolder();
    } catch (const std::exception& e) {
        VelkarisLog::d(kTag, QStringLiteral("verify failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    const QString path = recordPath();
    // Without a record nothing else happens: no device key is made.
    if (!QFile::exists(path))
        co_return false;
    auto keyStore = m_keyStore;
    const QString support = m_support;
    auto work = [keyStore, support, path, pin] {
        VerifyOutcome out;
        QString record;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("the PIN record is not readable: " +
                                         file.errorString().toStdString());
            }
            // The parser throws on malformed or empty text, which ends in the same catch as the
            // explicit checks.
            const nlohmann::json object = nlohmann::json::parse(file.readAll().toStdString());
            if (!object.is_object())
                throw std::runtime_error("the PIN record is not a JSON object");
            const QByteArray cipher = base64Member(object, "cipher");
            const QByteArray nonce = base64Member(object, "nonce");
            const QByteArray mac = base64Member(object, "mac");
            DeviceKeyStorage storage(keyStore, support, kPurpose, {QStringLiteral("pin.key")}, {kRecordFile});
            // A record without its key can never verify; making a new key
            // would only lock it away for good.
            const std::optional<QByteArray> key = storage.existingDeviceKey();
            if (!key)
                throw std::runtime_error("the device key of the PIN record is missing");
            // GCM authenticates the data, so a changed cipher, nonce or mac, or a different key,
            // ends here and never reaches the PIN comparison.
            const std::optional<QByteArray> plain = AesGcm::open(*key, nonce, cipher, mac);
            if (!plain)
                throw std::runtime_error("the PIN record failed authentication");
            QStringDecoder decoder(QStringDecoder::Utf8);
            // The conversion happens on assignment to the QString, so hasError() has to be asked
            // after this line.
            record = decoder.decode(*plain);
            if (decoder.hasError())
                throw std::runtime_error("the PIN record is not UTF-8 text");
        } catch (const std::exception& e) {
            out.failure = QString::fromUtf8(e.what());
            return out;
        }
        // An exception from the comparison counts as a mismatch. It leaves `failure` empty and is
        // therefore not logged, unlike those above.
        try {
            out.matches = verifyPinRecord(record, pin);
        } catch (...) {
            out.matches = false;
        }
        return out;
    };
    VerifyOutcome outcome;
    try {
        // If this throws, `outcome` keeps its defaults and the answer stays false.
        outcome = co_await runOffThread(std::move(work));
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    if (!outcome.failure.isEmpty())
        VelkarisLog::d(kTag, QStringLiteral("verify failed: ") + outcome.failure);
    co_return outcome.matches;
}

QCoro::Task<> DesktopFilePrivatePinStorage::clearPin() {
    ensureFolder();
    const QString path = recordPath();
    // Clearing without a record succeeds. The existence test is needed because remove() also
    // returns false for a missing file.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("the PIN record could not be removed");
    VelkarisLog::d(kTag, QStringLiteral("clear: pin hash removed"));
    co_return;
}

} // namespace velkaris
