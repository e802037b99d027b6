/*
 * Answers whether animations should be off from two portal settings, each kept as an optional so
 * that "not stated" differs from "no". The constructor sends both questions without waiting and
 * subscribes to changes. Replies and signals meet in take, which stores the value under its key
 * and emits `changed` only when the combined answer moves. Since animationsOff ranks the two
 * settings, the order in which the two replies arrive does not affect the final answer.
 */
#include "platform/platform_motion.h"

#include "platform/platform_brightness.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velkaris {

namespace platform_motion_detail {

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrapMotionValue(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace platform_motion_detail

DesktopPlatformMotion::DesktopPlatformMotion(QDBusConnection bus) {
    // Without a bus both settings stay empty and animationsOff answers false.
    if (!bus.isConnected())
        return;
    ask(bus, kAppearance, kReducedMotion);
    ask(bus, kInterface, kEnableAnimations);
    bus.connect(QString::fromLatin1(DesktopPlatformBrightness::kPortalService),
                QString::fromLatin1(DesktopPlatformBrightness::kPortalPath),
                QString::fromLatin1(DesktopPlatformBrightness::kSettingsInterface),
                QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopPlatformMotion::ask(QDBusConnection& bus, const char* group, const char* key) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(DesktopPlatformBrightness::kPortalService),
        QString::fromLatin1(DesktopPlatformBrightness::kPortalPath),
        QString::fromLatin1(DesktopPlatformBrightness::kSettingsInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(group) << QString::fromLatin1(key);
    // As a child of this object the watcher goes away with it if no reply has come; otherwise it
    // is released after its reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const QString g = QString::fromLatin1(group), k = QString::fromLatin1(key);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, g, k](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        // An error reply is dropped and leaves the setting as it was.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(g, k, reply.arguments().first());
        w->deleteLater();
    });
}

void DesktopPlatformMotion::take(const QString& group, const QString& key, const QVariant& raw) {
    const QVariant value = platform_motion_detail::unwrapMotionValue(raw);
    const bool before = animationsOff();
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kReducedMotion)) {
        bool ok = false;
        const uint v = value.toUInt(&ok);
        // 1 stores true and any other number a stated false; only a value that does not convert to
        // a number clears the setting.
        m_reduced = ok ? std::optional<bool>(v == 1) : std::nullopt;
    } else if (group == QLatin1String(kInterface) && key == QLatin1String(kEnableAnimations)) {
        m_animationsEnabled = value.canConvert<bool>() ? std::optional<bool>(value.toBool()) : std::nullopt;
    } else {
        return;
    }
    if (animationsOff() != before)
        Q_EMIT changed();
}

bool DesktopPlatformMotion::animationsOff() const {
    // A stated false also ends the search: with reduced-motion 0 and enable-animations false,
    // animations stay on.
    if (m_reduced)
        return *m_reduced;
    if (m_animationsEnabled)
        return !*m_animationsEnabled;
    return false;
}

void DesktopPlatformMotion::onSettingChanged(const QString& group, const QString& key,
                                             const QDBusVariant& value) {
    take(group, key, value.variant());
}

} // namespace velkaris
