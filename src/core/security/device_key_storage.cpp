/*
 * Keeps one AES-256 key per purpose in the key store and seals small files in the purpose's folder
 * with it. Writing gets the key through deviceKey, which looks in the store, then in legacy key
 * files, and only then makes a new one; reading takes the same first two steps but never the last.
 * Concurrent deviceKey calls for one folder share a single look-up through a process-wide map.
 */
#include "core/security/device_key_storage.h"

#include "core/debug/velkaris_log.h"
#include "core/files/atomic_file.h"
#include "core/files/secret_folder.h"
#include "core/security/aes_gcm.h"
#include "core/security/constant_time.h"
#include "core/security/secure_random.h"
#include "core/tasks/blocking_wait_scope.h"

#include <QFile>
#include <QStringDecoder>

#include <condition_variable>
#include <map>
#include <mutex>


namespace velkaris {

namespace device_key_storage_detail {

const QString kTag = QStringLiteral("DeviceKey");

// One look-up (and, when needed, creation) of a purpose's device key. Workers
// asking for the same key at the same moment share it: a second one would
// otherwise make a key of its own and orphan what the first encrypted. The
// map's mutex is never held while the key store is asked.
struct DeviceKeyFlight {
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token, which lets a waiting
    // worker be released early.
    std::condition_variable_any landed;
    // done, key and error are written together under the mutex; key and error mean nothing until
    // done is true.
    bool done = false;
    QByteArray key;
    std::exception_ptr error;
};

std::mutex g_flightsMutex;
std::map<QString, std::shared_ptr<DeviceKeyFlight>> g_flights;

} // namespace device_key_storage_detail

DeviceKeyStorage::DeviceKeyStorage(std::shared_ptr<KeyStore> keyStore, const QString& applicationSupport,
                                   QString purpose, QStringList legacyKeyFiles, QStringList protectedFiles)
    : m_keyStore(std::move(keyStore)), m_purpose(std::move(purpose)),
      m_legacyKeyFiles(std::move(legacyKeyFiles)), m_protectedFiles(std::move(protectedFiles)) {
    // Checked before the purpose becomes part of a path. With support folder "/data" and purpose
    // "mail" the folder is "/data/mail".
    KeyStore::requireValidPurpose(m_purpose);
    m_dir = applicationSupport + QLatin1Char('/') + m_purpose;
    const QString fallbackFile = QStringLiteral("device.key");
    if (!m_legacyKeyFiles.contains(fallbackFile))
        m_legacyKeyFiles.append(fallbackFile);
}

// Makes sure the folder exists, which writing needs; filePath only joins the names, so looking for
// a file creates nothing.
QString DeviceKeyStorage::dir() const {
    return SecretFolder::ensure(m_dir);
}

QString DeviceKeyStorage::filePath(const QString& fileName) const {
    return m_dir + QLatin1Char('/') + fileName;
}

// Moves the first usable legacy key into the key store, in list order. A 16-byte file is passed
// over and the next name tried; once a 32-byte file is found, later names are not looked at.
std::optional<QByteArray> DeviceKeyStorage::takeLegacyKey() {
    for (const QString& name : m_legacyKeyFiles) {
        QFile file(filePath(name));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            throw DeviceKeyException("legacy device key file is not readable: " +
                                     file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // Anything but 32 bytes cannot be an AES-256 key; such a file is left
        // where it is rather than trusted or destroyed.
        if (bytes.size() != deviceKeyBytes)
            continue;
        m_keyStore->write(m_purpose, bytes);
        // The file goes only once the store gives the same key back.
        const std::optional<QByteArray> stored = m_keyStore->read(m_purpose);
        // The removal happens inside this condition: it is tried only when the store's copy
        // matches, and the warning appears only when it fails. In each case the key itself is good
        // and is returned.
        if (stored && constantTimeEquals(*stored, bytes) && !file.remove()) {
            VelkarisLog::w(device_key_storage_detail::kTag,
                           QStringLiteral("Legacy device key file could not be removed after the move"));
        }
        return bytes;
    }
    return std::nullopt;
}

std::optional<QByteArray> DeviceKeyStorage::existingDeviceKey() {
    if (std::optional<QByteArray> stored = m_keyStore->read(m_purpose)) {
        // A key of the wrong size is an error, not a missing key; treated as missing, it could be
        // overwritten by a fresh one.
        if (stored->size() != deviceKeyBytes) {
            throw DeviceKeyException("the stored device key of purpose " + m_purpose.toStdString() + " has " +
                                     std::to_string(stored->size()) + " bytes instead of 32");
        }
        return stored;
    }
    return takeLegacyKey();
}

QByteArray DeviceKeyStorage::deviceKey() {
    using namespace device_key_storage_detail;
    std::shared_ptr<DeviceKeyFlight> flight;
    bool leading = false;
    {
        std::lock_guard<std::mutex> guard(g_flightsMutex);
        std::shared_ptr<DeviceKeyFlight>& slot = g_flights[m_dir];
        if (!slot) {
            slot = std::make_shared<DeviceKeyFlight>();
            leading = true;
        }
        // Copied while the map is locked, because the leader erases the slot and a follower must
        // keep the flight alive on its own.
        flight = slot;
    }
    if (!leading) {
        std::unique_lock<std::mutex> lock(flight->mutex);
        flight->landed.wait(lock, BlockingWaitScope::current(), [&flight] { return flight->done; });
        // A released wait can return with done still false, so this comes before the result is
        // read; otherwise an empty key could be handed out.
        BlockingWaitScope::throwIfAbandoned();
        if (flight->error)
            std::rethrow_exception(flight->error);
        return flight->key;
    }
    QByteArray key;
    std::exception_ptr error;
    try {
        key = findOrMakeDeviceKey();
    } catch (...) {
        // Held back until the flight has landed; leaving here at once would keep the followers
        // waiting and the slot occupied.
        error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> guard(g_flightsMutex);
        // Erased before landing, so a result is shared only with callers already aboard. A later
        // caller starts a new look-up, which finds the stored key or, after a failure, tries
        // again.
        g_flights.erase(m_dir);
    }
    {
        std::lock_guard<std::mutex> guard(flight->mutex);
        flight->key = key;
        flight->error = error;
        flight->done = true;
    }
    flight->landed.notify_all();
    if (error)
        std::rethrow_exception(error);
    return key;
}

QByteArray DeviceKeyStorage::findOrMakeDeviceKey() {
    if (std::optional<QByteArray> existing = existingDeviceKey())
        return *existing;
    for (const QString& name : m_protectedFiles) {
        if (QFile::exists(filePath(name))) {
            throw DeviceKeyException("the device key of purpose " + m_purpose.toStdString() +
                                     " is missing while " + name.toStdString() +
                                     " exists; no new key is made, which would lock that file away");
        }
    }
    const QByteArray fresh = SecureRandom::bytes(deviceKeyBytes);
    // If the store refuses the key, the exception leaves before the key is returned, so nothing
    // gets encrypted under a key that was not kept.
    m_keyStore->write(m_purpose, fresh);
    return fresh;
}

std::optional<QByteArray> DeviceKeyStorage::readEncrypted(const QString& fileName) {
    QFile file(filePath(fileName));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        throw DeviceKeyException("encrypted file is not readable: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    // An empty result covers several cases alike: no file, bytes that cannot be split, no key, or
    // data that does not open under the key. Exceptions are kept for an unreadable file and key
    // trouble.
    const std::optional<AesGcm::Sealed> sealed = AesGcm::split(bytes);
    if (!sealed)
        return std::nullopt;
    // Reading never makes a key: without one the file cannot be opened.
    const std::optional<QByteArray> key = existingDeviceKey();
    if (!key)
        return std::nullopt;
    return AesGcm::open(*key, sealed->nonce, sealed->ciphertext, sealed->tag);
}

void DeviceKeyStorage::writeEncrypted(const QString& fileName, const QByteArray& plaintext) {
    const QString path = dir() + QLatin1Char('/') + fileName;
    // The key is fetched and the data sealed before the file is touched, so a failure here leaves
    // an existing file as it was. Five bytes of plaintext give 12 + 5 + 16 = 33 bytes.
    const QByteArray bytes = AesGcm::join(AesGcm::seal(deviceKey(), plaintext));
    if (!AtomicFile::write(path, bytes, 0600))
        throw DeviceKeyException("encrypted file could not be written");
}

std::optional<QString> DeviceKeyStorage::readSecret(const QString& fileName) {
    const std::optional<QByteArray> plain = readEncrypted(fileName);
    if (!plain)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode is lazy and does its work on conversion to QString, so the text must be built before
    // hasError is asked.
    QString text = decoder.decode(*plain);
    if (decoder.hasError())
        throw DeviceKeyException("the decrypted secret is not UTF-8 text");
    return text;
}

void DeviceKeyStorage::writeSecret(const QString& fileName, const QString& secret) {
    writeEncrypted(fileName, secret.toUtf8());
}

} // namespace velkaris
