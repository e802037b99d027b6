/*
 * Writing compresses the payload if the profile asks for it, seals it with AES-GCM and lets
 * TarvoParsedFile assemble the file; reading parses, finds the key, opens and decompresses. A
 * backup file gets a random salt and a key derived while the payload is compressed, whereas a sync
 * delta takes a ready key from its caller and recomputes the salt from the password. The reader
 * chooses the source of its key from the header. The only state shared between calls is the atomic
 * payload limit.
 */
#include "core/backup/tarvo_file_codec.h"

#include "core/security/aes_gcm.h"
#include "core/security/argon2id.h"
#include "core/security/secure_random.h"
#include "core/tasks/off_thread.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/lzma_alone.h"
#include "core/backup/tarvo_format_exception.h"
#include "core/backup/tarvo_parsed_file.h"
#include "core/backup/tarvo_payload_too_large_exception.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstring>

namespace velkaris {

namespace tarvo_codec_detail {

// Used alike for a failed opening and a failed decompression, so a caller cannot tell the two
// apart.
constexpr char kInvalid[] = "Invalid password or corrupted backup file";

// Created on first use with the default. Being atomic, it may be read on one thread while another
// changes it.
std::atomic<std::uint64_t>& maxPayload() {
    static std::atomic<std::uint64_t> bytes{TarvoFileCodec::defaultMaxPayloadBytes};
    return bytes;
}

QCoro::Task<QByteArray> deriveKey(QString password, QByteArray salt, std::uint32_t iterations,
                                  std::uint32_t memoryKiB) {
    // The job owns its copies of the password bytes and the salt. Mind the argument order:
    // Argon2id::derive takes memory before iterations, this function the reverse, and a swap would
    // still compile.
    auto work = [pw = password.toUtf8(), salt, iterations, memoryKiB] {
        return Argon2id::derive(pw, salt, memoryKiB, iterations);
    };
    co_return co_await runOffThread(std::move(work));
}

// The header fields of a file being written.
struct FileHead {
    // Must describe the bytes that get sealed; nothing checks it against the `compress` argument
    // of sealOffThread.
    std::uint8_t codec = 0;
    std::uint32_t iterations = 0;
    std::uint32_t memoryKiB = 0;
    QByteArray salt;
};

// Compresses when asked, seals and assembles the file: one worker job for the
// whole payload, so no copy of a large file is made on the interface thread.
QCoro::Task<QByteArray> sealOffThread(QByteArray payload, QByteArray key, QByteArray nonce, bool compress,
                                      FileHead head) {
    auto work = [payload = std::move(payload), key = std::move(key), nonce = std::move(nonce), compress,
                 head = std::move(head)] {
        const AesGcm::Sealed sealed =
            AesGcm::sealWithNonce(key, nonce, compress ? LzmaAlone::compress(payload) : payload);
        return TarvoParsedFile::build(head.codec, head.iterations, head.memoryKiB, head.salt, nonce,
                                      sealed.ciphertext, sealed.tag);
    };
    co_return co_await runOffThread(std::move(work));
}

} // namespace tarvo_codec_detail

std::uint64_t TarvoFileCodec::maxPayloadBytes() {
    return tarvo_codec_detail::maxPayload().load();
}

void TarvoFileCodec::setMaxPayloadBytes(std::uint64_t bytes) {
    tarvo_codec_detail::maxPayload().store(bytes);
}

void TarvoFileCodec::requireWritablePayload(std::uint64_t bytes) {
    // Read once, so the exception reports the very limit that was compared. A payload of exactly
    // the limit passes; one byte more is refused.
    const std::uint64_t limit = maxPayloadBytes();
    if (bytes > limit)
        throw TarvoPayloadTooLargeException(bytes, limit);
}

QByteArray TarvoFileCodec::syncSaltForPassword(const QString& password) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The length comes from strlen because the array also holds a terminating zero, which would
    // enter the hash as an 18th byte and change every sync salt.
    hash.addData(QByteArrayView(syncSaltLabel, static_cast<qsizetype>(std::strlen(syncSaltLabel))));
    hash.addData(password.toUtf8());
    return hash.result().left(TarvoParsedFile::saltBytes);
}

QCoro::Task<QByteArray> TarvoFileCodec::deriveSyncMasterKey(QString password) {
    // Uses the same salt and cost that encodeSyncDelta puts in the header. That is why a key
    // derived once here can stand in for a derivation from the file's own header in decode.
    co_return co_await tarvo_codec_detail::deriveKey(password, syncSaltForPassword(password), syncIterations,
                                                     syncMemoryKiB);
}

TarvoFileCodec::PendingFileKey TarvoFileCodec::startBackupFileKey(const QString& password) {
    PendingFileKey pending;
    pending.salt = SecureRandom::bytes(TarvoParsedFile::saltBytes);
    pending.key = QtConcurrent::run([pw = password.toUtf8(), salt = pending.salt] {
        // A failure travels as a value beside the key, so `encode` can rethrow it with its
        // original type at a moment of its choosing.
        std::pair<QByteArray, std::exception_ptr> out;
        try {
            out.first = Argon2id::derive(pw, salt, backupMemoryKiB, backupIterations);
        } catch (...) {
            out.second = std::current_exception();
        }
        return out;
    });
    return pending;
}

QCoro::Task<QByteArray> TarvoFileCodec::encode(QByteArray payload, QString password) {
    // Before the key's derivation starts: a refused payload costs nothing.
    requireWritablePayload(std::uint64_t(payload.size()));
    PendingFileKey key = startBackupFileKey(password);
    auto encoding = encode(std::move(payload), password, std::move(key));
    QByteArray file = co_await std::move(encoding);
    co_return file;
}

QCoro::Task<QByteArray> TarvoFileCodec::encode(QByteArray payload, QString password, PendingFileKey pending) {
    // The key is already on its way, so the password has no part here. A key started for another
    // password goes unnoticed, and the file then opens only with that other one.
    Q_UNUSED(password);
    // For a caller that brings its own pending key, this is the first check of the size.
    requireWritablePayload(std::uint64_t(payload.size()));
    const QByteArray nonce = SecureRandom::bytes(TarvoParsedFile::nonceBytes);
    // The derivation and the compression are independent: the compression
    // runs while the derivation goes on, so the slower one hides the other.
    auto compressWork = [payload = std::move(payload)] { return LzmaAlone::compress(payload); };
    QCoro::Task<QByteArray> compressTask = runOffThread(std::move(compressWork));
    std::pair<QByteArray, std::exception_ptr> derived = co_await pending.key;
    QByteArray compressed = co_await std::move(compressTask);
    // Rethrown only after both jobs have been awaited, so neither is still running when this
    // function fails. If both fail, the compression's exception is the one that leaves.
    if (derived.second)
        std::rethrow_exception(derived.second);
    // The cost fields must equal those used in startBackupFileKey, since a reader derives the key
    // from the header. The codec says LZMA although `false` is passed below: the bytes are already
    // compressed, and a second pass would leave decode returning an LZMA stream.
    tarvo_codec_detail::FileHead head{TarvoParsedFile::codecLzma, backupIterations, backupMemoryKiB, pending.salt};
    auto sealing =
        tarvo_codec_detail::sealOffThread(std::move(compressed), derived.first, nonce, false, std::move(head));
    QByteArray file = co_await std::move(sealing);
    co_return file;
}

QCoro::Task<QByteArray> TarvoFileCodec::encodeSyncDelta(QByteArray payload, QString password,
                                                        QByteArray key) {
    requireWritablePayload(std::uint64_t(payload.size()));
    const QByteArray salt = syncSaltForPassword(password);
    // One sync key seals many files, and AES-GCM loses its protection when a nonce repeats under
    // the same key, so each file draws a new one.
    const QByteArray nonce = SecureRandom::bytes(TarvoParsedFile::nonceBytes);
    // Decided before the payload is moved away: 32,767 bytes stay plain, 32,768 are compressed.
    // The same flag sets the header's codec below.
    const bool compress = payload.size() > syncUncompressedMaxBytes;
    co_await yieldToUi(UiYieldPriority::interactive);
    tarvo_codec_detail::FileHead head{compress ? TarvoParsedFile::codecLzma : TarvoParsedFile::codecNone,
                                      syncIterations, syncMemoryKiB, salt};
    auto sealing =
        tarvo_codec_detail::sealOffThread(std::move(payload), key, nonce, compress, std::move(head));
    QByteArray file = co_await std::move(sealing);
    co_return file;
}

QCoro::Task<QByteArray> TarvoFileCodec::deriveFileKey(QString password, QByteArray salt,
                                                      std::uint32_t iterations, std::uint32_t memoryKiB) {
    co_return co_await tarvo_codec_detail::deriveKey(std::move(password), std::move(salt), iterations,
                                                     memoryKiB);
}

QCoro::Task<QByteArray> TarvoFileCodec::decode(QByteArray file, QString password, SyncKeyLookup syncKeyLookup,
                                               KeyDerivation derive) {
    // Cutting a large file into its parts copies it: on a worker. Header
    // failures come back unchanged.
    auto parseWork = [file = std::move(file)] { return TarvoParsedFile::parse(file); };
    auto parsing = runOffThread(std::move(parseWork));
    // Awaited before any key work, so a file with a bad header costs no derivation, and its cost
    // fields are within bounds before they reach Argon2id.
    TarvoParsedFile parsed = co_await std::move(parsing);

    // The salt comes last because comparing it hashes the password. A compressed sync delta fails
    // the codec test and derives its key from the header, which gives the same key at the price of
    // one derivation.
    const bool syncFast = parsed.codec == TarvoParsedFile::codecNone && parsed.memoryKiB == syncMemoryKiB &&
                          parsed.iterations == syncIterations && parsed.salt == syncSaltForPassword(password);
    QByteArray key;
    // The lookup needs both a callback and a matching file. Otherwise `derive` goes first if
    // given, also for sync-fast files read without a lookup, and the plain derivation is the last
    // resort.
    if (syncKeyLookup && syncFast)
        key = co_await syncKeyLookup(password);
    else if (derive)
        key = co_await derive(password, parsed.salt, parsed.iterations, parsed.memoryKiB);
    else
        key = co_await tarvo_codec_detail::deriveKey(password, parsed.salt, parsed.iterations,
                                                     parsed.memoryKiB);

    // The limit is copied in here, so a later change does not affect a job already started.
    auto work = [key = std::move(key), parsed = std::move(parsed), limit = maxPayloadBytes()] {
        std::optional<QByteArray> plain;
        try {
            plain = AesGcm::open(key, parsed.nonce, parsed.ciphertext, parsed.tag);
        } catch (const std::exception&) {
            throw TarvoFormatException(tarvo_codec_detail::kInvalid);
        }
        // An empty result and an exception from `open` end in the same message.
        if (!plain)
            throw TarvoFormatException(tarvo_codec_detail::kInvalid);
        if (parsed.codec == TarvoParsedFile::codecNone)
            return std::move(*plain);
        try {
            return LzmaAlone::decompress(*plain, limit);
        } catch (const std::exception&) {
            // Output beyond the limit and a head asking for too much decoder memory end here too,
            // with the same text as a wrong password.
            throw TarvoFormatException(tarvo_codec_detail::kInvalid);
        }
    };
    co_return co_await runOffThread(std::move(work));
}

} // namespace velkaris
