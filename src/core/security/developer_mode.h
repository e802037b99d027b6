#pragma once

// Developer mode: active while a verified unlock token is stored on this
// device and the developer-mode switch is on. Screens read it through
// `effectiveDeveloperModeProvider`.

#include "core/di/async_value.h"
#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/security/dev_unlock_token.h"
#include "core/settings/preference_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velkaris {

struct DeveloperAccess {
    bool unlocked = false;
    std::optional<Instant> expiresAt;
    std::optional<QString> subject;

    static DeveloperAccess locked() { return {}; }
    bool requiresStoreUnlock() const { return !unlocked; }
    bool operator==(const DeveloperAccess&) const = default;
};

struct DeveloperModeSnapshot {
    DeveloperAccess access;
    bool toggle = false;

    bool isActive() const { return access.unlocked && toggle; }
    bool consoleLoggingEnabled() const { return isActive(); }
    bool operator==(const DeveloperModeSnapshot&) const = default;
};

// The stored unlock: loading, a `DeveloperAccess`, or the error of reading the
// packaged public keys.
class DevUnlockNotifier : public ValueNotifier<AsyncValue<DeveloperAccess>> {
    Q_OBJECT
public:
    static constexpr const char* kTokenKey = "dev_unlock_token";

    DevUnlockNotifier(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<DevUnlockPublicKeysLoader> keys,
                      std::shared_ptr<DevUnlockTokenCodec> codec);

    // The access to act on: the locked value while loading or failed.
    DeveloperAccess accessOrLocked() const;

    // Empty on success, else the reason the token was refused. Throws when
    // the public keys cannot be read.
    QCoro::Task<std::optional<QString>> redeemToken(QString token);

    // Locks again and switches developer mode off.
    QCoro::Task<> clearUnlock();

private:
    friend class DeveloperModeToggleNotifier;
    void loadStoreAccess();

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<DevUnlockPublicKeysLoader> m_keys;
    std::shared_ptr<DevUnlockTokenCodec> m_codec;
    std::function<QCoro::Task<>()> m_switchOff;
};

class DeveloperModeToggleNotifier : public ValueNotifier<bool> {
    Q_OBJECT
public:
    static constexpr const char* kSwitchKey = "developer_mode";

    DeveloperModeToggleNotifier(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<DevUnlockNotifier> access);
    ~DeveloperModeToggleNotifier() override;

    // Turning on is refused while access is locked. Throws when the store
    // cannot write the switch.
    QCoro::Task<> setEnabled(bool enabled);

private:
    void syncLogging();

    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<DevUnlockNotifier> m_access;
};

// Access and switch together, kept in step with both.
class DeveloperModeSnapshotNotifier : public ValueNotifier<DeveloperModeSnapshot> {
    Q_OBJECT
public:
    DeveloperModeSnapshotNotifier(std::shared_ptr<DevUnlockNotifier> access,
                                  std::shared_ptr<DeveloperModeToggleNotifier> toggle);

private:
    void recompute();
    std::shared_ptr<DevUnlockNotifier> m_access;
    std::shared_ptr<DeveloperModeToggleNotifier> m_toggle;
};

class DeveloperModeActiveNotifier : public ValueNotifier<bool> {
    Q_OBJECT
public:
    explicit DeveloperModeActiveNotifier(std::shared_ptr<DeveloperModeSnapshotNotifier> snapshot);

private:
    std::shared_ptr<DeveloperModeSnapshotNotifier> m_snapshot;
};

inline const Provider<DevUnlockNotifier> developerAccessProvider{
    "developerAccessProvider", [](Ref& ref) {
        return std::make_shared<DevUnlockNotifier>(ref.watch(sharedPreferencesProvider),
                                                   ref.watch(devUnlockPublicKeysLoaderProvider),
                                                   ref.watch(devUnlockTokenCodecProvider));
    }};

inline const Provider<DeveloperModeToggleNotifier> developerModeToggleProvider{
    "developerModeToggleProvider", [](Ref& ref) {
        return std::make_shared<DeveloperModeToggleNotifier>(ref.watch(sharedPreferencesProvider),
                                                             ref.watch(developerAccessProvider));
    }};

inline const Provider<DeveloperModeSnapshotNotifier> developerModeSnapshotProvider{
    "developerModeSnapshotProvider", [](Ref& ref) {
        return std::make_shared<DeveloperModeSnapshotNotifier>(ref.watch(developerAccessProvider),
                                                               ref.watch(developerModeToggleProvider));
    }};

inline const Provider<DeveloperModeActiveNotifier> developerModeActiveProvider{
    "developerModeActiveProvider", [](Ref& ref) {
        return std::make_shared<DeveloperModeActiveNotifier>(ref.watch(developerModeSnapshotProvider));
    }};

// The name developer-only screens and the gate read; the same provider.
inline const Provider<DeveloperModeActiveNotifier>& effectiveDeveloperModeProvider = developerModeActiveProvider;

} // namespace velkaris
