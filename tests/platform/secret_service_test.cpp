// The key store against a real secret service: a private session bus with its
// own keyring daemon, unlocked with a throw-away password, so the test never
// touches the keyring of whoever runs it. Skipped where the daemons are not
// installed.

#include "platform/keychain_key_store.h"
#include "platform/platform_key_store.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent>

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Puts an environment variable back as it was when the scope ends, so that
// no later test in this process talks to a bus that is gone.
class EnvironmentRestorer {
public:
    explicit EnvironmentRestorer(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentRestorer() {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

class PrivateKeyring {
public:
    PrivateKeyring() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
            return;
        }
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("HOME"), m_home.path());
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                         QStringLiteral("--foreground")});
        if (!m_keyring.waitForStarted(10000))
            return;
        m_keyring.write("test-only-password");
        m_keyring.closeWriteChannel();

        // Ready once the daemon owns the service name on the bus.
        for (int i = 0; i < 100 && !m_ready; ++i) {
            QProcess ask;
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.freedesktop.secrets")});
            ask.waitForFinished(5000);
            m_ready = ask.readAllStandardOutput().contains("boolean true");
            if (!m_ready)
                test::pumpEvents(50);
        }
        // The library reads the bus address when it first connects.
        if (m_ready)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    ~PrivateKeyring() {
        // The secret-service library shares the process's session connection,
        // which by default ends the process when its bus goes away.
        if (m_ready) {
            if (GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(c, FALSE);
                g_object_unref(c);
            }
        }
        for (QProcess* p : {&m_keyring, &m_bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    bool ready() const { return m_ready; }

private:
    EnvironmentRestorer m_busAddress{"DBUS_SESSION_BUS_ADDRESS"};
    test::TempDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    bool m_ready = false;
};

} // namespace

TEST(SecretService, KeepsDeviceKeysAsItemsOfARealSecretService) {
    PrivateKeyring keyring;
    if (!keyring.ready())
        GTEST_SKIP() << "no dbus-daemon and keyring daemon to run a private secret service";

    test::TempDir support;
    PlatformKeyStore store(support.path(), std::make_shared<KeychainKeyStore>(std::chrono::milliseconds(10000)));
    const QByteArray key(32, '\x5a');
    EXPECT_FALSE(store.read(QStringLiteral("database")).has_value());
    store.write(QStringLiteral("database"), key);
    EXPECT_EQ(store.read(QStringLiteral("database")), key);
    EXPECT_FALSE(store.usesFileFallback());
    EXPECT_FALSE(QFile::exists(support.file(QStringLiteral("database/device.key"))))
        << "with a secret service answering, no key file is written";

    // Workers (the database opens on its own thread) reach the same item.
    auto fromWorker = QtConcurrent::run([&store] { return store.read(QStringLiteral("database")); });
    while (!fromWorker.isFinished())
        test::pumpEvents(5);
    EXPECT_EQ(fromWorker.result(), key);

    store.remove(QStringLiteral("database"));
    EXPECT_FALSE(store.read(QStringLiteral("database")).has_value());
    EXPECT_FALSE(store.usesFileFallback());
}

TEST(SecretService, AnUnreachableBusIsReportedAsNoSecretService) {
    EnvironmentRestorer busAddress("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velkaris-test-bus");
    KeychainKeyStore keychain(std::chrono::milliseconds(10000));
    EXPECT_THROW(keychain.read(QStringLiteral("database")), SecretServiceUnavailable);
}

TEST(SecretService, KeyStoresMadeOneAfterAnotherAllGetTheirAnswers) {
    // Each store is gone before the next is made, as when a provider
    // container is disposed and another made; every one of their calls must
    // still be answered rather than wait out its time-out.
    EnvironmentRestorer busAddress("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velkaris-test-bus");
    for (int store = 0; store < 4; ++store) {
        KeychainKeyStore keychain(std::chrono::milliseconds(3000));
        for (int call = 0; call < 2; ++call)
            EXPECT_THROW(keychain.read(QStringLiteral("database")), SecretServiceUnavailable)
                << "store " << store << ", call " << call;
    }
}

TEST(SecretService, TheTestsLeaveTheBusAddressAsTheyFoundIt) {
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    {
        PrivateKeyring keyring;
    }
    {
        EnvironmentRestorer busAddress("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/elsewhere");
    }
    EXPECT_EQ(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), had);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), before);
}
