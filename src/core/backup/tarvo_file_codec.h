#pragma once

// The encrypted container of backup, sync index and sync delta files (layout
// in tarvo_parsed_file.h) around a UTF-8 JSON payload. Two profiles are
// written, one reader reads both:
// - backup (`encode`): a random salt per file, Argon2id at 64 MiB and
//   3 passes, LZMA always;
// - sync-fast (`encodeSyncDelta`): a salt derived from the password, so one
//   key per password is derived once (2 MiB, 1 pass) and cached by the
//   caller; LZMA only for payloads of 32,768 bytes and more.
// Argon2id, AES-GCM and LZMA run on short-lived workers; the codec keeps no
// state.

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace velkaris {

class TarvoFileCodec {
public:
    static constexpr std::uint32_t backupMemoryKiB = 65536;
    static constexpr std::uint32_t backupIterations = 3;
    static constexpr std::uint32_t syncMemoryKiB = 2048;
    static constexpr std::uint32_t syncIterations = 1;
    // Sync payloads longer than this are compressed.
    static constexpr qsizetype syncUncompressedMaxBytes = 32767;
    // The sync salt's label. Every installation that reads another's sync
    // files must use the same 17 characters, so it never changes.
    static constexpr char syncSaltLabel[] = "velkaris|sync|v1|";
    // The largest payload a file may decompress to. Larger claims are
    // refused as damaged files, and the writers refuse larger payloads with
    // TarvoPayloadTooLargeException: such a file could never be read back.
    static constexpr std::uint64_t defaultMaxPayloadBytes = 2ull * 1024 * 1024 * 1024;

    // Asks for the cached sync master key of a password.
    using SyncKeyLookup = std::function<QCoro::Task<QByteArray>(QString password)>;
    // Derives the key of a file from its header's salt and cost; a caller
    // that reads the same files again may answer from its own memo.
    using KeyDerivation = std::function<QCoro::Task<QByteArray>(
        QString password, QByteArray salt, std::uint32_t iterations, std::uint32_t memoryKiB)>;

    // A fresh random salt and its backup-profile key, whose derivation starts
    // on a worker at once. A caller that knows it will write a file soon
    // starts it early, so the write waits only for what is left of it. Use
    // it for one file only: every file has its own salt.
    struct PendingFileKey {
        QByteArray salt;
        QFuture<std::pair<QByteArray, std::exception_ptr>> key;
    };
    static PendingFileKey startBackupFileKey(const QString& password);

    static QCoro::Task<QByteArray> encode(QByteArray payload, QString password);
    // The backup profile with a key started before; `key` must belong to
    // `password`.
    static QCoro::Task<QByteArray> encode(QByteArray payload, QString password, PendingFileKey key);
    // `key` must be the sync master key of `password`; the password only
    // gives the salt.
    static QCoro::Task<QByteArray> encodeSyncDelta(QByteArray payload, QString password, QByteArray key);
    // The payload of a file of either profile. With a lookup, an uncompressed
    // sync-fast file whose salt is this password's sync salt takes the
    // lookup's key; every other file derives its key from its own header.
    // Header failures and a wrong password or damaged content throw
    // TarvoFormatException; failures of the derivation or lookup pass as
    // they are. `derive` replaces the plain derivation from the header.
    static QCoro::Task<QByteArray> decode(QByteArray file, QString password, SyncKeyLookup syncKeyLookup = {},
                                          KeyDerivation derive = {});
    // The Argon2id derivation of a file key, on a worker.
    static QCoro::Task<QByteArray> deriveFileKey(QString password, QByteArray salt, std::uint32_t iterations,
                                                 std::uint32_t memoryKiB);

    static QCoro::Task<QByteArray> deriveSyncMasterKey(QString password);
    // The first 16 bytes of SHA-256 over the label and the password's UTF-8.
    static QByteArray syncSaltForPassword(const QString& password);

    // Throws TarvoPayloadTooLargeException when a reader would refuse a
    // payload of `bytes`.
    static void requireWritablePayload(std::uint64_t bytes);

    static std::uint64_t maxPayloadBytes();
    // Tests lower the bound; the application keeps the default.
    static void setMaxPayloadBytes(std::uint64_t bytes);
};

} // namespace velkaris
