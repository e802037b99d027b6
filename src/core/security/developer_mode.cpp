/*
 * Turns a stored unlock token into an access state and joins it with a stored on/off switch. The
 * access notifier checks the token while it is being constructed and publishes locked, unlocked or
 * an error. The toggle listens to it and goes off when access is locked; the snapshot pairs the
 * two, and the active notifier reduces the pair to one bool. The tie also runs backwards: the
 * toggle hands the access object a callback, which must be cleared before the toggle goes away.
 */
#include "core/security/developer_mode.h"

#include "core/debug/app_log_buffer.h"

#include <stdexcept>

namespace velkaris {

namespace {

// Turns a false result from the store into an exception, so a failed write reaches whoever awaits
// the calling coroutine.
void writeOrThrow(bool written, const char* key) {
    if (!written) throw std::runtime_error(std::string("could not store the preference ") + key);
}

DeveloperAccess unlockedFrom(const DevUnlockPayload& payload) {
    return DeveloperAccess{true, payload.exp, payload.sub};
}

} // namespace

DevUnlockNotifier::DevUnlockNotifier(std::shared_ptr<PreferenceStore> prefs,
                                     std::shared_ptr<DevUnlockPublicKeysLoader> keys,
                                     std::shared_ptr<DevUnlockTokenCodec> codec)
    : ValueNotifier(AsyncValue<DeveloperAccess>::loading()), m_prefs(std::move(prefs)), m_keys(std::move(keys)),
      m_codec(std::move(codec)) {
    loadStoreAccess();
}

// Folds loading and failed into locked, so a missing answer cannot be mistaken for permission.
DeveloperAccess DevUnlockNotifier::accessOrLocked() const {
    const auto& value = state();
    if (value.isLoading() || value.hasError() || !value.hasValue()) return DeveloperAccess::locked();
    return *value.value();
}

void DevUnlockNotifier::loadStoreAccess() {
    const QString token = m_prefs->stringOr(QString::fromLatin1(kTokenKey), QString());
    if (token.isEmpty()) {
        setState(AsyncValue<DeveloperAccess>::data(DeveloperAccess::locked()));
        return;
    }
    std::vector<DevUnlockPublicKey> keys;
    try {
        keys = m_keys->load();
    } catch (...) {
        // The token stays stored here, since unreadable keys say nothing about it; the next
        // notifier can check it again.
        setState(AsyncValue<DeveloperAccess>::error(std::current_exception()));
        return;
    }
    if (keys.empty()) {
        m_prefs->remove(QString::fromLatin1(kTokenKey));
        setState(AsyncValue<DeveloperAccess>::data(DeveloperAccess::locked()));
        return;
    }
    const DevUnlockValidation result = m_codec->verify(devUnlockKeysById(keys), token);
    if (result.valid) {
        setState(AsyncValue<DeveloperAccess>::data(unlockedFrom(*result.payload)));
        return;
    }
    // A token that no longer verifies (expired included) is dropped silently.
    m_prefs->remove(QString::fromLatin1(kTokenKey));
    // The stored switch goes off with the token, so a later unlock does not bring developer mode
    // back by itself.
    m_prefs->setBool(QString::fromLatin1(DeveloperModeToggleNotifier::kSwitchKey), false);
    setState(AsyncValue<DeveloperAccess>::data(DeveloperAccess::locked()));
}

QCoro::Task<std::optional<QString>> DevUnlockNotifier::redeemToken(QString token) {
    const auto keys = devUnlockKeysById(m_keys->load());
    const DevUnlockValidation result = m_codec->verify(keys, token);
    if (!result.valid) co_return result.reason.value_or(QStringLiteral("Invalid token"));
    // Stored before the state changes: if the write throws, access stays as it was instead of
    // being unlocked for this run alone.
    writeOrThrow(m_prefs->setString(QString::fromLatin1(kTokenKey), token.trimmed()), kTokenKey);
    setState(AsyncValue<DeveloperAccess>::data(unlockedFrom(*result.payload)));
    co_return std::nullopt;
}

QCoro::Task<> DevUnlockNotifier::clearUnlock() {
    m_prefs->remove(QString::fromLatin1(kTokenKey));
    setState(AsyncValue<DeveloperAccess>::data(DeveloperAccess::locked()));
    if (m_switchOff) {
        // Awaited although the toggle also listens for locked access: that listener swallows a
        // failed write, while this call passes it on to the caller.
        co_await m_switchOff();
    } else {
        // Nobody has read the switch in this run: store it off directly.
        writeOrThrow(m_prefs->setBool(QString::fromLatin1(DeveloperModeToggleNotifier::kSwitchKey), false),
                     DeveloperModeToggleNotifier::kSwitchKey);
    }
}

// The base class is initialized before the members, so prefs can still be read here before it is
// moved from.
DeveloperModeToggleNotifier::DeveloperModeToggleNotifier(std::shared_ptr<PreferenceStore> prefs,
                                                         std::shared_ptr<DevUnlockNotifier> access)
    : ValueNotifier(prefs->boolOr(QString::fromLatin1(kSwitchKey), false)), m_prefs(std::move(prefs)),
      m_access(std::move(access)) {
    // At start the switch is read before the stored token has been checked,
    // so the console flag is computed against locked access and stays off
    // until the switch is next set, even when the token turns out valid.
    lumivexConsoleLogging = DeveloperModeSnapshot{DeveloperAccess::locked(), state()}.consoleLoggingEnabled();
    // The callback holds a bare this, so the destructor has to clear it; m_access is co-owned by
    // this object and therefore still alive at that point.
    m_access->m_switchOff = [this]() { return setEnabled(false); };
    const auto turnOffWhenLocked = [this] {
        const auto& value = m_access->state();
        // Loading and error leave the switch alone; only a definite locked answer turns it off.
        if (value.isLoading() || value.hasError() || !value.hasValue()) return;
        if (!value.value()->unlocked && state()) {
            // The lambda captures nothing and takes self as an argument: its closure object is a
            // temporary, while a coroutine keeps its own copy of its parameters.
            [](DeveloperModeToggleNotifier* self) -> QCoro::Task<> {
                try {
                    co_await self->setEnabled(false);
                } catch (...) {
                    // The switch is off for this run; the store keeps its old value.
                }
            }(this);
        }
    };
    listenTo(m_access.get(), this, turnOffWhenLocked);
    // The access may have finished loading before the switch was first read.
    turnOffWhenLocked();
}

DeveloperModeToggleNotifier::~DeveloperModeToggleNotifier() { m_access->m_switchOff = nullptr; }

QCoro::Task<> DeveloperModeToggleNotifier::setEnabled(bool enabled) {
    const DeveloperAccess access = m_access->accessOrLocked();
    // Turning off passes even when locked, which clearUnlock and the listener above depend on.
    if (enabled && !access.unlocked) co_return;
    setState(enabled);
    syncLogging();
    // Written last, so when the store fails the caller gets the exception but the new value is
    // already in force for this run.
    writeOrThrow(m_prefs->setBool(QString::fromLatin1(kSwitchKey), enabled), kSwitchKey);
}

void DeveloperModeToggleNotifier::syncLogging() {
    lumivexConsoleLogging = DeveloperModeSnapshot{m_access->accessOrLocked(), state()}.consoleLoggingEnabled();
}

DeveloperModeSnapshotNotifier::DeveloperModeSnapshotNotifier(std::shared_ptr<DevUnlockNotifier> access,
                                                             std::shared_ptr<DeveloperModeToggleNotifier> toggle)
    : m_access(std::move(access)), m_toggle(std::move(toggle)) {
    recompute();
    // Both sources lead to the same recompute, which reads the pair afresh, so it does not matter
    // which of them changed.
    listenTo(m_access.get(), this, [this] { recompute(); });
    listenTo(m_toggle.get(), this, [this] { recompute(); });
}

void DeveloperModeSnapshotNotifier::recompute() {
    setState(DeveloperModeSnapshot{m_access->accessOrLocked(), m_toggle->state()});
}

DeveloperModeActiveNotifier::DeveloperModeActiveNotifier(std::shared_ptr<DeveloperModeSnapshotNotifier> snapshot)
    : ValueNotifier(snapshot->state().isActive()), m_snapshot(std::move(snapshot)) {
    listenTo(m_snapshot.get(), this, [this] { setState(m_snapshot->state().isActive()); });
}

} // namespace velkaris
