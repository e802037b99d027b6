#pragma once

// Developer unlock tokens: "velkaris-dev-v1.<payload>.<signature>", where the
// payload is a compact JSON object in one fixed form and the signature is an
// Ed25519 signature of the payload bytes. The application only verifies
// tokens, offline, against public keys packaged with it.

#include "core/di/provider_container.h"
#include "shared/utils/clock.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velkaris {

struct DevUnlockPayload {
    int v = 1;
    QString kid;
    QString sub;
    Instant iat;
    Instant exp;

    // True while the token has not reached its expiry.
    bool isValidAt(Instant time) const { return exp > time; }
    // The only accepted byte form of the payload: {"v":..,"kid":..,"sub":..,"iat":..,"exp":..}.
    QByteArray canonicalBytes() const;
};

struct DevUnlockValidation {
    bool valid = false;
    std::optional<DevUnlockPayload> payload;
    std::optional<QString> reason;

    static DevUnlockValidation ok(DevUnlockPayload p) { return {true, std::move(p), std::nullopt}; }
    static DevUnlockValidation failed(const char* why) { return {false, std::nullopt, QString::fromLatin1(why)}; }
};

struct DevUnlockPublicKey {
    QString id;
    QByteArray bytes; // 32 bytes
};

using DevUnlockKeysById = std::map<QString, QByteArray>;

// A key text that is not 64 hexadecimal digits.
class DevUnlockKeyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 32 bytes of a public key given as 64 hexadecimal digits (either case,
// blanks around allowed).
QByteArray devUnlockKeyBytesFromHex(const QString& text);

// Builds the lookup map in list order; a later key replaces an earlier one
// with the same id.
DevUnlockKeysById devUnlockKeysById(const std::vector<DevUnlockPublicKey>& keys);

class DevUnlockTokenCodec {
public:
    static constexpr const char* kFormatTag = "velkaris-dev-v1";
    static constexpr int kMaxTokenLength = 4096;
    // Tolerated clock difference between the issuing machine and this one.
    static constexpr std::int64_t kIssuedAtSkewSeconds = 300;

    explicit DevUnlockTokenCodec(std::shared_ptr<const Clock> clock) : m_clock(std::move(clock)) {}

    // Never throws: every defect of the token becomes a reason text.
    DevUnlockValidation verify(const DevUnlockKeysById& keys, const QString& token) const;

    // Ed25519 verification of `signature` over `message` under the raw 32-byte key.
    static bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

private:
    std::shared_ptr<const Clock> m_clock;
};

// Reads the packaged public keys once per loader; the file name is injectable
// so tests bring their own keys.
class DevUnlockPublicKeysLoader {
public:
    static constexpr const char* kPackagedFile = ":/assets/config/dev_unlock_keys.json";

    explicit DevUnlockPublicKeysLoader(QString filePath = QString::fromLatin1(kPackagedFile))
        : m_filePath(std::move(filePath)) {}

    // Throws when the file cannot be read (and caches nothing then); a
    // malformed file or entry gives fewer keys, never an error.
    std::vector<DevUnlockPublicKey> load();

    // Parses the text of a keys file.
    static std::vector<DevUnlockPublicKey> parse(const QByteArray& json);

private:
    QString m_filePath;
    std::optional<std::vector<DevUnlockPublicKey>> m_cached;
};

class DevUnlockAssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const Provider<DevUnlockPublicKeysLoader> devUnlockPublicKeysLoaderProvider{
    "devUnlockPublicKeysLoaderProvider", [](Ref&) { return std::make_shared<DevUnlockPublicKeysLoader>(); }};

inline const Provider<DevUnlockTokenCodec> devUnlockTokenCodecProvider{
    "devUnlockTokenCodecProvider",
    [](Ref& ref) { return std::make_shared<DevUnlockTokenCodec>(ref.watch(clockProvider)); }};

} // namespace velkaris
