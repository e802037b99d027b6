/*
 * Keeps a wallet's secrets and its related records as files in one folder under the application
 * support directory. The private key and the recovery phrase go through DeviceKeyStorage, which
 * encrypts them under the device key; identity source, linked owner and delegations are plain
 * UTF-8 text written atomically. Every read or write is packed into a lambda that runs off the
 * calling thread, and its result or exception comes back through the awaited task. Absence is an
 * ordinary answer, while most failures to read or write throw.
 */
#include "core/blockchain/desktop_file_wallet_key_storage.h"

#include "core/blockchain/wallet_keys.h"
#include "core/files/atomic_file.h"
#include "core/security/device_key_storage.h"
#include "core/tasks/off_thread.h"
#include "platform/key_store.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace velkaris {

namespace desktop_file_wallet_key_storage_detail {

// Either encrypted file holds what only the present device key opens: while
// one exists, a missing device key is never replaced by a new one.
DeviceKeyStorage walletKeyStorage(const std::shared_ptr<KeyStore>& keyStore, const QString& support) {
    return DeviceKeyStorage(keyStore, support, QString::fromLatin1(WalletKeyStorage::kFolder), {},
                            {QString::fromLatin1(WalletKeyStorage::kPrivateKeyFile),
                             QString::fromLatin1(WalletKeyStorage::kMnemonicFile)});
}

// A file of the wallet folder, which is made when missing.
QString walletFilePath(const std::shared_ptr<KeyStore>& keyStore, const QString& support, const char* name) {
    // Asking the storage for dir(), rather than joining the path by hand, is what creates the
    // folder before a file in it is written.
    return walletKeyStorage(keyStore, support).dir() + QLatin1Char('/') + QLatin1String(name);
}

// Nothing means the file does not exist. A file that exists but cannot be opened or decoded
// throws, so that damage is not mistaken for a wallet without this record; an empty file gives an
// empty text.
std::optional<QString> readPlainText(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("wallet file is not readable: " + file.errorString().toStdString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // The decoder replaces bad bytes and carries on, so without this test altered text would be
    // returned as if it were the stored value.
    if (decoder.hasError()) throw std::runtime_error("wallet file is not UTF-8 text");
    return text.trimmed();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The mode is octal: the owner may read and write, and nobody else has access.
    if (!AtomicFile::write(path, bytes, 0600))
        throw std::runtime_error("wallet file could not be written: " + path.toStdString());
}

void removeFile(const QString& path) {
    // A file that is already gone counts as removed, so clearing a record twice is no error.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error("wallet file could not be removed: " + path.toStdString());
}

} // namespace desktop_file_wallet_key_storage_detail

DesktopFileWalletKeyStorage::DesktopFileWalletKeyStorage(std::shared_ptr<KeyStore> keyStore,
                                                         QString applicationSupport)
    : m_keyStore(std::move(keyStore)), m_support(std::move(applicationSupport)) {}

// Only composes the path; unlike walletFilePath it does not create the folder.
QString DesktopFileWalletKeyStorage::folder() const {
    return m_support + QLatin1Char('/') + QLatin1String(kFolder);
}

QCoro::Task<std::optional<QString>> DesktopFileWalletKeyStorage::readPrivateKeyHex() {
    using namespace desktop_file_wallet_key_storage_detail;
    // The lambda copies the key store pointer and the path instead of capturing `this`, so the
    // work does not touch this object from the other thread. The other methods do the same.
    auto work = [keyStore = m_keyStore, support = m_support]() -> std::optional<QString> {
        DeviceKeyStorage storage = walletKeyStorage(keyStore, support);
        // Called for its effect, not its value: it makes the folder when it is missing.
        storage.dir();
        return storage.readSecret(QString::fromLatin1(kPrivateKeyFile));
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> DesktopFileWalletKeyStorage::writePrivateKeyHex(QString keyHex) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, keyHex] {
        walletKeyStorage(keyStore, support).writeSecret(QString::fromLatin1(kPrivateKeyFile), keyHex);
    };
    co_await runOffThread(std::move(work));
}

// Tries the file as encrypted first and as plain words second, and rewrites a plain one encrypted.
// Nothing is returned for a missing file, a blank phrase and content that is neither form, so a
// caller cannot tell these apart from the result alone.
QCoro::Task<std::optional<QString>> DesktopFileWalletKeyStorage::readMnemonicPhrase() {
    using namespace desktop_file_wallet_key_storage_detail;
    // The return type is spelled out because the branches return std::nullopt, an optional and a
    // QString, from which no single type could be deduced.
    auto work = [keyStore = m_keyStore, support = m_support]() -> std::optional<QString> {
        DeviceKeyStorage storage = walletKeyStorage(keyStore, support);
        const QString name = QString::fromLatin1(kMnemonicFile);
        const QString path = storage.dir() + QLatin1Char('/') + name;
        if (!QFile::exists(path)) return std::nullopt;
        // Stays empty both when readSecret finds nothing it can open and when it throws
        // DeviceKeyException; either way the plain-text attempt follows. Other exceptions go to
        // the caller.
        std::optional<QString> secret;
        try {
            secret = storage.readSecret(name);
        } catch (const DeviceKeyException&) {
            // Decrypted, but not text: treated like a file that fails to open.
        }
        if (secret) {
            const QString phrase = secret->trimmed();
            // A secret that was opened settles the matter: a blank one means no phrase, and the
            // plain-text reading is not tried.
            return phrase.isEmpty() ? std::nullopt : std::optional<QString>(phrase);
        }
        // A phrase file from before phrases were encrypted holds the words as
        // text; it is encrypted in place once it is read.
        std::optional<QStringList> words;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(file.readAll());
            // Encrypted bytes that could not be opened are normally not valid UTF-8 and stop here;
            // what gets through must still parse as a phrase before anything is written.
            if (decoder.hasError()) return std::nullopt;
            words = parseMnemonicPhrase(text.trimmed());
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!words) return std::nullopt;
        // Joining the parsed words with single blanks drops odd spacing from the old file, so the
        // stored and the returned phrase are the same text.
        const QString phrase = words->join(QLatin1Char(' '));
        // Outside the try block on purpose of reporting: if the encrypted copy cannot be written,
        // the exception reaches the caller instead of passing as "no phrase".
        storage.writeSecret(name, phrase);
        return phrase;
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> DesktopFileWalletKeyStorage::writeMnemonicPhrase(std::optional<QString> phrase) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, phrase] {
        DeviceKeyStorage storage = walletKeyStorage(keyStore, support);
        const QString name = QString::fromLatin1(kMnemonicFile);
        // No phrase and an empty one both delete the file, so a later read finds nothing rather
        // than an encrypted empty text.
        if (!phrase || phrase->isEmpty()) {
            removeFile(storage.dir() + QLatin1Char('/') + name);
            return;
        }
        storage.writeSecret(name, *phrase);
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<std::optional<QString>> DesktopFileWalletKeyStorage::readIdentitySource() {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support] {
        // The text comes back trimmed, so a line break at the end of the file does not become part
        // of the value.
        return readPlainText(walletFilePath(keyStore, support, kIdentitySourceFile));
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> DesktopFileWalletKeyStorage::writeIdentitySource(QString source) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, source] {
        writeFile(walletFilePath(keyStore, support, kIdentitySourceFile), source.toUtf8());
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<std::optional<QString>> DesktopFileWalletKeyStorage::readLinkedOwnerAddress() {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support] {
        return readPlainText(walletFilePath(keyStore, support, kLinkedOwnerFile));
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> DesktopFileWalletKeyStorage::writeLinkedOwnerAddress(std::optional<QString> owner) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, owner] {
        const QString path = walletFilePath(keyStore, support, kLinkedOwnerFile);
        // As with the phrase, an empty address means "no linked owner" and is stored as the
        // absence of the file.
        if (!owner || owner->isEmpty())
            removeFile(path);
        else
            writeFile(path, owner->toUtf8());
    };
    co_await runOffThread(std::move(work));
}

QCoro::Task<WalletDelegations> DesktopFileWalletKeyStorage::readDelegations() {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support] {
        // A missing file reaches decodeDelegations as an empty optional, so the decoder decides
        // what a wallet without a record means.
        return decodeDelegations(readPlainText(walletFilePath(keyStore, support, kDelegationsFile)));
    };
    co_return co_await runOffThread(std::move(work));
}

QCoro::Task<> DesktopFileWalletKeyStorage::writeDelegations(WalletDelegations delegations) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, delegations] {
        // The whole set is written each time and replaces the file; to add one delegation, a
        // caller reads, changes and writes them all.
        writeFile(walletFilePath(keyStore, support, kDelegationsFile), encodeDelegations(delegations).toUtf8());
    };
    co_await runOffThread(std::move(work));
}

// Renames the wallet's files instead of deleting them, so that a new wallet can be made while the
// old content stays recoverable. Returns the original names of the files it moved, not their new
// ones; missing files are skipped, and an empty list means there was nothing to move.
QCoro::Task<QStringList> DesktopFileWalletKeyStorage::setAsideWalletFiles(QDateTime now) {
    using namespace desktop_file_wallet_key_storage_detail;
    auto work = [keyStore = m_keyStore, support = m_support, now] {
        const QString dir = walletKeyStorage(keyStore, support).dir();
        // UTC keeps the names independent of the local time zone, and the format has no colons,
        // which some file systems refuse. One suffix is shared by all files of a call, which shows
        // that they belong together.
        const QString suffix = QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        QStringList moved;
        for (const char* name : {kPrivateKeyFile, kMnemonicFile, kIdentitySourceFile, kLinkedOwnerFile,
                                 kDelegationsFile}) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(name);
            if (!QFile::exists(path)) continue;
            QString target = path + suffix;
            // Two set-asides within one second keep both.
            for (int n = 2; QFile::exists(target); ++n) target = path + suffix + QLatin1Char('-') + QString::number(n);
            // A failure here ends the loop with an exception; files renamed before it keep their
            // new names.
            if (!QFile::rename(path, target))
                throw std::runtime_error("wallet file could not be set aside: " + path.toStdString());
            moved.append(QLatin1String(name));
        }
        // A rename changes the folder, not the file, so the folder itself is synced to make the
        // moves survive a power loss. With nothing moved there is nothing to sync.
        if (!moved.isEmpty() && !AtomicFile::syncFolder(dir))
            throw std::runtime_error("wallet folder could not be synced");
        return moved;
    };
    co_return co_await runOffThread(std::move(work));
}

} // namespace velkaris
