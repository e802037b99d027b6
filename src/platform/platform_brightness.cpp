/*
 * Answers whether the desktop is dark from two sources: the colour scheme the portal states and,
 * when it states none, the lightness of window against text in the palette. The constructor takes
 * the palette snapshot, reads the portal with a blocking call, then subscribes to its change
 * signal. A later signal for the watched key replaces the portal's answer, and `changed` goes out
 * only when the combined answer differs.
 */
#include "platform/platform_brightness.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace velkaris {

namespace {

// Set by the first capture and not overwritten afterwards, so later objects share the palette as
// it was then.
std::optional<bool> g_systemDark;

// How long start-up waits for the portal before the palette decides.
constexpr int kPortalTimeoutMs = 300;

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<bool> readPortal(QDBusConnection& bus) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(DesktopPlatformBrightness::kPortalService),
        QString::fromLatin1(DesktopPlatformBrightness::kPortalPath),
        QString::fromLatin1(DesktopPlatformBrightness::kSettingsInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(DesktopPlatformBrightness::kAppearance)
         << QString::fromLatin1(DesktopPlatformBrightness::kColorScheme);
    // Holds the calling thread for at most 300 ms; a timeout arrives as an error message and so
    // ends in nullopt, like a missing portal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    bool ok = false;
    const uint value = unwrap(reply.arguments().first()).toUInt(&ok);
    return ok ? DesktopPlatformBrightness::darkFromColorScheme(value) : std::nullopt;
}

} // namespace

DesktopPlatformBrightness::DesktopPlatformBrightness(QDBusConnection bus) {
    captureSystemPalette();
    m_portalDark = readPortal(bus);
    if (bus.isConnected()) {
        bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                    QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

std::optional<bool> DesktopPlatformBrightness::darkFromColorScheme(uint value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

void DesktopPlatformBrightness::captureSystemPalette() {
    if (g_systemDark) return;
    const QPalette palette = QGuiApplication::palette();
    // A dark desktop draws light text on a dark window.
    g_systemDark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The argument of value_or is evaluated even when the portal has answered, so the snapshot must
// exist by now; the constructor takes it first.
bool DesktopPlatformBrightness::isDark() const { return m_portalDark.value_or(*g_systemDark); }

void DesktopPlatformBrightness::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(kAppearance) || key != QLatin1String(kColorScheme)) return;
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    const bool before = isDark();
    // A change from 1 to 0 clears the portal's answer, so the palette decides: a light palette
    // then emits `changed`, a dark one does not.
    m_portalDark = ok ? darkFromColorScheme(scheme) : std::nullopt;
    if (isDark() != before) Q_EMIT changed();
}

} // namespace velkaris
