/*
 * Checks how the desktop's colour scheme becomes dark or light. A private bus carries a fake
 * portal, and DesktopPlatformBrightness reads it once at the start and then follows its change
 * signal. The portal must be on the bus before the brightness object is made. Without a bus daemon
 * that part is skipped, while the mapping of the values is tested in any case.
 */
#include "platform/platform_brightness.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// The desktop portal's settings interface as the platform layer reads it.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Starts at 1, which ColorSchemeValues shows to mean dark.
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant());
        // Older portals wrap the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

// A private message bus for the test, on a local socket.
class PrivateBus {
public:
    // The daemon prints its address on standard output, so the first line read is the address. If
    // it can't start or stays silent for three seconds, the address remains empty and ok() is
    // false.
    PrivateBus() {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (m_daemon.waitForStarted(3000) && m_daemon.waitForReadyRead(3000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        // The named connection is dropped while its bus still runs; the daemon is stopped after
        // that.
        QDBusConnection::disconnectFromBus("velkaris-test");
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    bool ok() const { return !m_address.isEmpty(); }
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, "velkaris-test"); }

private:
    QProcess m_daemon;
    QString m_address;
};

// 1 is dark and 2 is light; 0 and unknown values give no answer rather than a guess.
TEST(PlatformBrightness, ColorSchemeValues) {
    EXPECT_EQ(DesktopPlatformBrightness::darkFromColorScheme(1), true);
    EXPECT_EQ(DesktopPlatformBrightness::darkFromColorScheme(2), false);
    EXPECT_EQ(DesktopPlatformBrightness::darkFromColorScheme(0), std::nullopt);
    EXPECT_EQ(DesktopPlatformBrightness::darkFromColorScheme(7), std::nullopt);
}

TEST(PlatformBrightness, FollowsThePortalAndItsChanges) {
    PrivateBus bus;
    if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection connection = bus.connection();
    ASSERT_TRUE(connection.isConnected());
    FakePortal portal;
    // The object goes on the bus before the service name, so whoever sees the name can already
    // call Read.
    ASSERT_TRUE(connection.registerObject(DesktopPlatformBrightness::kPortalPath, &portal,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(DesktopPlatformBrightness::kPortalService));

    DesktopPlatformBrightness brightness(connection);
    EXPECT_TRUE(brightness.isDark());

    QSignalSpy changes(&brightness, &PlatformBrightness::changed);
    QDBusMessage signal = QDBusMessage::createSignal(DesktopPlatformBrightness::kPortalPath,
                                                     DesktopPlatformBrightness::kSettingsInterface, "SettingChanged");
    // The value is wrapped once here, not twice as in Read. The portal's own scheme stays 1, so
    // the turn to light can only come from the value in the signal.
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(2))));
    ASSERT_TRUE(connection.send(signal));
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_FALSE(brightness.isDark());
}

} // namespace
} // namespace velkaris

#include "platform_brightness_test.moc"
